-- Attendance kept by hand: work classes and attendance statuses; the
-- registrations themselves are CheckWorkLog.
CREATE TABLE IF NOT EXISTS CheckWorkClass (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intShowNO INTEGER,
    vhrName TEXT,
    dtmBegin TEXT,
    dtmEnd TEXT
);
CREATE TABLE IF NOT EXISTS CheckWorkStatus (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intShowNO INTEGER,
    vhrName TEXT,
    intInOut INTEGER,
    intProperty INTEGER,
    decCWMoney NUMERIC
);
