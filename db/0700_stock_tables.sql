-- Stock: bills and their entries (every entry of an audited in-bill is a
-- first-in-first-out lot), the lot-use records of out-entries, bill types,
-- stock periods, the numbering start after a data clearing, the running and
-- opening figures per product, stock taking and the daily summary per
-- material. Dates are ISO text ("YYYY-MM-DD HH:MM:SS").

CREATE TABLE IF NOT EXISTS Material_ManageType (
    intID INTEGER PRIMARY KEY,
    vhrCode TEXT,
    vhrName TEXT,
    vhrDisplay TEXT,
    intProperty INTEGER NOT NULL
);

INSERT INTO Material_ManageType (intID, vhrCode, vhrName, vhrDisplay, intProperty) VALUES
    (1, '01', '采购入库', '采购入库单', 1),
    (2, '02', '销售出库', '销售出库单', -1),
    (3, '03', '盘盈入库', '盘盈入库单', 1),
    (4, '04', '盘亏出库', '盘亏出库单', -1),
    (5, '05', '顾客退货入库', '顾客退货入库单', 1),
    (6, '06', '退货供应商出库', '退货供应商出库单', -1),
    (7, '07', '领用出库', '领用出库单', -1),
    (8, '08', '库存调拨', '调拨入库单', 1),
    (9, '09', '调拨出库', '调拨出库单', -1)
ON CONFLICT (intID) DO NOTHING;

CREATE TABLE IF NOT EXISTS Material_Bill (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intBillType INTEGER NOT NULL,
    vhrBillCode TEXT,
    dtmBillDate TEXT,
    intAccountYear INTEGER,
    intAccountPeriod INTEGER,
    intDepotID INTEGER,
    intCustomOwnerID INTEGER,
    vhrCustomOwnerCode TEXT,
    vhrCustomOwnerName TEXT,
    intCustomEmployeeID INTEGER,
    vhrCustomEmployeeCode TEXT,
    vhrCustomEmployeeName TEXT,
    intCreateManID INTEGER,
    vhrCreateMan TEXT,
    intEditManID INTEGER,
    vhrEditMan TEXT,
    dtmEditDT TEXT,
    intIsAudit INTEGER NOT NULL DEFAULT 0,
    intAuditManID INTEGER,
    vhrAuditMan TEXT,
    intBackOut INTEGER DEFAULT 0,
    vhrBackOutMan TEXT,
    vhrOPType TEXT,
    vhrOPKey TEXT,
    intTakeStockID INTEGER,
    vhrRemark TEXT,
    uSaleBillGUID TEXT
);
CREATE INDEX IF NOT EXISTS IX_Material_Bill_Code ON Material_Bill (vhrBillCode);
CREATE INDEX IF NOT EXISTS IX_Material_Bill_OPKey ON Material_Bill (vhrOPKey);
CREATE INDEX IF NOT EXISTS IX_Material_Bill_Date ON Material_Bill (dtmBillDate);
CREATE INDEX IF NOT EXISTS IX_Material_Bill_TakeStock ON Material_Bill (intTakeStockID);

CREATE TABLE IF NOT EXISTS Material_BillEntry (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intBillID INTEGER NOT NULL,
    intMaterialID INTEGER,
    vhrMaterialCode TEXT,
    vhrMaterialName TEXT,
    vhrMaterialType TEXT,
    vhrSpec TEXT,
    vhrModel TEXT,
    intUnit INTEGER,
    vhrUnitName TEXT,
    decAccountAmt NUMERIC,
    decTrueAmt NUMERIC,
    decAmount NUMERIC,
    intProperty INTEGER,
    decPrice NUMERIC,
    decTotal NUMERIC,
    decUnitChangeRate NUMERIC,
    decStock NUMERIC
);
CREATE INDEX IF NOT EXISTS IX_Material_BillEntry_Bill ON Material_BillEntry (intBillID);
CREATE INDEX IF NOT EXISTS IX_Material_BillEntry_Material ON Material_BillEntry (intMaterialID, decStock);

CREATE TABLE IF NOT EXISTS Material_ProductOutEntry (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intProductID INTEGER,
    intBillEntryID INTEGER,
    intOutBillEntryID INTEGER NOT NULL DEFAULT 0,
    decOutAmount NUMERIC,
    dtmOutTime TEXT
);
CREATE INDEX IF NOT EXISTS IX_Material_ProductOutEntry_Out ON Material_ProductOutEntry (intBillEntryID);
CREATE INDEX IF NOT EXISTS IX_Material_ProductOutEntry_Lot ON Material_ProductOutEntry (intOutBillEntryID);
CREATE INDEX IF NOT EXISTS IX_Material_ProductOutEntry_Product
    ON Material_ProductOutEntry (intProductID, intOutBillEntryID);

CREATE TABLE IF NOT EXISTS Material_AccountMonth (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intAccountYear INTEGER,
    intAccountPeriod INTEGER,
    dtmBeginDate TEXT,
    intIsPost INTEGER NOT NULL DEFAULT 0,
    intIsThis INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS Material_BillAccount (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    vhrBeginBillCode TEXT,
    dtmBeginTime TEXT
);

CREATE TABLE IF NOT EXISTS ProductAccount (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intProductID INTEGER,
    decBeginAmount NUMERIC,
    decBeginMoney NUMERIC,
    decBeginCostPrice NUMERIC,
    dtmBeginTime TEXT,
    decAmount NUMERIC,
    decMoney NUMERIC,
    decCostPrice NUMERIC
);
CREATE INDEX IF NOT EXISTS IX_ProductAccount_Product ON ProductAccount (intProductID);

CREATE TABLE IF NOT EXISTS Material_TakeStock_Bill (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    vhrBillCode TEXT,
    dtmBillDate TEXT,
    intAccountYear INTEGER,
    intAccountPeriod INTEGER,
    intDepotID INTEGER,
    intInventorycheckerID INTEGER,
    vhrInventorycheckerCode TEXT,
    vhrInventorycheckerName TEXT,
    intOperatorID INTEGER,
    vhrOperatorCode TEXT,
    vhrOperatorName TEXT,
    intCreateManID INTEGER,
    vhrCreateMan TEXT,
    dtmCreateDT TEXT,
    intEditManID INTEGER,
    vhrEditMan TEXT,
    dtmEditDT TEXT,
    dtmAuditTime TEXT,
    intAuditManID INTEGER,
    vhrAuditMan TEXT,
    dtmBackOutTime TEXT,
    intBackOutManID INTEGER,
    vhrBackOutMan TEXT,
    vhrRemark TEXT
);

CREATE TABLE IF NOT EXISTS Material_TakeStock_BillEntry (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intBillID INTEGER NOT NULL,
    intMaterialID INTEGER,
    vhrMaterialCode TEXT,
    vhrMaterialName TEXT,
    vhrMaterialType TEXT,
    vhrSpec TEXT,
    vhrModel TEXT,
    intUnit INTEGER,
    vhrUnitName TEXT,
    decAccountAmt NUMERIC,
    decTrueAmt NUMERIC,
    decAmountDiff NUMERIC
);
CREATE INDEX IF NOT EXISTS IX_Material_TakeStock_BillEntry_Bill ON Material_TakeStock_BillEntry (intBillID);

CREATE TABLE IF NOT EXISTS Material_InOut_Category_Day (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    dtmDate TEXT,
    intMaterialID INTEGER,
    intGlobalKeyID INTEGER,
    decStock NUMERIC,
    decCostPrice NUMERIC,
    decStockMoney NUMERIC,
    decBuyInAmount NUMERIC,
    decBuyInMoney NUMERIC,
    decSaleOutAmount NUMERIC,
    decSaleOutMoney NUMERIC,
    decSaleOutCost NUMERIC,
    decSaleOutProfit NUMERIC,
    decCheckInAmount NUMERIC,
    decCheckInMoney NUMERIC,
    decCheckOutAmount NUMERIC,
    decCheckOutMoney NUMERIC,
    decBuyerBackInAmount NUMERIC,
    decBuyerBackInMoney NUMERIC,
    decCompanyBackOutAmount NUMERIC,
    decCompanyBackOutMoney NUMERIC,
    decUseOutAmount NUMERIC,
    decUseOutMoney NUMERIC,
    decAllotInAmount NUMERIC,
    decAllotInMoney NUMERIC,
    decAllotOutAmount NUMERIC,
    decAllotOutMoney NUMERIC,
    decTotalInAmount NUMERIC,
    decTotalInMoney NUMERIC,
    decTotalOutAmount NUMERIC,
    decTotalOutMoney NUMERIC,
    decTotalAmount NUMERIC,
    decTotalMoney NUMERIC,
    intUpload INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS IX_Material_InOut_Category_Day_Key ON Material_InOut_Category_Day (dtmDate, intMaterialID);

-- The supplier columns of the supplier list and editor.
ALTER TABLE Material_Company ADD COLUMN vhrCode TEXT;
ALTER TABLE Material_Company ADD COLUMN vhrAddress TEXT;
ALTER TABLE Material_Company ADD COLUMN vhrLinkMan TEXT;
ALTER TABLE Material_Company ADD COLUMN vhrLinkTel TEXT;
ALTER TABLE Material_Company ADD COLUMN vhrPrincipal TEXT;
ALTER TABLE Material_Company ADD COLUMN vhrPrincipalTel TEXT;
ALTER TABLE Material_Company ADD COLUMN vhrBankNO TEXT;
ALTER TABLE Material_Company ADD COLUMN vhrPostCode TEXT;
ALTER TABLE Material_Company ADD COLUMN vhrFax TEXT;
ALTER TABLE Material_Company ADD COLUMN intShowNO INTEGER DEFAULT 0;
ALTER TABLE Material_Company ADD COLUMN txtRemark TEXT;
ALTER TABLE Material_Company ADD COLUMN intStatus INTEGER DEFAULT 0;

-- The stock settings with their defaults (408 and 412 are not used; 413
-- belongs to stock taking). 402 marks the one-time conversion of old stock
-- data: a date on or before 2009-03-15 asks for it.
INSERT INTO BasicData_SystemProfile (intID, vhrCategory, vhrKey, vhrValue, bitReadOnly, bitIsSystem) VALUES
    (401, 'Material', 'IsMaterialOutOfZero', '0', 0, 0),
    (402, 'Material', 'UpgradeMaterialDB', '2009-03-15', 0, 0),
    (403, 'Material', 'SaleOutPrintFMTNO', '0', 0, 0),
    (404, 'Material', 'BuyInPrintFMTN', '0', 0, 0),
    (405, 'Material', 'BuyInPriceFromCost', '0', 0, 0),
    (406, 'Material', 'OutAmountFromStock', '0', 0, 0),
    (407, 'Material', 'AmtAlertSMSTel', '', 0, 0),
    (409, 'Material', 'UsePrintFMTNO', '0', 0, 0),
    (410, 'Material', 'MaterialBillIntellisense', '1', 0, 0),
    (411, 'Material', 'ProductMultiSelect', '0', 0, 0),
    (413, 'Material', 'AmountDiffNotValueMode', '0', 0, 0),
    (414, 'Material', 'BillDefaultRemark', '', 0, 0),
    (415, 'Material', 'MaterialUsePriceCalcMode', '1', 0, 0),
    (416, 'Material', 'MaterialBillDateIsReadOnly', '0', 0, 0)
ON CONFLICT (intID) DO NOTHING;
