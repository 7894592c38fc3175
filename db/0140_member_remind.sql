-- Customer reminders: a one-off reminder on one day, or a periodic one that
-- starts on a day and recurs every intRemindDay days.
CREATE TABLE Member_Remind (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intMemberID INTEGER,
    intRemindType INTEGER,
    dtmOneOffTime TEXT,
    intRemindDay INTEGER,
    vhrRemindContent TEXT,
    dtmCreateTime TEXT
);
CREATE INDEX IX_Member_Remind_Member ON Member_Remind (intMemberID);
