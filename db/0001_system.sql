-- Settings of the shop, one row a setting.
CREATE TABLE BasicData_SystemProfile (
    intID INTEGER PRIMARY KEY,
    vhrCategory TEXT NOT NULL DEFAULT '',
    vhrKey TEXT NOT NULL DEFAULT '',
    vhrValue TEXT,
    vhrValue1 TEXT,
    vhrExplanation TEXT,
    bitReadOnly INTEGER NOT NULL DEFAULT 0,
    bitIsSystem INTEGER NOT NULL DEFAULT 0
);

-- The shop's own information (one row once it is entered).
CREATE TABLE UseCompany (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    vhrCode TEXT,
    vhrName TEXT,
    vhrAddress TEXT,
    vhrLinkMan TEXT,
    vhrLinkTel TEXT,
    vhrFax TEXT,
    vhrEMail TEXT
);
