-- Turnover-tier commission settings of employees (GainTurnoverByArea) and of
-- jobs (GainTurnoverByAreaJob), and the statistics categories that group
-- item categories for the turnover.
--
-- A tier covers the values v with decBeginTurnover <= v < decEndTurnover.
-- intItemKind (an item category) and intTurnoverCate (a statistics
-- category) are 0 or empty on a general row. intBillKind: 1 bill without
-- card, 2 card bill. intTurnoverMode: 1 money amount, 2 customer count
-- (empty counts as 1 unless modes are told apart). intGainType and
-- intGainType_A: 19 the value is a rate in percent, 20 a fixed amount.
-- decCostRate: cost share in percent, deducted before the commission.
CREATE TABLE GainTurnoverByArea (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intEmployeeID INTEGER,
    intItemKind INTEGER DEFAULT 0,
    intTurnoverCate INTEGER DEFAULT 0,
    intBillKind INTEGER,
    intTurnoverMode INTEGER,
    decBeginTurnover NUMERIC,
    decEndTurnover NUMERIC,
    intGainType INTEGER,
    decGainValue NUMERIC,
    intGainType_A INTEGER,
    decGainValue_A NUMERIC,
    decCostRate NUMERIC
);
CREATE INDEX IX_GainTurnoverByArea_Employee ON GainTurnoverByArea (intEmployeeID, decBeginTurnover);

CREATE TABLE GainTurnoverByAreaJob (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intJobID INTEGER,
    intItemKind INTEGER DEFAULT 0,
    intTurnoverCate INTEGER DEFAULT 0,
    intBillKind INTEGER,
    intTurnoverMode INTEGER,
    decBeginTurnover NUMERIC,
    decEndTurnover NUMERIC,
    intGainType INTEGER,
    decGainValue NUMERIC,
    intGainType_A INTEGER,
    decGainValue_A NUMERIC,
    decCostRate NUMERIC
);
CREATE INDEX IX_GainTurnoverByAreaJob_Job ON GainTurnoverByAreaJob (intJobID, decBeginTurnover);

-- Correspondences between two keys. intType 100: the statistics category
-- intKey (BaseData, parent 100) holds the item category intKey2 (BaseData,
-- parent 3 or 4).
CREATE TABLE sys_KeyCorrelateSet (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intType INTEGER,
    intKey INTEGER,
    intKey2 INTEGER
);
CREATE INDEX IX_sys_KeyCorrelateSet_Key ON sys_KeyCorrelateSet (intType, intKey);
CREATE INDEX IX_sys_KeyCorrelateSet_Key2 ON sys_KeyCorrelateSet (intType, intKey2);

-- The employees of a sale line, found by the line.
CREATE INDEX IF NOT EXISTS IX_Sale_EntryEmployee_Employee ON Sale_EntryEmployee (intEmployeeID, intSaleEntryID);
