-- What the new-way entry frame and the item picker read and write of the
-- sale tables: the bill data module's schema already holds every column;
-- the frame relies on these two lookups.
CREATE INDEX IF NOT EXISTS IX_Sale_Bill_Parent ON Sale_Bill (intParentBillID);
CREATE INDEX IF NOT EXISTS IX_Sale_EntryEmployee_Bill ON Sale_EntryEmployee (intSaleBillID);
