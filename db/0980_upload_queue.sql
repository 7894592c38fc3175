-- Changed records waiting to go to the maker's server, one row per record:
-- the upload registry name (lower case), the record's GUID when the caller
-- gave one, its local key, the action (1 insert or update, 2 delete),
-- whether a successful insert stores the returned global key, the status
-- (0 pending, 1 done), the number of failed attempts and the last cause.
CREATE TABLE sys_UploadRecordsQueue (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    vhrTable TEXT,
    vhrGUID TEXT,
    intKeyID INTEGER,
    intAction INTEGER,
    bitUpdateLocalGlobalCorr INTEGER NOT NULL DEFAULT 0,
    intStatus INTEGER DEFAULT 0,
    intOrder INTEGER NOT NULL DEFAULT 0,
    vhrFailCause TEXT
);
CREATE INDEX IX_sys_UploadRecordsQueue_Key ON sys_UploadRecordsQueue (vhrTable, intKeyID, intStatus);

-- Rows waiting for the manual upload: bitIsUpLoad 0 until uploaded.
ALTER TABLE UpLoadData ADD COLUMN bitIsUpLoad INTEGER NOT NULL DEFAULT 0;
