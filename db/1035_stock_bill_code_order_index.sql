-- The next stock bill code reads the longest, then highest, code.
CREATE INDEX IF NOT EXISTS IX_Material_Bill_CodeLength ON Material_Bill (length(vhrBillCode), vhrBillCode);
