-- Database information. The row 'UpgradeDate' holds the date of the newest
-- upgrade-script statement applied to this database ("YYYY-MM-DD HH:MM:SS");
-- a new database already has every change made up to that date.
CREATE TABLE SysInfo (
    sName TEXT NOT NULL PRIMARY KEY,
    sValue TEXT
);

INSERT INTO SysInfo (sName, sValue) VALUES ('UpgradeDate', '2026-12-13 00:00:00');
