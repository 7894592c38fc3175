-- The member account ledger: accounts, their movements and the matches of
-- taking movements against the deposits that supplied them.

-- One account (stored value, member credit, points, package accounts).
CREATE TABLE Member_Account (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intType INTEGER,
    intMemberCardID INTEGER,
    intMemberID INTEGER,
    vhrMemberCardNO TEXT,
    decStartMoney NUMERIC,
    intStartTime INTEGER,
    decStartTime NUMERIC,
    decStartFundMoney NUMERIC,
    decMoneySurplus NUMERIC,
    intTimeSurplus INTEGER,
    decTimeSurplus NUMERIC,
    decFundSurplus NUMERIC
);
CREATE INDEX IX_Member_Account_Card ON Member_Account (intMemberCardID);
CREATE INDEX IX_Member_Account_Member ON Member_Account (intMemberID);

-- One movement of an account.
CREATE TABLE Member_AccountDetail (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intAccountID INTEGER,
    intDataType INTEGER,
    vhrOPType TEXT,
    vhrOPKey TEXT,
    intProperty INTEGER,
    decAccountMoney NUMERIC,
    intAccountTime INTEGER,
    decAccountTime NUMERIC,
    decFundMoney NUMERIC,
    decSurplus NUMERIC,
    intTimeSurplus INTEGER,
    decTimeSurplus NUMERIC,
    dtmOPDateTime TEXT,
    vhrOPMan TEXT,
    intRefID INTEGER
);
CREATE INDEX IX_Member_AccountDetail_Account ON Member_AccountDetail (intAccountID, intDataType);
-- A movement is reversed at most once.
CREATE UNIQUE INDEX UX_Member_AccountDetail_Ref ON Member_AccountDetail (intRefID);

-- One match of a taking movement against a deposit; no deposit makes it an
-- open match.
CREATE TABLE member_accountpaymoneydetails (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intADID INTEGER,
    intPayADID INTEGER,
    decMoney NUMERIC,
    intTime INTEGER,
    decTime NUMERIC,
    decFundMoney NUMERIC
);
CREATE INDEX IX_member_accountpaymoneydetails_AD ON member_accountpaymoneydetails (intADID);
CREATE INDEX IX_member_accountpaymoneydetails_PayAD ON member_accountpaymoneydetails (intPayADID);

-- Member cards and card types: only the columns the ledger reads so far (the
-- minimum balance of a package stored-value account comes from its card's
-- type). The card subsystem adds the rest.
CREATE TABLE Member_CardType (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    vhrCode TEXT,
    vhrName TEXT,
    decAccountMinimumMoney NUMERIC
);

CREATE TABLE Member_CardInfo (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intCardTypeID INTEGER
);

-- Top-up schemes of a card type (read for their next code).
CREATE TABLE CardType_FundMode (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intCardTypeID INTEGER,
    vhrCode TEXT,
    vhrName TEXT
);
