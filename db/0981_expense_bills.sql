-- The shop's own income and expense bills: the head (type 1 expense,
-- 2 income; a bill is audited when dtmAuditTime is set, voided when
-- dtmBackOutTime is set, deleted when intIsDel is 1) and its lines (an item
-- and an amount; intProperty is the sign the amount counts with).
ALTER TABLE Expense_Bill ADD COLUMN vhrBillCode TEXT;
ALTER TABLE Expense_Bill ADD COLUMN dtmBillDate TEXT;
ALTER TABLE Expense_Bill ADD COLUMN intBillType INTEGER;
ALTER TABLE Expense_Bill ADD COLUMN intDoManID INTEGER;
ALTER TABLE Expense_Bill ADD COLUMN vhrDoMan TEXT;
ALTER TABLE Expense_Bill ADD COLUMN vhrRemark TEXT;
ALTER TABLE Expense_Bill ADD COLUMN intFillManID INTEGER;
ALTER TABLE Expense_Bill ADD COLUMN vhrFillMan TEXT;
ALTER TABLE Expense_Bill ADD COLUMN intEditManID INTEGER;
ALTER TABLE Expense_Bill ADD COLUMN vhrEditMan TEXT;
ALTER TABLE Expense_Bill ADD COLUMN dtmEditDT TEXT;
ALTER TABLE Expense_Bill ADD COLUMN dtmAuditTime TEXT;
ALTER TABLE Expense_Bill ADD COLUMN vhrAuditMan TEXT;
ALTER TABLE Expense_Bill ADD COLUMN dtmBackOutTime TEXT;
ALTER TABLE Expense_Bill ADD COLUMN vhrBackOutMan TEXT;
ALTER TABLE Expense_Bill ADD COLUMN intIsDel INTEGER DEFAULT 0;
ALTER TABLE Expense_Bill ADD COLUMN uGUID TEXT;
-- A bill number is given once among the bills not deleted.
CREATE UNIQUE INDEX UX_Expense_Bill_Code ON Expense_Bill (vhrBillCode)
    WHERE vhrBillCode IS NOT NULL AND coalesce(intIsDel, 0) = 0;
CREATE INDEX IX_Expense_Bill_Date ON Expense_Bill (dtmBillDate);

ALTER TABLE Expense_BillEntry ADD COLUMN vhrItemName TEXT;
ALTER TABLE Expense_BillEntry ADD COLUMN decPayMoney NUMERIC;
ALTER TABLE Expense_BillEntry ADD COLUMN intProperty INTEGER DEFAULT 1;
CREATE INDEX IX_Expense_BillEntry_Bill ON Expense_BillEntry (intBillID);
