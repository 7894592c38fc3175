-- The daily summaries add up the entries of the days' bills by kind, their
-- money before and after the discount; the index of the entries by their
-- bill holds the money after the discount but not before it. With it too,
-- years of entries are summed without a visit to each row.
DROP INDEX IF EXISTS IX_Sale_BillEntry_BillLine;
CREATE INDEX IX_Sale_BillEntry_BillLine ON Sale_BillEntry
    (intBillID, intID, intItemID, intItemType, decAmount, decDiscountTotal, decTotal);
-- The query planner's statistics of the table.
ANALYZE Sale_BillEntry;
