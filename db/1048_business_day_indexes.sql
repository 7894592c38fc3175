-- The list of business days steps from one day to the next on the sale
-- bills' fill time (with their voided mark, so the step reads no bill row)
-- and on the top-ups' business time: their bill date, else their creation
-- time, as one value.
CREATE INDEX IF NOT EXISTS IX_Sale_Bill_FillDateLive ON Sale_Bill (dtmFillDate, intBackOut);
CREATE INDEX IF NOT EXISTS IX_SaveMoneyBill_BusinessDay
    ON SaveMoneyBill (coalesce(nullif(dtmBillDate, ''), dtmCreateTime));
-- The query planner's statistics of those tables.
ANALYZE Sale_Bill;
ANALYZE SaveMoneyBill;
