-- Card types, top-up schemes and the accounts behind member cards; member
-- credit repayments; payment lines; card operation records; item prices.

-- Further columns of card types, cards and top-up schemes.
ALTER TABLE Member_CardType ADD COLUMN intIsStop INTEGER NOT NULL DEFAULT 0;
ALTER TABLE Member_CardType ADD COLUMN intSaleType INTEGER;
ALTER TABLE Member_CardType ADD COLUMN decOpenCardSaveingMoney NUMERIC;
ALTER TABLE Member_CardType ADD COLUMN decOpenCardPresentMoney NUMERIC;

ALTER TABLE Member_CardInfo ADD COLUMN vhrCardNO TEXT;
ALTER TABLE Member_CardInfo ADD COLUMN intMemberID INTEGER;
ALTER TABLE Member_CardInfo ADD COLUMN intSaleType INTEGER;
ALTER TABLE Member_CardInfo ADD COLUMN decCredit NUMERIC;
ALTER TABLE Member_CardInfo ADD COLUMN intCentAccountID INTEGER;
CREATE INDEX IF NOT EXISTS IX_Member_CardInfo_Member ON Member_CardInfo (intMemberID);

ALTER TABLE CardType_FundMode ADD COLUMN decTotalMoney NUMERIC;
ALTER TABLE CardType_FundMode ADD COLUMN decFundMoney NUMERIC;

-- Sale price of an item.
ALTER TABLE ProductItem ADD COLUMN decOutPrice NUMERIC;

-- Items and times of a top-up scheme.
CREATE TABLE CardType_FundModeDetails (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intFundModeID INTEGER,
    intItemID INTEGER,
    decMoney NUMERIC,
    decTime NUMERIC
);
CREATE INDEX IF NOT EXISTS IX_CardType_FundModeDetails_FundMode ON CardType_FundModeDetails (intFundModeID);

-- Package items of a card type: price and times of the package, times given
-- when a card is opened.
CREATE TABLE CardType_ConsumeItemSet (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intCardTypeID INTEGER,
    intItemID INTEGER,
    decMoney NUMERIC,
    decTime NUMERIC,
    decDefaultTime NUMERIC
);
CREATE INDEX IF NOT EXISTS IX_CardType_ConsumeItemSet_CardType ON CardType_ConsumeItemSet (intCardTypeID);

-- The accounts of a package card: category 1 stored value (item -1), 2 a
-- second money category (item -2), 3 a time item (the item).
CREATE TABLE Card_AccountSet (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intCardID INTEGER,
    intAccountCate INTEGER,
    intAccountID INTEGER,
    intItemID INTEGER
);
CREATE INDEX IF NOT EXISTS IX_Card_AccountSet_Card ON Card_AccountSet (intCardID, intAccountCate);

-- Repayments of member credit.
CREATE TABLE Member_CreditAccountBackMoneyRecords (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    vhrBillCode TEXT,
    dtmBillDate TEXT,
    uGUID TEXT
);

-- Sale_BillPayDetails is created with the commission tables.
CREATE INDEX IF NOT EXISTS IX_Sale_BillPayDetails_Bill ON Sale_BillPayDetails (intBillID, intType);

-- Time-item account movements behind a payment line.
CREATE TABLE Sale_PayItemTimeDetails (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intPayDetailID INTEGER,
    intAccountDetailID INTEGER
);
CREATE INDEX IF NOT EXISTS IX_Sale_PayItemTimeDetails_PayDetail ON Sale_PayItemTimeDetails (intPayDetailID);

-- Card_OperateRecords is created with the commission tables.
CREATE INDEX IF NOT EXISTS IX_Card_OperateRecords_Card ON Card_OperateRecords (intCardID);

-- Item prices per price category: type 1 base, 2 member, 3 card type.
CREATE TABLE Item_PriceSet (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intItemID INTEGER,
    intPriceCate INTEGER,
    intPriceType INTEGER,
    intCardTypeID INTEGER,
    decPrice NUMERIC
);
CREATE INDEX IF NOT EXISTS IX_Item_PriceSet_Item ON Item_PriceSet (intItemID, intPriceCate, intPriceType);
