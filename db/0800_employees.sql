-- Employee records: the columns the employee data module reads beside the
-- code, name, job and delete flag the pick lists use.
ALTER TABLE Employee ADD COLUMN vhrSex TEXT;
ALTER TABLE Employee ADD COLUMN dtmBirthday TEXT;
ALTER TABLE Employee ADD COLUMN vhrCardNO TEXT;
ALTER TABLE Employee ADD COLUMN dtmWork TEXT;
ALTER TABLE Employee ADD COLUMN intDeptID INTEGER;
ALTER TABLE Employee ADD COLUMN vhrAddress TEXT;
ALTER TABLE Employee ADD COLUMN vhrPostNO TEXT;
ALTER TABLE Employee ADD COLUMN vhrMobile TEXT;
ALTER TABLE Employee ADD COLUMN vhrLinkTel TEXT;
ALTER TABLE Employee ADD COLUMN vhrEMail TEXT;
ALTER TABLE Employee ADD COLUMN vhrQQ TEXT;
ALTER TABLE Employee ADD COLUMN vhrDiploma TEXT;
ALTER TABLE Employee ADD COLUMN vrhNativePlace TEXT;
ALTER TABLE Employee ADD COLUMN decBasePay NUMERIC;
ALTER TABLE Employee ADD COLUMN vhrEmpCardCode TEXT;
-- 0 on trial, 1 regular, 2 left.
ALTER TABLE Employee ADD COLUMN intStatus INTEGER DEFAULT 0;
CREATE INDEX IX_Employee_Code ON Employee (vhrCode);
CREATE INDEX IX_Employee_CardCode ON Employee (vhrEmpCardCode);

-- Wage items: keys Item1..Item30, intIsAdd 1 addition, -1 penalty.
ALTER TABLE WageItem ADD COLUMN vhrCode TEXT;
ALTER TABLE WageItem ADD COLUMN vhrName TEXT;
ALTER TABLE WageItem ADD COLUMN vhrKey TEXT;
ALTER TABLE WageItem ADD COLUMN intIsAdd INTEGER DEFAULT 1;
ALTER TABLE WageItem ADD COLUMN intShowNO INTEGER;
ALTER TABLE WageItem ADD COLUMN bitIsStop INTEGER DEFAULT 0;
CREATE INDEX IX_WageItem_Name ON WageItem (vhrName);
