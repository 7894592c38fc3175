-- A reminder message taken by one workstation for sending: written in its own
-- unit before the message goes out, so that the other workstation leaves the
-- number out; removed once the message is recorded in SMS_SendQueue, or when
-- its send failed.
CREATE TABLE IF NOT EXISTS SMS_SendClaim (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intCategory INTEGER NOT NULL,
    vhrSMSTel TEXT NOT NULL,
    vhrContent TEXT NOT NULL,
    dtmClaimTime TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS IX_SMS_SendClaim_Category_Time ON SMS_SendClaim (intCategory, dtmClaimTime);
