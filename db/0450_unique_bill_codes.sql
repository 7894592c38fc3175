-- Codes that number rows are unique among live rows. Each program takes the
-- next code inside the unit that saves the row; these indexes are the
-- tables' own check behind it, so that two workstations can never store one
-- code twice.
--
-- A database may already hold twins from before. The first row of a code
-- (the lowest id) keeps it; every later live twin gets its own id appended
-- ("000123-456"). Such a code is never read by the numbering, which counts
-- codes of digits only, and the rows that follow a bill find it by its id or
-- GUID, not by this code.

-- Sale bills: live means not backed out; a bill without a code is not
-- numbered yet.
UPDATE Sale_Bill SET vhrBillCode = vhrBillCode || '-' || intID
WHERE vhrBillCode <> '' AND coalesce(intBackOut, 0) = 0
  AND EXISTS (SELECT 1 FROM Sale_Bill f WHERE f.vhrBillCode = Sale_Bill.vhrBillCode
              AND coalesce(f.intBackOut, 0) = 0 AND f.intID < Sale_Bill.intID);
CREATE UNIQUE INDEX IF NOT EXISTS UX_Sale_Bill_LiveCode ON Sale_Bill (vhrBillCode)
WHERE vhrBillCode <> '' AND coalesce(intBackOut, 0) = 0;

-- Top-up bills are never voided: every coded bill is live.
UPDATE SaveMoneyBill SET vhrCode = vhrCode || '-' || intID
WHERE vhrCode <> ''
  AND EXISTS (SELECT 1 FROM SaveMoneyBill f WHERE f.vhrCode = SaveMoneyBill.vhrCode AND f.intID < SaveMoneyBill.intID);
CREATE UNIQUE INDEX IF NOT EXISTS UX_SaveMoneyBill_Code ON SaveMoneyBill (vhrCode) WHERE vhrCode <> '';

-- Withdrawal records likewise.
UPDATE Card_WithdrawalRecords SET vhrBillCode = vhrBillCode || '-' || intID
WHERE vhrBillCode <> ''
  AND EXISTS (SELECT 1 FROM Card_WithdrawalRecords f WHERE f.vhrBillCode = Card_WithdrawalRecords.vhrBillCode
              AND f.intID < Card_WithdrawalRecords.intID);
CREATE UNIQUE INDEX IF NOT EXISTS UX_Card_WithdrawalRecords_Code ON Card_WithdrawalRecords (vhrBillCode)
WHERE vhrBillCode <> '';
