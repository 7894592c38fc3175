-- The stock statistics and the product totals read every audited stock
-- line of the range (the stock before a month is summed over all the lines
-- before it): the bills by date with the state and type they are filtered
-- and signed by, and each bill's lines with the product and the figures
-- summed, so that neither reads the wide rows of the bill or the line.
CREATE INDEX IF NOT EXISTS IX_Material_Bill_DateState ON Material_Bill (dtmBillDate, intIsAudit, intBackOut, intBillType);
CREATE INDEX IF NOT EXISTS IX_Material_BillEntry_BillFigures
    ON Material_BillEntry (intBillID, intMaterialID, intProperty, decAmount, decUnitChangeRate, decTotal);
-- The footers of the card deposits and withdrawals: the ledger's money rows
-- of a range with their account and amounts.
CREATE INDEX IF NOT EXISTS IX_Member_AccountDetail_TypeTimeMoney
    ON Member_AccountDetail (intDataType, dtmOPDateTime, intAccountID, decAccountMoney, decFundMoney);
-- The query planner's statistics of those tables.
ANALYZE Material_Bill;
ANALYZE Material_BillEntry;
ANALYZE Member_AccountDetail;
