-- The enrolled fingers of an employee: intEnrollNO is the finger (2 right
-- index, 5 right little, 7 left index), intEnrollID its template.
ALTER TABLE EmployeeEnroll ADD COLUMN intEmployeeID INTEGER;
ALTER TABLE EmployeeEnroll ADD COLUMN intEnrollID INTEGER;
ALTER TABLE EmployeeEnroll ADD COLUMN intEnrollNO INTEGER;
CREATE INDEX IX_EmployeeEnroll_Employee ON EmployeeEnroll (intEmployeeID);

-- Wage periods: one row per wage month, created in calendar order; exactly
-- one is current (intIsThis 1), those before it are posted (intIsPost 1).
ALTER TABLE AccountMonth ADD COLUMN intAccountYear INTEGER;
ALTER TABLE AccountMonth ADD COLUMN intAccountPeriod INTEGER;
ALTER TABLE AccountMonth ADD COLUMN dtmBeginDate TEXT;
ALTER TABLE AccountMonth ADD COLUMN intIsPost INTEGER DEFAULT 0;
ALTER TABLE AccountMonth ADD COLUMN intIsThis INTEGER DEFAULT 0;
CREATE INDEX IX_AccountMonth_Period ON AccountMonth (intAccountYear, intAccountPeriod);
