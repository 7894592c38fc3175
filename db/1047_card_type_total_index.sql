-- The card type sheet sums every usable card's account movements (money,
-- times and paid money, each times its sign) per account: an index that
-- holds those columns lets it read them without the detail rows.
CREATE INDEX IF NOT EXISTS IX_Member_AccountDetail_AccountSums
    ON Member_AccountDetail (intAccountID, intProperty, decAccountMoney, decAccountTime, decFundMoney);
-- The query planner's statistics of that table.
ANALYZE Member_AccountDetail;
