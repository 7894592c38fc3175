-- The card history reads the settled live bills of members in the order of
-- their fill time, and sums their lines: the buyer type leads so that only
-- members' bills are read, the fill time gives the order and the settled
-- and voided marks are read from the index without the bill's row.
CREATE INDEX IF NOT EXISTS IX_Sale_Bill_BuyerTypeFillDate
    ON Sale_Bill (intBuyerType, dtmFillDate, intIsAccount, intBackOut);
-- The footers of the member money reports test each ledger row's account
-- type: read from this index, not from the account's row.
CREATE INDEX IF NOT EXISTS IX_Member_Account_IdType ON Member_Account (intID, intType);
-- The query planner's statistics of those tables.
ANALYZE Sale_Bill;
ANALYZE Member_Account;
