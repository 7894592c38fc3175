-- Members and the members chosen in the SMS member filter, as the member
-- phone list reads them.
CREATE TABLE Member_Info (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    vhrCode TEXT,
    vhrName TEXT,
    vhrShortCode TEXT,
    vhrSex TEXT,
    vhrBirthday TEXT,
    intIsCNBirth INTEGER,
    dtmBirthday TEXT,
    vhrCardID TEXT,
    vhrMobilePhone TEXT,
    vhrTel TEXT,
    vhrPostCode TEXT,
    vhrAddress TEXT,
    vhrIntroducer TEXT,
    txtRemark TEXT,
    vhrCreateMan TEXT,
    dtmCreateTime TEXT,
    vhrEditMan TEXT,
    dtmEditTime TEXT,
    vhrSketchImage TEXT,
    vhrMainImage TEXT,
    intIsDel INTEGER DEFAULT 0,
    intDataType INTEGER,
    decCreditLimitMoney NUMERIC,
    intMemberCreditAccountID INTEGER
);

CREATE TABLE Sel_Member (
    intMemberID INTEGER
);
