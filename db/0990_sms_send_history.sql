-- The texts sent from the SMS send dialog and the saved texts it offers.
CREATE TABLE IF NOT EXISTS SMS_SendHistory (
    nID INTEGER PRIMARY KEY AUTOINCREMENT,
    dSendTime TEXT,
    sContent TEXT,
    DestSet TEXT,
    nToCount INTEGER
);

CREATE TABLE IF NOT EXISTS SMS_ContentDraft (
    nID INTEGER PRIMARY KEY AUTOINCREMENT,
    sContent TEXT
);
