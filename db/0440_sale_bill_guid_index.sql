-- The stock-out of a settled bill finds the bill by its GUID.
CREATE INDEX IF NOT EXISTS IX_Sale_Bill_GUID ON Sale_Bill (uGUID);
