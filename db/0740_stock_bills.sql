-- Stock bills written for other modules: sale-out bills are found by the
-- sale's GUID; a lot-use record whose lot was removed by a data clearing
-- points at the opening balance (intOutBillEntryID -1) and keeps the cost
-- per base unit it left at.
CREATE INDEX IF NOT EXISTS IX_Material_Bill_SaleGUID ON Material_Bill (uSaleBillGUID);
ALTER TABLE Material_ProductOutEntry ADD COLUMN decOutPrice NUMERIC;
