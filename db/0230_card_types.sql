-- The terms of a card type that the card type editors keep: discount, time
-- ratio, remark, life, face value; the paid part carried on the stored-value
-- line of a deposit mode; the discounts of a card type per item category.

ALTER TABLE Member_CardType ADD COLUMN decDiscount NUMERIC;
ALTER TABLE Member_CardType ADD COLUMN decTimeMoney NUMERIC;
ALTER TABLE Member_CardType ADD COLUMN decTimeRate NUMERIC;
ALTER TABLE Member_CardType ADD COLUMN vhrRemark TEXT;
ALTER TABLE Member_CardType ADD COLUMN intLifeDays INTEGER;
ALTER TABLE Member_CardType ADD COLUMN decBaseValue NUMERIC;

ALTER TABLE CardType_FundModeDetails ADD COLUMN decFundMoney NUMERIC;

CREATE TABLE Member_CardTypeDiscountSet (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intCardTypeID INTEGER,
    intItemTypeID INTEGER,
    decDiscount NUMERIC
);
CREATE INDEX IX_Member_CardTypeDiscountSet_Type ON Member_CardTypeDiscountSet (intCardTypeID, intItemTypeID);
