-- The front-desk sale bill: the bill, its lines and the employees who served
-- each line, the start point of the bill codes, and the columns of the
-- payment lines that the bill reads back.

-- Sale_Bill (created with its code and fill date by earlier files).
ALTER TABLE Sale_Bill ADD COLUMN vhrAddCode TEXT;
ALTER TABLE Sale_Bill ADD COLUMN intBuyerType INTEGER;
ALTER TABLE Sale_Bill ADD COLUMN intBuyerSex INTEGER;
ALTER TABLE Sale_Bill ADD COLUMN intBuyerID INTEGER;
ALTER TABLE Sale_Bill ADD COLUMN vhrBuyerCode TEXT;
ALTER TABLE Sale_Bill ADD COLUMN vhrBuyerName TEXT;
ALTER TABLE Sale_Bill ADD COLUMN vhrBuyerCardCode TEXT;
ALTER TABLE Sale_Bill ADD COLUMN vhrBuyerTel TEXT;
ALTER TABLE Sale_Bill ADD COLUMN bitIsAssigner INTEGER DEFAULT 0;
ALTER TABLE Sale_Bill ADD COLUMN intCardID INTEGER;
ALTER TABLE Sale_Bill ADD COLUMN intCardTypeID INTEGER;
ALTER TABLE Sale_Bill ADD COLUMN intFillManID INTEGER;
ALTER TABLE Sale_Bill ADD COLUMN vhrFillMan TEXT;
ALTER TABLE Sale_Bill ADD COLUMN dtmCreateTime TEXT;
ALTER TABLE Sale_Bill ADD COLUMN decSaleTotal NUMERIC;
ALTER TABLE Sale_Bill ADD COLUMN decDiscountTotal NUMERIC;
ALTER TABLE Sale_Bill ADD COLUMN decPreferentialMoney NUMERIC;
ALTER TABLE Sale_Bill ADD COLUMN decAccountReceivable NUMERIC;
ALTER TABLE Sale_Bill ADD COLUMN intAccountType INTEGER;
ALTER TABLE Sale_Bill ADD COLUMN decReceiveMoney NUMERIC;
ALTER TABLE Sale_Bill ADD COLUMN decGiveMoney NUMERIC;
ALTER TABLE Sale_Bill ADD COLUMN decJF NUMERIC;
ALTER TABLE Sale_Bill ADD COLUMN decGainMoneyRote NUMERIC;
ALTER TABLE Sale_Bill ADD COLUMN intIsAccount INTEGER DEFAULT 0;
ALTER TABLE Sale_Bill ADD COLUMN intAccountManID INTEGER;
ALTER TABLE Sale_Bill ADD COLUMN vhrAccountMan TEXT;
ALTER TABLE Sale_Bill ADD COLUMN dtmAccountTime TEXT;
ALTER TABLE Sale_Bill ADD COLUMN vhrBackOutMan TEXT;
ALTER TABLE Sale_Bill ADD COLUMN intParentBillID INTEGER;
ALTER TABLE Sale_Bill ADD COLUMN intInStati INTEGER DEFAULT 1;
ALTER TABLE Sale_Bill ADD COLUMN intTrialer INTEGER;
ALTER TABLE Sale_Bill ADD COLUMN dtmAuditTime TEXT;
ALTER TABLE Sale_Bill ADD COLUMN intIsAudit INTEGER;
ALTER TABLE Sale_Bill ADD COLUMN vhrRemark TEXT;
ALTER TABLE Sale_Bill ADD COLUMN uGUID TEXT;
CREATE INDEX IF NOT EXISTS IX_Sale_Bill_Code ON Sale_Bill (vhrBillCode);
CREATE INDEX IF NOT EXISTS IX_Sale_Bill_AddCode ON Sale_Bill (vhrAddCode);
CREATE INDEX IF NOT EXISTS IX_Sale_Bill_Parent ON Sale_Bill (intParentBillID);
CREATE INDEX IF NOT EXISTS IX_Sale_Bill_CreateTime ON Sale_Bill (dtmCreateTime);

-- Lines of a bill: intItemType 1 service, 2 product.
ALTER TABLE Sale_BillEntry ADD COLUMN intItemType INTEGER;
ALTER TABLE Sale_BillEntry ADD COLUMN vhrItemCode TEXT;
ALTER TABLE Sale_BillEntry ADD COLUMN vhrItemName TEXT;
ALTER TABLE Sale_BillEntry ADD COLUMN vhrItemType TEXT;
ALTER TABLE Sale_BillEntry ADD COLUMN vhrSpec TEXT;
ALTER TABLE Sale_BillEntry ADD COLUMN vhrModel TEXT;
ALTER TABLE Sale_BillEntry ADD COLUMN intUnit INTEGER;
ALTER TABLE Sale_BillEntry ADD COLUMN vhrUnitName TEXT;
ALTER TABLE Sale_BillEntry ADD COLUMN decAmount NUMERIC;
ALTER TABLE Sale_BillEntry ADD COLUMN decPrice NUMERIC;
ALTER TABLE Sale_BillEntry ADD COLUMN decTotal NUMERIC;
ALTER TABLE Sale_BillEntry ADD COLUMN decDiscount NUMERIC;
ALTER TABLE Sale_BillEntry ADD COLUMN intEmployeeID INTEGER;
ALTER TABLE Sale_BillEntry ADD COLUMN vhrEmployeeCode TEXT;
ALTER TABLE Sale_BillEntry ADD COLUMN vhrEmployeeName TEXT;
ALTER TABLE Sale_BillEntry ADD COLUMN intGainType INTEGER;
ALTER TABLE Sale_BillEntry ADD COLUMN decGainValue NUMERIC;
ALTER TABLE Sale_BillEntry ADD COLUMN decGainMoney NUMERIC;
ALTER TABLE Sale_BillEntry ADD COLUMN decPayMoney NUMERIC;
ALTER TABLE Sale_BillEntry ADD COLUMN decPayFundMoney NUMERIC;
ALTER TABLE Sale_BillEntry ADD COLUMN vhrNote TEXT;
ALTER TABLE Sale_BillEntry ADD COLUMN intTempID INTEGER;

-- Employees serving a line, with their commission and turnover.
ALTER TABLE Sale_EntryEmployee ADD COLUMN intSaleBillID INTEGER;
ALTER TABLE Sale_EntryEmployee ADD COLUMN vhrEmployeeCode TEXT;
ALTER TABLE Sale_EntryEmployee ADD COLUMN vhrEmployeeName TEXT;
ALTER TABLE Sale_EntryEmployee ADD COLUMN intItemOperate INTEGER;
ALTER TABLE Sale_EntryEmployee ADD COLUMN intItemOperate2 INTEGER;
ALTER TABLE Sale_EntryEmployee ADD COLUMN intGainType INTEGER;
ALTER TABLE Sale_EntryEmployee ADD COLUMN decGainValue NUMERIC;
ALTER TABLE Sale_EntryEmployee ADD COLUMN decGainMoney NUMERIC;
ALTER TABLE Sale_EntryEmployee ADD COLUMN decRate NUMERIC;
ALTER TABLE Sale_EntryEmployee ADD COLUMN decCostRate NUMERIC;
ALTER TABLE Sale_EntryEmployee ADD COLUMN decCostValue NUMERIC;
ALTER TABLE Sale_EntryEmployee ADD COLUMN bitBeforeCostGain INTEGER;
ALTER TABLE Sale_EntryEmployee ADD COLUMN decItemGainRate NUMERIC;
ALTER TABLE Sale_EntryEmployee ADD COLUMN vhrItemOperateName TEXT;
ALTER TABLE Sale_EntryEmployee ADD COLUMN decTurnoverValue NUMERIC;
ALTER TABLE Sale_EntryEmployee ADD COLUMN intTempID INTEGER;
CREATE INDEX IF NOT EXISTS IX_Sale_EntryEmployee_Bill ON Sale_EntryEmployee (intSaleBillID);

-- Where the bill codes continue after old bills were cleared.
CREATE TABLE Sale_BillAccount (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    vhrBeginBillCode TEXT,
    vhrBeginAddCode TEXT,
    dtmBeginTime TEXT
);

-- The columns of a sale's payment lines and of the time items they paid.
ALTER TABLE Sale_BillPayDetails ADD COLUMN decCashMoney NUMERIC;
ALTER TABLE Sale_BillPayDetails ADD COLUMN intPayTime INTEGER;
ALTER TABLE Sale_BillPayDetails ADD COLUMN decPayTime NUMERIC;
ALTER TABLE Sale_BillPayDetails ADD COLUMN intCorrItemID INTEGER;
ALTER TABLE Sale_BillPayDetails ADD COLUMN decExchangeRate NUMERIC;
ALTER TABLE Sale_BillPayDetails ADD COLUMN vhrCardNo TEXT;
ALTER TABLE Sale_BillPayDetails ADD COLUMN vhrMemberName TEXT;
ALTER TABLE Sale_BillPayDetails ADD COLUMN intTimeCardSurplus INTEGER;
ALTER TABLE Sale_BillPayDetails ADD COLUMN vhrTimeCardPayItemName TEXT;
ALTER TABLE Sale_BillPayDetails ADD COLUMN decCardCentSurplus NUMERIC;
ALTER TABLE Sale_BillPayDetails ADD COLUMN decRealMoney NUMERIC;
ALTER TABLE Sale_BillPayDetails ADD COLUMN decAccountMoney NUMERIC;
ALTER TABLE Sale_BillPayDetails ADD COLUMN intAddCentDetailID INTEGER;
ALTER TABLE Sale_BillPayDetails ADD COLUMN decCentExchangeRate NUMERIC;
ALTER TABLE Sale_BillPayDetails ADD COLUMN intTempID INTEGER;
ALTER TABLE Sale_BillPayDetails ADD COLUMN decBandCardSurplus NUMERIC;

ALTER TABLE Sale_PayItemTimeDetails ADD COLUMN intSaleEntryID INTEGER;
ALTER TABLE Sale_PayItemTimeDetails ADD COLUMN decPayMoney NUMERIC;
ALTER TABLE Sale_PayItemTimeDetails ADD COLUMN decTime NUMERIC;
ALTER TABLE Sale_PayItemTimeDetails ADD COLUMN decFundMoney NUMERIC;
ALTER TABLE Sale_PayItemTimeDetails ADD COLUMN decAccountMoney NUMERIC;
ALTER TABLE Sale_PayItemTimeDetails ADD COLUMN decTimeSurplus NUMERIC;
