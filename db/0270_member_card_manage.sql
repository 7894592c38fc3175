-- The log of a card's status changes: one row per loss, activation,
-- exchange or return. intDateType 1 exchange, 2 loss, 3 return, 4 activate;
-- vhrMemberCardNO the card's number at the time (an exchange's old number),
-- vhrNewCardNO the new number of an exchange.
CREATE TABLE IF NOT EXISTS Member_CardManage (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intMemberCardID INTEGER,
    vhrMemberCardNO TEXT,
    vhrNewCardNO TEXT,
    intDateType INTEGER,
    vhrReason TEXT,
    vhrOPMan TEXT,
    dtmOPDateTime TEXT
);
CREATE INDEX IF NOT EXISTS IX_Member_CardManage_CardNO ON Member_CardManage (vhrMemberCardNO);
CREATE INDEX IF NOT EXISTS IX_Member_CardManage_Card ON Member_CardManage (intMemberCardID);
