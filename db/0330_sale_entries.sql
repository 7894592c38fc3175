-- What the new-way entry frame and the item picker read and write of the
-- sale tables and the items: the entries of a bill, the employees of each
-- entry, the merged bills and the item data copied into an entry.

-- Sale bills merged into another bill (union bills).
ALTER TABLE Sale_Bill ADD COLUMN vhrAddCode TEXT;
ALTER TABLE Sale_Bill ADD COLUMN dtmCreateTime TEXT;
ALTER TABLE Sale_Bill ADD COLUMN intParentBillID INTEGER;
CREATE INDEX IX_Sale_Bill_Parent ON Sale_Bill (intParentBillID);

-- Entries of a sale bill.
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

-- The employees who served an entry.
ALTER TABLE Sale_EntryEmployee ADD COLUMN intSaleBillID INTEGER;
ALTER TABLE Sale_EntryEmployee ADD COLUMN vhrEmployeeCode TEXT;
ALTER TABLE Sale_EntryEmployee ADD COLUMN vhrEmployeeName TEXT;
ALTER TABLE Sale_EntryEmployee ADD COLUMN intGainType INTEGER;
ALTER TABLE Sale_EntryEmployee ADD COLUMN decGainValue NUMERIC;
ALTER TABLE Sale_EntryEmployee ADD COLUMN decGainMoney NUMERIC;
ALTER TABLE Sale_EntryEmployee ADD COLUMN intItemOperate INTEGER;
ALTER TABLE Sale_EntryEmployee ADD COLUMN intItemOperate2 INTEGER;
ALTER TABLE Sale_EntryEmployee ADD COLUMN vhrItemOperateName TEXT;
ALTER TABLE Sale_EntryEmployee ADD COLUMN decRate NUMERIC;
ALTER TABLE Sale_EntryEmployee ADD COLUMN bitBeforeCostGain INTEGER DEFAULT 0;
ALTER TABLE Sale_EntryEmployee ADD COLUMN decCostRate NUMERIC;
ALTER TABLE Sale_EntryEmployee ADD COLUMN decCostValue NUMERIC;
ALTER TABLE Sale_EntryEmployee ADD COLUMN decTurnoverValue NUMERIC;
ALTER TABLE Sale_EntryEmployee ADD COLUMN decItemGainRate NUMERIC;
ALTER TABLE Sale_EntryEmployee ADD COLUMN intTempID INTEGER;
CREATE INDEX IX_Sale_EntryEmployee_Bill ON Sale_EntryEmployee (intSaleBillID);

-- Item data copied into an entry, and the short code the picker finds
-- items by.
ALTER TABLE ProductItem ADD COLUMN vhrShortCode TEXT;
ALTER TABLE ProductItem ADD COLUMN vhrSpec TEXT;
ALTER TABLE ProductItem ADD COLUMN vhrModel TEXT;
ALTER TABLE ProductItem ADD COLUMN intUnit INTEGER;
ALTER TABLE ProductItem ADD COLUMN decGainRate NUMERIC;
