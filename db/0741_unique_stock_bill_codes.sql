-- Stock bill codes are unique among live bills, as sale bill codes are:
-- every writer takes the next code inside the unit that saves the bill, and
-- this index is the table's own check behind it. A backed-out bill keeps its
-- code beside the live one that may reuse it.
--
-- Twins stored before: the first live bill of a code (the lowest id) keeps
-- it; every later live twin gets its own id appended ("000123-456"), which
-- the numbering never reads (it counts codes of digits only).
UPDATE Material_Bill SET vhrBillCode = vhrBillCode || '-' || intID
WHERE vhrBillCode <> '' AND coalesce(intBackOut, 0) = 0
  AND EXISTS (SELECT 1 FROM Material_Bill f WHERE f.vhrBillCode = Material_Bill.vhrBillCode
              AND coalesce(f.intBackOut, 0) = 0 AND f.intID < Material_Bill.intID);
CREATE UNIQUE INDEX IF NOT EXISTS UX_Material_Bill_LiveCode ON Material_Bill (vhrBillCode)
WHERE vhrBillCode <> '' AND coalesce(intBackOut, 0) = 0;
