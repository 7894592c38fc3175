-- Commission settings of items and card operations, the commissions earned
-- by card operations, key correspondence with the central server, wage item
-- amounts, and the columns of neighbouring tables that their lookups read.

-- Item commission rows of an employee and of a job (intJobID -1: the row for
-- every job). intGainType/intGainType_A: 19 the value is a rate in percent,
-- 20 a fixed amount. decCost is a rate when bitCostPercent is set.
CREATE TABLE GainItem (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intEmployeeID INTEGER,
    intItemID INTEGER,
    intItemOperateID INTEGER,
    intItemOperateID2 INTEGER,
    intBillKind INTEGER,
    intCardTypeID INTEGER,
    decBeginTurnover NUMERIC DEFAULT 0,
    decEndTurnover NUMERIC DEFAULT 0,
    intGainType INTEGER,
    decGainValue NUMERIC,
    intGainType_A INTEGER,
    decGainValue_A NUMERIC,
    decCost NUMERIC,
    bitCostPercent INTEGER DEFAULT 0
);
CREATE INDEX IX_GainItem_Employee ON GainItem (intEmployeeID, intItemID);

CREATE TABLE GainItemJob (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intJobID INTEGER,
    intItemID INTEGER,
    intItemOperateID INTEGER,
    intItemOperateID2 INTEGER,
    intBillKind INTEGER,
    intCardTypeID INTEGER,
    decBeginTurnover NUMERIC DEFAULT 0,
    decEndTurnover NUMERIC DEFAULT 0,
    intGainType INTEGER,
    decGainValue NUMERIC,
    intGainType_A INTEGER,
    decGainValue_A NUMERIC,
    decCost NUMERIC,
    bitCostPercent INTEGER DEFAULT 0
);
CREATE INDEX IX_GainItemJob_Job ON GainItemJob (intJobID, intItemID);

-- Turnover credited to an employee for an item (intSpecifyMode 1 undesignated,
-- 2 designated customer): a rate in percent or a fixed amount.
CREATE TABLE Item_EmployeeTurnover (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intEmployeeID INTEGER,
    intItemID INTEGER,
    intItemOperateID INTEGER,
    intItemOperateID2 INTEGER,
    intBillKind INTEGER,
    intCardTypeID INTEGER,
    intSpecifyMode INTEGER,
    decTurnoverRate NUMERIC,
    decTurnoverValue NUMERIC
);
CREATE INDEX IX_Item_EmployeeTurnover_Employee ON Item_EmployeeTurnover (intEmployeeID, intItemID);

CREATE TABLE Item_JobTurnover (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intJobID INTEGER,
    intItemID INTEGER,
    intItemOperateID INTEGER,
    intItemOperateID2 INTEGER,
    intBillKind INTEGER,
    intCardTypeID INTEGER,
    intSpecifyMode INTEGER,
    decTurnoverRate NUMERIC,
    decTurnoverValue NUMERIC
);
CREATE INDEX IX_Item_JobTurnover_Job ON Item_JobTurnover (intJobID, intItemID);

-- Operation steps of an item, with their default turnover rate.
CREATE TABLE SvrItemOperate (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    decRate NUMERIC
);

-- Default operation kinds of item categories and of items.
CREATE TABLE ItemCate_DefaultOperate (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intOperateKindID INTEGER,
    intCateID INTEGER
);
CREATE INDEX IX_ItemCate_DefaultOperate_Kind ON ItemCate_DefaultOperate (intOperateKindID);

CREATE TABLE Item_DefaultOperate (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intOperateKindID INTEGER,
    intItemID INTEGER
);
CREATE INDEX IX_Item_DefaultOperate_Kind ON Item_DefaultOperate (intOperateKindID);

-- The item's own commission defaults.
ALTER TABLE ProductItem ADD COLUMN intGainType INTEGER;
ALTER TABLE ProductItem ADD COLUMN decGainValue NUMERIC;
ALTER TABLE ProductItem ADD COLUMN intGainType_A INTEGER;
ALTER TABLE ProductItem ADD COLUMN decGainValue_A NUMERIC;
ALTER TABLE ProductItem ADD COLUMN decCost NUMERIC;
ALTER TABLE ProductItem ADD COLUMN bitCostPercent INTEGER DEFAULT 0;
ALTER TABLE ProductItem ADD COLUMN uGUID TEXT;

ALTER TABLE Employee ADD COLUMN uGUID TEXT;

-- Card issue and top-up commission settings per card type, of a job
-- (intEmployeeID empty) or of an employee. Card issue: decCreateCardGain fixed
-- amount, decCreateCardGain2 rate; top-up: decSufficientGain rate,
-- decSufficientGain2 fixed amount.
CREATE TABLE Member_CardTypeGainSetting (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intCardTypeID INTEGER,
    intJobID INTEGER,
    intEmployeeID INTEGER,
    decCreateCardGain NUMERIC,
    decCreateCardGain2 NUMERIC,
    decSufficientGain NUMERIC,
    decSufficientGain2 NUMERIC
);
CREATE INDEX IX_Member_CardTypeGainSetting_Type ON Member_CardTypeGainSetting (intCardTypeID);

-- Commissions earned by card operations (intGainType 1 card issue, 2 top-up).
-- A row counts for the wage sheet while bitValid is set; new rows are valid.
CREATE TABLE Member_CardOperateGainDetails (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intCORID INTEGER,
    intGainType INTEGER,
    intEmployeeID INTEGER,
    intCardID INTEGER,
    vhrCardNo TEXT,
    vhrCardTypeName TEXT,
    decAmount NUMERIC,
    decGainRate NUMERIC,
    decGainValue NUMERIC,
    decGainMoney NUMERIC,
    dtmTime TEXT,
    bitValid INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX IX_Member_CardOperateGainDetails_COR ON Member_CardOperateGainDetails (intCORID);
CREATE INDEX IX_Member_CardOperateGainDetails_Employee ON Member_CardOperateGainDetails (intEmployeeID, dtmTime);

-- Card operation records (issue, top-up); the card subsystem writes them.
CREATE TABLE IF NOT EXISTS Card_OperateRecords (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intType INTEGER,
    intCardID INTEGER,
    vhrCardNo TEXT,
    vhrCardType TEXT,
    decMoney NUMERIC,
    dtmTime TEXT,
    dtmBillDate TEXT
);

-- Payment lines of bills (intType 1 sale, 2 top-up, 3 credit repayment).
CREATE TABLE IF NOT EXISTS Sale_BillPayDetails (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intType INTEGER,
    intBillID INTEGER,
    intPayMode INTEGER,
    decPayMoney NUMERIC,
    intExtraID INTEGER,
    intCardID INTEGER,
    intPosOperateID INTEGER,
    intCardDetailID INTEGER,
    dtmPayTime TEXT,
    vhrGUID TEXT,
    decCentDesc NUMERIC,
    decAddCent NUMERIC,
    decMoneyCardSurplus NUMERIC
);
CREATE INDEX IF NOT EXISTS IX_Sale_BillPayDetails_Bill ON Sale_BillPayDetails (intType, intBillID);

-- Operators (the user administration owns the table).
CREATE TABLE IF NOT EXISTS BasicData_SysUser (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    vhrCode TEXT,
    vhrName TEXT,
    vhrFullName TEXT,
    vhrDescribe TEXT,
    vhrPassword TEXT,
    vhrQuestion TEXT,
    vhrPrompt TEXT,
    intUserRoleID INTEGER DEFAULT 0,
    bitIsStoped INTEGER DEFAULT 0,
    bitShowCost INTEGER DEFAULT 0,
    vhrUserState TEXT
);

-- Local ids and the central server's ids of the same records, found by the
-- record's GUID. intTableID: 46 items, 47 item categories, 63 employees,
-- 64 jobs.
CREATE TABLE Sys_GlobalKeyCorrRecords (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intTableID INTEGER,
    intLocalKey INTEGER,
    intGlobalKey INTEGER,
    uGUID TEXT
);
CREATE INDEX IX_Sys_GlobalKeyCorrRecords_GUID ON Sys_GlobalKeyCorrRecords (intTableID, uGUID);
CREATE INDEX IX_Sys_GlobalKeyCorrRecords_Local ON Sys_GlobalKeyCorrRecords (intTableID, intLocalKey);
CREATE INDEX IX_Sys_GlobalKeyCorrRecords_Global ON Sys_GlobalKeyCorrRecords (intTableID, intGlobalKey);

-- Wage items with their default amount, and the amounts of jobs and of
-- employees.
CREATE TABLE WageItem (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    decMoney NUMERIC
);

CREATE TABLE WageItemJobSetting (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intItemID INTEGER,
    intJobID INTEGER,
    decMoney NUMERIC
);
CREATE INDEX IX_WageItemJobSetting_Item ON WageItemJobSetting (intItemID, intJobID);

CREATE TABLE WageItemEmployeeSetting (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intItemID INTEGER,
    intEmployeeID INTEGER,
    decMoney NUMERIC
);
CREATE INDEX IX_WageItemEmployeeSetting_Item ON WageItemEmployeeSetting (intItemID, intEmployeeID);

-- Sale bills: the numbering creates the table with its code; the period
-- lists read the fill date and the back-out mark.
CREATE TABLE IF NOT EXISTS Sale_Bill (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    vhrBillCode TEXT
);
ALTER TABLE Sale_Bill ADD COLUMN dtmFillDate TEXT;
ALTER TABLE Sale_Bill ADD COLUMN intBackOut INTEGER DEFAULT 0;
CREATE INDEX IF NOT EXISTS IX_Sale_Bill_FillDate ON Sale_Bill (dtmFillDate);

-- Lines of sale bills and the employees who served them.
CREATE TABLE IF NOT EXISTS Sale_BillEntry (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intBillID INTEGER,
    intItemID INTEGER,
    decDiscountTotal NUMERIC
);
CREATE INDEX IF NOT EXISTS IX_Sale_BillEntry_Bill ON Sale_BillEntry (intBillID);

CREATE TABLE IF NOT EXISTS Sale_EntryEmployee (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intSaleEntryID INTEGER,
    intEmployeeID INTEGER,
    bitIsAssigner INTEGER DEFAULT 0,
    decTurnoverMoney NUMERIC,
    decTurnoverRate NUMERIC
);
CREATE INDEX IF NOT EXISTS IX_Sale_EntryEmployee_Entry ON Sale_EntryEmployee (intSaleEntryID);

-- Top-up bills (the card subsystem adds the rest of the bill).
CREATE TABLE IF NOT EXISTS SaveMoneyBill (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    dtmCreateTime TEXT
);
