-- Seed rows of the system settings (category "System"), the wage start day
-- and the workday begin time, with their defaults. Setting 921 has no row:
-- it reads as off until one exists. Rows another file already seeded are
-- left as they are.
INSERT INTO BasicData_SystemProfile (intID, vhrCategory, vhrKey, vhrValue, bitReadOnly, bitIsSystem) VALUES
    (103, 'Employee', '每月中的?号作为工资结算的开始日期', '1', 0, 0),
    (237, 'Sale', 'WorkdayBeginTime', '00:00:00', 0, 0),
    (905, 'System', 'HasDefaultSetting', '0', 0, 0),
    (906, 'System', 'DistMember', '0', 0, 0),
    (907, 'System', 'BeforeCostGainInCost', '0', 0, 0),
    (908, 'System', 'UseItemOperateOrgRate', '0', 0, 0),
    (909, 'System', 'AutoCheckUpdate', '0', 0, 0),
    (910, 'System', 'BossMobilePhone', '', 0, 0),
    (911, 'System', 'RemindMinBalance', '-1', 0, 0),
    (912, 'System', 'RemindMinTime', '-1', 0, 0),
    (913, 'System', 'RemindNoSaleMinDay', '-1', 0, 0),
    (914, 'System', 'IsToDBCOfReadCard', '0', 0, 0),
    (915, 'System', 'MemberSaveMoneyPrintMode', '0', 0, 0),
    (916, 'System', 'DefCardEmpGainType', '1', 0, 0),
    (917, 'System', 'CanNewAttendance', '-1', 0, 0),
    (918, 'System', 'BeforeMinuteCount', '15', 0, 0),
    (919, 'System', 'AfterMinuteCount', '30', 0, 0),
    (920, 'System', 'DistCostMember', '0', 0, 0),
    (922, 'System', 'AutoShowSMSSendQueue', '0', 0, 0),
    (923, 'System', 'Card_WithdrawalPrintMode', '0', 0, 0),
    (924, 'System', 'DistCardType', '0', 0, 0),
    (925, 'System', 'UseServiceTime', '0', 0, 0),
    (926, 'System', 'IsOnlyBackOutTodayBill', '0', 0, 0),
    (927, 'System', 'ExtraRecordDefaultCate', '0', 0, 0)
ON CONFLICT (intID) DO NOTHING;
