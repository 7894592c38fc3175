-- Approved operations of the bank-card POS terminal: one row per sale (1),
-- void (2) and settlement (5). vhrCardNo holds the card number masked (first
-- 6 and last 4 digits). dtmTxnTime is the terminal's time of the
-- transaction, empty when its answer held no valid date and time; dtmTime is
-- when the row was written.
CREATE TABLE Dev_PosMachineOperateRecord (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intTransType INTEGER,
    vhrCardType TEXT,
    vhrCardNo TEXT,
    vhrBatchNo TEXT,
    decMoney NUMERIC,
    vhrCardExpDate TEXT,
    vhrIssCode TEXT,
    dtmTxnTime TEXT,
    dtmTime TEXT,
    vhrBillCode TEXT,
    vhrSysRefNo TEXT
);
CREATE INDEX IX_Dev_PosMachineOperateRecord_Time ON Dev_PosMachineOperateRecord (dtmTime);
