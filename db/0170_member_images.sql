-- Pictures of members: the upload queue of the image-server client and the
-- dated photo log of a customer. Rows hold file names only; the files live in
-- the local image folder.
CREATE TABLE Img_UploadQueue (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    vhrImage TEXT,
    vhrPath TEXT,
    intFailCount INTEGER
);

CREATE TABLE Member_Log (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intMemberID INTEGER,
    dtmRegDate TEXT,
    vhrImageRemark TEXT,
    vhrSketchImage TEXT,
    vhrMainImage TEXT,
    intHasImage INTEGER,
    vhrCreateMan TEXT,
    dtmCreateTime TEXT,
    vhrEditMan TEXT,
    dtmEditTime TEXT
);
CREATE INDEX IX_Member_Log_Member ON Member_Log (intMemberID);
