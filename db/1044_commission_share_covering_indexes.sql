-- The commission reports walk every share of every sale entry of the bills
-- of their days, entry by entry in the order of their numbers, and sum their
-- commission, turnover and discounted money. These indexes hold what they
-- read of the entries and the shares, in that order, so that years of them
-- are read without a visit to each row.
CREATE INDEX IF NOT EXISTS IX_Sale_EntryEmployee_EntryShare ON Sale_EntryEmployee
    (intSaleEntryID, intID, intEmployeeID, bitIsAssigner, intGainType, decGainValue, decGainMoney, decTurnoverMoney);
CREATE INDEX IF NOT EXISTS IX_Sale_BillEntry_BillLine ON Sale_BillEntry
    (intBillID, intID, intItemID, intItemType, decAmount, decDiscountTotal);
-- The query planner's statistics of those tables.
ANALYZE Sale_EntryEmployee;
ANALYZE Sale_BillEntry;
