-- The day sheets read top-ups, card operations and withdrawals by the
-- business day they count in (their bill date, else the time they were
-- written), as two ranges: each needs an index on its column.
CREATE INDEX IF NOT EXISTS IX_SaveMoneyBill_BillDate ON SaveMoneyBill (dtmBillDate);
CREATE INDEX IF NOT EXISTS IX_Card_OperateRecords_BillDate ON Card_OperateRecords (dtmBillDate);
CREATE INDEX IF NOT EXISTS IX_Card_WithdrawalRecords_BillDate ON Card_WithdrawalRecords (dtmBillDate);
-- The query planner's statistics of those tables.
ANALYZE SaveMoneyBill;
ANALYZE Card_OperateRecords;
ANALYZE Card_WithdrawalRecords;
