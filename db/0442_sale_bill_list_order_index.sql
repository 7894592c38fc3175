-- The bill list reads its pages in the order of the extra code and the bill
-- code.
CREATE INDEX IF NOT EXISTS IX_Sale_Bill_AddCodeBillCode ON Sale_Bill (vhrAddCode, vhrBillCode);
