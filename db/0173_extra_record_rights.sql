-- The rights the extra records ask for: managing the categories and editing
-- the records, of members and of the shop. They are rights, not windows
-- (kept off the menus and the work desk); the administrator holds them.
INSERT OR IGNORE INTO BasicData_Purview (intID, intParentID, vhrCode, vhrName, bitIsEndLv, bitIsHide, bitInSide) VALUES
    (329, 300, '0321', '会员附属记录分类管理', 1, 0, 1),
    (330, 300, '0322', '会员附属记录编辑', 1, 0, 1),
    (614, 600, '0713', '店铺附属记录分类管理', 1, 0, 1),
    (615, 600, '0714', '店铺附属记录编辑', 1, 0, 1);

INSERT INTO BasicData_UserPurview (intPurviewID, intUserID, bitRead, bitWrite, bitRefuse, bitWorkDesk)
    SELECT p.intID, 11, 1, 1, 0, 0 FROM BasicData_Purview p
    WHERE p.intID IN (329, 330, 614, 615) AND EXISTS (SELECT 1 FROM BasicData_SysUser WHERE intID = 11)
      AND NOT EXISTS (SELECT 1 FROM BasicData_UserPurview u WHERE u.intUserID = 11 AND u.intPurviewID = p.intID);
