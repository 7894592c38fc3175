-- The next sale bill code reads the longest, then highest, code.
CREATE INDEX IF NOT EXISTS IX_Sale_Bill_CodeLength ON Sale_Bill (length(vhrBillCode), vhrBillCode);
