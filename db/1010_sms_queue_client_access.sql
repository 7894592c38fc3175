-- The reminder messages sent by SMS, one row per message; a message counts
-- as done for its day once it is here.
CREATE TABLE IF NOT EXISTS SMS_SendQueue (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intCategory INTEGER,
    vhrSMSTel TEXT,
    vhrContent TEXT,
    dtmSendTime TEXT
);
CREATE INDEX IF NOT EXISTS IX_SMS_SendQueue_Category_Time ON SMS_SendQueue (intCategory, dtmSendTime);

-- The time stamp of the newest message received from the client-access
-- service (one row).
CREATE TABLE IF NOT EXISTS ClientAccess (
    ToClientMsgTimeStamp TEXT
);
