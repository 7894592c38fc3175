-- The item summary of a long range reads the sale entries in the order of
-- their item, with every column its sums need, instead of sorting millions
-- of entries found by their bills.
CREATE INDEX IF NOT EXISTS IX_Sale_BillEntry_ItemSums ON Sale_BillEntry (intItemID, intItemType, vhrItemName, vhrItemType, intBillID, decAmount, decTotal, decDiscountTotal);
-- The query planner's statistics of the table.
ANALYZE Sale_BillEntry;
