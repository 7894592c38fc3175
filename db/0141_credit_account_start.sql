-- When an account's opening balance was set.
ALTER TABLE Member_Account ADD COLUMN dtmStartTime TEXT;
