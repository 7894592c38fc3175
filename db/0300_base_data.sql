-- Items and their suppliers as the base-data module reads them: bar code,
-- short code, category names, units, producer and provider, cost, stock and
-- the commission pool rate of an item.
ALTER TABLE ProductItem ADD COLUMN vhrBarCode TEXT;
ALTER TABLE ProductItem ADD COLUMN vhrShortCode TEXT;
ALTER TABLE ProductItem ADD COLUMN vhrSpec TEXT;
ALTER TABLE ProductItem ADD COLUMN vhrModel TEXT;
ALTER TABLE ProductItem ADD COLUMN intUnit INTEGER;
ALTER TABLE ProductItem ADD COLUMN intUnitUp INTEGER;
ALTER TABLE ProductItem ADD COLUMN decUnitChangeRate NUMERIC;
ALTER TABLE ProductItem ADD COLUMN decLowerLimit NUMERIC;
ALTER TABLE ProductItem ADD COLUMN decUpperLimit NUMERIC;
ALTER TABLE ProductItem ADD COLUMN intProducerID INTEGER;
ALTER TABLE ProductItem ADD COLUMN intProviderID INTEGER;
ALTER TABLE ProductItem ADD COLUMN vhrProducingArea TEXT;
ALTER TABLE ProductItem ADD COLUMN vhrRemark TEXT;
ALTER TABLE ProductItem ADD COLUMN decGainRate NUMERIC;
ALTER TABLE ProductItem ADD COLUMN decCostPrice NUMERIC;
ALTER TABLE ProductItem ADD COLUMN decTotalAmount NUMERIC;
ALTER TABLE ProductItem ADD COLUMN decTotalMoney NUMERIC;
ALTER TABLE ProductItem ADD COLUMN vhrGlobalCode TEXT;
CREATE INDEX IF NOT EXISTS IX_ProductItem_Kind_Code ON ProductItem (intDataType, vhrCode);
CREATE INDEX IF NOT EXISTS IX_ProductItem_BarCode ON ProductItem (vhrBarCode);
CREATE INDEX IF NOT EXISTS IX_ProductItem_Category ON ProductItem (intProItemType);

-- Suppliers and producers (the stock subsystem adds the rest).
CREATE TABLE IF NOT EXISTS Material_Company (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    vhrName TEXT
);

