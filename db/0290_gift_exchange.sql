-- What a points-for-gift exchange keeps of the card, the gift and the
-- operator at the time of the exchange.
ALTER TABLE CentConvertGift ADD COLUMN intMemberCardID INTEGER;
ALTER TABLE CentConvertGift ADD COLUMN vhrMemberCardNO TEXT;
ALTER TABLE CentConvertGift ADD COLUMN vhrMemberName TEXT;
ALTER TABLE CentConvertGift ADD COLUMN vhrMemberCardType TEXT;
ALTER TABLE CentConvertGift ADD COLUMN decCentPrice NUMERIC;
ALTER TABLE CentConvertGift ADD COLUMN decAmount NUMERIC;
ALTER TABLE CentConvertGift ADD COLUMN decTotalCent NUMERIC;
ALTER TABLE CentConvertGift ADD COLUMN decCentSurplus NUMERIC;
ALTER TABLE CentConvertGift ADD COLUMN dtmCreateTime TEXT;
ALTER TABLE CentConvertGift ADD COLUMN intCreateManID INTEGER;
ALTER TABLE CentConvertGift ADD COLUMN vhrCreateMan TEXT;
