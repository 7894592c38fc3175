-- User-defined extra records of members and of the shop: categories, their
-- ordered fields, the records and one value row per record and filled field.

ALTER TABLE ExtraRecord_Category ADD COLUMN dtmCreateTime TEXT;
ALTER TABLE ExtraRecord_Category ADD COLUMN intFormWidth INTEGER DEFAULT 400;
ALTER TABLE ExtraRecord_Category ADD COLUMN intFormHeight INTEGER DEFAULT 300;
ALTER TABLE ExtraRecord_Category ADD COLUMN intColNumber INTEGER DEFAULT 2;
ALTER TABLE ExtraRecord_Category ADD COLUMN intIsGlobal INTEGER DEFAULT 0;
ALTER TABLE ExtraRecord_Category ADD COLUMN bitIsGlobal INTEGER DEFAULT 0;
ALTER TABLE ExtraRecord_Category ADD COLUMN intCanModify INTEGER DEFAULT 1;
CREATE INDEX IF NOT EXISTS IX_ExtraRecord_Category_Kind ON ExtraRecord_Category (intKind, vhrCode);

CREATE TABLE IF NOT EXISTS ExtraRecord_CateFields (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intCateID INTEGER NOT NULL,
    intIndex INTEGER NOT NULL DEFAULT 0,
    intDataType INTEGER NOT NULL DEFAULT 1,
    vhrName TEXT,
    vhrLabelName TEXT,
    vhrItems TEXT,
    intListWidth INTEGER DEFAULT 0,
    intImageWidth INTEGER DEFAULT 120,
    intImageHeight INTEGER DEFAULT 90,
    vhrUnit TEXT,
    bitListShow INTEGER DEFAULT 0,
    intKeyMax INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS IX_ExtraRecord_CateFields_Cate ON ExtraRecord_CateFields (intCateID, intIndex);

CREATE TABLE IF NOT EXISTS ExtraRecord_Records (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intOwnerID INTEGER NOT NULL DEFAULT 0,
    intCateID INTEGER NOT NULL,
    dtmCreateTime TEXT
);
-- The list pages one owner's records of one category in creation order.
CREATE INDEX IF NOT EXISTS IX_ExtraRecord_Records_Owner
    ON ExtraRecord_Records (intOwnerID, intCateID, dtmCreateTime, intID);

CREATE TABLE IF NOT EXISTS ExtraRecord_Values_varchar (
    intRecordID INTEGER NOT NULL,
    intFieldID INTEGER NOT NULL,
    vhrValue TEXT,
    PRIMARY KEY (intRecordID, intFieldID)
);

CREATE TABLE IF NOT EXISTS ExtraRecord_Values_Number (
    intRecordID INTEGER NOT NULL,
    intFieldID INTEGER NOT NULL,
    decValue NUMERIC,
    PRIMARY KEY (intRecordID, intFieldID)
);

CREATE TABLE IF NOT EXISTS ExtraRecord_Value_DateTime (
    intRecordID INTEGER NOT NULL,
    intFieldID INTEGER NOT NULL,
    dtmValue TEXT,
    PRIMARY KEY (intRecordID, intFieldID)
);

CREATE TABLE IF NOT EXISTS ExtraRecord_Value_Text (
    intRecordID INTEGER NOT NULL,
    intFieldID INTEGER NOT NULL,
    txtValue TEXT,
    PRIMARY KEY (intRecordID, intFieldID)
);
