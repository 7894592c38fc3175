-- Top-up bills, withdrawal records, points operations and gifts.

-- One top-up of a card, with the card's figures at the time.
ALTER TABLE SaveMoneyBill ADD COLUMN uGUID TEXT;
ALTER TABLE SaveMoneyBill ADD COLUMN vhrCode TEXT;
ALTER TABLE SaveMoneyBill ADD COLUMN intMemberCardID INTEGER;
ALTER TABLE SaveMoneyBill ADD COLUMN vhrMemberCardNO TEXT;
ALTER TABLE SaveMoneyBill ADD COLUMN vhrMemberCardType TEXT;
ALTER TABLE SaveMoneyBill ADD COLUMN vhrMemberName TEXT;
ALTER TABLE SaveMoneyBill ADD COLUMN intSaleType INTEGER;
ALTER TABLE SaveMoneyBill ADD COLUMN decFUNDMoney NUMERIC;
ALTER TABLE SaveMoneyBill ADD COLUMN decAccountMoney NUMERIC;
ALTER TABLE SaveMoneyBill ADD COLUMN intTime INTEGER;
ALTER TABLE SaveMoneyBill ADD COLUMN decFundSurplus NUMERIC;
ALTER TABLE SaveMoneyBill ADD COLUMN decAccountSurplus NUMERIC;
ALTER TABLE SaveMoneyBill ADD COLUMN intTimeSurplus INTEGER;
ALTER TABLE SaveMoneyBill ADD COLUMN intCreateManID INTEGER;
ALTER TABLE SaveMoneyBill ADD COLUMN vhrCreateMan TEXT;
CREATE INDEX IF NOT EXISTS IX_SaveMoneyBill_Code ON SaveMoneyBill (vhrCode);

-- A card account can be stopped on its own (1).
ALTER TABLE Member_Account ADD COLUMN intStatus INTEGER;

-- One withdrawal of money from a card.
CREATE TABLE Card_WithdrawalRecords (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    vhrBillCode TEXT,
    intCardID INTEGER,
    decMoney NUMERIC,
    dtmTime TEXT,
    uGUID TEXT,
    vhrCardNO TEXT,
    vhrCardType TEXT,
    vhrMemberName TEXT,
    intSaleType INTEGER,
    decFundSurplus NUMERIC,
    decAccountSurplus NUMERIC,
    intTimeSurplus INTEGER,
    intCreateManID INTEGER,
    vhrCreateMan TEXT
);
CREATE INDEX IX_Card_WithdrawalRecords_Code ON Card_WithdrawalRecords (vhrBillCode);

-- Gifts offered for points (intStatus above 0) or withdrawn (0).
CREATE TABLE Gift (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    vhrName TEXT,
    intStatus INTEGER,
    decCentPrice NUMERIC,
    decTotalAmount NUMERIC
);

-- Gifts taken for points.
CREATE TABLE CentConvertGift (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intGiftID INTEGER
);
CREATE INDEX IX_CentConvertGift_Gift ON CentConvertGift (intGiftID);

-- One points operation on a card, with the points after it.
CREATE TABLE CentOperateDetail (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    vhrBillCode TEXT,
    intMemberCardID INTEGER,
    vhrMemberCardNO TEXT,
    vhrMemberName TEXT,
    vhrMemberCardType TEXT,
    intADID INTEGER,
    intOpMode INTEGER,
    vhrOpModeName TEXT,
    decOpCent NUMERIC,
    decCentSurplus NUMERIC,
    dtmOpTime TEXT,
    intOpManID INTEGER,
    vhrOpManName TEXT,
    UGUID TEXT,
    intShopID INTEGER,
    vhrShopName TEXT
);
CREATE INDEX IX_CentOperateDetail_CardNO ON CentOperateDetail (vhrMemberCardNO);
