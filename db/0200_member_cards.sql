-- The member cards as the member module finds and lists them: the columns of
-- a card row, the card type columns the card query reads, and the lookup of
-- a card by its number. Card passwords and protection codes hold salted
-- hashes, never the secret itself.

ALTER TABLE Member_CardInfo ADD COLUMN vhrPassWord TEXT;
ALTER TABLE Member_CardInfo ADD COLUMN vhrCardTypeCode TEXT;
ALTER TABLE Member_CardInfo ADD COLUMN vhrCardTypeName TEXT;
ALTER TABLE Member_CardInfo ADD COLUMN decDiscount NUMERIC;
ALTER TABLE Member_CardInfo ADD COLUMN decTimeMoney NUMERIC;
ALTER TABLE Member_CardInfo ADD COLUMN decTimeRate NUMERIC;
ALTER TABLE Member_CardInfo ADD COLUMN intTime INTEGER;
ALTER TABLE Member_CardInfo ADD COLUMN dtmLiftTerminateTime TEXT;
ALTER TABLE Member_CardInfo ADD COLUMN txtRemark TEXT;
-- 0 usable, 1 stopped; vhrStatusReason the last change ('挂失', '激活',
-- '换卡', '退卡', '顾客信息删除').
ALTER TABLE Member_CardInfo ADD COLUMN intStatus INTEGER;
ALTER TABLE Member_CardInfo ADD COLUMN vhrStatusReason TEXT;
ALTER TABLE Member_CardInfo ADD COLUMN vhrSafeKey TEXT;
ALTER TABLE Member_CardInfo ADD COLUMN vhrCreateMan TEXT;
ALTER TABLE Member_CardInfo ADD COLUMN dtmCreateTime TEXT;
ALTER TABLE Member_CardInfo ADD COLUMN vhrEditMan TEXT;
ALTER TABLE Member_CardInfo ADD COLUMN dtmEditTime TEXT;
CREATE INDEX IF NOT EXISTS IX_Member_CardInfo_CardNO ON Member_CardInfo (vhrCardNO);

ALTER TABLE Member_CardType ADD COLUMN decJFRate NUMERIC;
ALTER TABLE Member_CardType ADD COLUMN decGainMoneyRote NUMERIC;
ALTER TABLE Member_CardType ADD COLUMN intShowNO INTEGER;
ALTER TABLE Member_CardType ADD COLUMN intIsWithdrawal INTEGER;
