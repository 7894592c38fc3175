-- Take-stock bill codes are unique among live take-stock bills, as stock
-- bill codes are: the save takes the next code inside its unit, and this
-- index is the table's own check behind it. A voided bill keeps its code.
--
-- Supplier codes are unique among all suppliers, enabled or disabled.
--
-- Twins stored before: the first row of a code (the lowest id) keeps it;
-- every later twin gets its own id appended ("000123-456"), which the
-- numbering never reads (it counts codes of digits only).
UPDATE Material_TakeStock_Bill SET vhrBillCode = vhrBillCode || '-' || intID
WHERE vhrBillCode <> '' AND coalesce(intBackOutManID, 0) <= 0
  AND EXISTS (SELECT 1 FROM Material_TakeStock_Bill f WHERE f.vhrBillCode = Material_TakeStock_Bill.vhrBillCode
              AND coalesce(f.intBackOutManID, 0) <= 0 AND f.intID < Material_TakeStock_Bill.intID);
CREATE UNIQUE INDEX IF NOT EXISTS UX_Material_TakeStock_Bill_LiveCode ON Material_TakeStock_Bill (vhrBillCode)
WHERE vhrBillCode <> '' AND coalesce(intBackOutManID, 0) <= 0;

UPDATE Material_Company SET vhrCode = vhrCode || '-' || intID
WHERE vhrCode <> ''
  AND EXISTS (SELECT 1 FROM Material_Company f WHERE f.vhrCode = Material_Company.vhrCode
              AND f.intID < Material_Company.intID);
CREATE UNIQUE INDEX IF NOT EXISTS UX_Material_Company_Code ON Material_Company (vhrCode) WHERE vhrCode <> '';
