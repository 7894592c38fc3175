-- Daily item turnover per employee: derived from the sale tables and
-- rebuilt in the background after bills change. dtmDate is the bills' fill
-- day at 00:00:00; the _S and S columns hold the lines where the customer
-- asked for the employee.
CREATE TABLE Empl_DayItemTurnover (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intEmployeeID INTEGER,
    intItemID INTEGER,
    dtmDate TEXT,
    intGCount_M INTEGER DEFAULT 0,
    intGCount_MS INTEGER DEFAULT 0,
    intGCount_F INTEGER DEFAULT 0,
    intGCount_FS INTEGER DEFAULT 0,
    decServeTurnover NUMERIC DEFAULT 0,
    decServeTurnover_S NUMERIC DEFAULT 0,
    decProductTurnover NUMERIC DEFAULT 0,
    decProductTurnover_S NUMERIC DEFAULT 0,
    decServeGainMoney NUMERIC DEFAULT 0,
    decServeGainMoney_S NUMERIC DEFAULT 0,
    decProductGainMoney NUMERIC DEFAULT 0,
    decProductGainMoney_S NUMERIC DEFAULT 0,
    intUploadMark INTEGER
);
CREATE INDEX IX_Empl_DayItemTurnover_Key ON Empl_DayItemTurnover (intItemID, dtmDate, intEmployeeID);
CREATE INDEX IX_Empl_DayItemTurnover_Date ON Empl_DayItemTurnover (dtmDate);
