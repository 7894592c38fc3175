-- The rights the member list and the card dialog ask for: changing and
-- deleting a member, adding one from the list, changing an issued card and
-- adjusting a package card's balance. They are rights, not windows (kept
-- off the menus and the work desk); the administrator holds them, so that a
-- new salon's administrator can change its members and cards.
INSERT OR IGNORE INTO BasicData_Purview (intID, intParentID, vhrCode, vhrName, bitIsEndLv, bitIsHide, bitInSide) VALUES
    (323, 300, '0323', '顾客信息修改', 1, 0, 1),
    (324, 300, '0324', '顾客信息删除', 1, 0, 1),
    (325, 300, '0325', '会员卡信息修改', 1, 0, 1),
    (326, 300, '0326', '顾客信息新增', 1, 0, 1),
    (327, 300, '0327', '套餐卡余额调整', 1, 0, 1);

INSERT INTO BasicData_UserPurview (intPurviewID, intUserID, bitRead, bitWrite, bitRefuse, bitWorkDesk)
    SELECT p.intID, 11, 1, 1, 0, 0 FROM BasicData_Purview p
    WHERE p.intID IN (323, 324, 325, 326, 327) AND EXISTS (SELECT 1 FROM BasicData_SysUser WHERE intID = 11)
      AND NOT EXISTS (SELECT 1 FROM BasicData_UserPurview u WHERE u.intUserID = 11 AND u.intPurviewID = p.intID);
