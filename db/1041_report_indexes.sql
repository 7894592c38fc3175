-- The reports, the sheets and the business-day figures read the rows of a
-- range of days as a range of the stored date-time, so that an index on it
-- finds them; they reach the lines of a bill through the bill.
--
-- A sale bill's pay lines by bill (an earlier file took the name
-- IX_Sale_BillPayDetails_Bill for the lines by type and bill), a deposit's
-- by its ledger row, the member-credit repayments by their time.
CREATE INDEX IF NOT EXISTS IX_Sale_BillPayDetails_BillType ON Sale_BillPayDetails (intBillID, intType);
CREATE INDEX IF NOT EXISTS IX_Sale_BillPayDetails_Extra ON Sale_BillPayDetails (intExtraID, intType);
CREATE INDEX IF NOT EXISTS IX_Sale_BillPayDetails_TypeTime ON Sale_BillPayDetails (intType, dtmPayTime);
-- Deposits and withdrawals of the card accounts, deposit bills, withdrawal
-- records, card operations and their commission by time.
CREATE INDEX IF NOT EXISTS IX_Member_AccountDetail_TypeTime ON Member_AccountDetail (intDataType, dtmOPDateTime);
CREATE INDEX IF NOT EXISTS IX_SaveMoneyBill_CreateTime ON SaveMoneyBill (dtmCreateTime);
CREATE INDEX IF NOT EXISTS IX_Card_WithdrawalRecords_Time ON Card_WithdrawalRecords (dtmTime);
CREATE INDEX IF NOT EXISTS IX_Card_OperateRecords_Time ON Card_OperateRecords (dtmTime);
CREATE INDEX IF NOT EXISTS IX_Member_CardOperateGainDetails_Time ON Member_CardOperateGainDetails (dtmTime);
-- The query planner's statistics of the tables as they now are.
ANALYZE;
