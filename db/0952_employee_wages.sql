-- The monthly wage sheet: one row per employee and wage period with his
-- pay, commissions, attendance amount, the amounts of the wage items (one
-- column per item key Item1..Item30) and the row total.
ALTER TABLE Employee_Wage ADD COLUMN intAccountYear INTEGER;
ALTER TABLE Employee_Wage ADD COLUMN intAccountPeriod INTEGER;
ALTER TABLE Employee_Wage ADD COLUMN intDeptID INTEGER;
ALTER TABLE Employee_Wage ADD COLUMN intJobID INTEGER;
ALTER TABLE Employee_Wage ADD COLUMN intEmployeeID INTEGER;
ALTER TABLE Employee_Wage ADD COLUMN vhrEmployeeCode TEXT;
ALTER TABLE Employee_Wage ADD COLUMN vhrEmployeeName TEXT;
ALTER TABLE Employee_Wage ADD COLUMN decBasePay NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN decMemberCardGain NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN decItemGain NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN decItemGain_P NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN decTurnoverGain NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN decTurnoverGain_A NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN decTurnoverGain_Guest NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN decCWMoney NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN Item1 NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN Item2 NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN Item3 NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN Item4 NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN Item5 NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN Item6 NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN Item7 NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN Item8 NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN Item9 NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN Item10 NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN Item11 NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN Item12 NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN Item13 NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN Item14 NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN Item15 NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN Item16 NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN Item17 NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN Item18 NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN Item19 NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN Item20 NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN Item21 NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN Item22 NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN Item23 NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN Item24 NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN Item25 NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN Item26 NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN Item27 NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN Item28 NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN Item29 NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN Item30 NUMERIC;
ALTER TABLE Employee_Wage ADD COLUMN decTotal NUMERIC;
CREATE UNIQUE INDEX UX_Employee_Wage_Period ON Employee_Wage (intAccountYear, intAccountPeriod, intEmployeeID);

-- Hand-made attendance registrations; once audited their signed amount
-- counts in the wage sheet of the period the registration time falls in.
ALTER TABLE CheckWorkLog ADD COLUMN intWorkClassID INTEGER;
ALTER TABLE CheckWorkLog ADD COLUMN vhrWorkClass TEXT;
ALTER TABLE CheckWorkLog ADD COLUMN dtmBeginTime TEXT;
ALTER TABLE CheckWorkLog ADD COLUMN dtmEndTime TEXT;
ALTER TABLE CheckWorkLog ADD COLUMN intEmployeeID INTEGER;
ALTER TABLE CheckWorkLog ADD COLUMN vhrEmployeeCode TEXT;
ALTER TABLE CheckWorkLog ADD COLUMN vhrEmployeeName TEXT;
ALTER TABLE CheckWorkLog ADD COLUMN intStatusID INTEGER;
ALTER TABLE CheckWorkLog ADD COLUMN vhrStatus TEXT;
ALTER TABLE CheckWorkLog ADD COLUMN intProperty INTEGER;
ALTER TABLE CheckWorkLog ADD COLUMN decCWMoney NUMERIC;
ALTER TABLE CheckWorkLog ADD COLUMN intInOut INTEGER;
ALTER TABLE CheckWorkLog ADD COLUMN vhrEditReason TEXT;
ALTER TABLE CheckWorkLog ADD COLUMN vhrEditMan TEXT;
ALTER TABLE CheckWorkLog ADD COLUMN dtmFactTime TEXT;
ALTER TABLE CheckWorkLog ADD COLUMN intCheckType INTEGER;
ALTER TABLE CheckWorkLog ADD COLUMN intAuditing INTEGER DEFAULT 0;
CREATE INDEX IX_CheckWorkLog_Employee ON CheckWorkLog (intEmployeeID, dtmFactTime);

-- The registrations as the wage side reads them, under their shown names.
CREATE VIEW V_CheckWorkLog AS
SELECT intID, intWorkClassID, vhrWorkClass AS 班次, dtmBeginTime, dtmEndTime, intEmployeeID,
       vhrEmployeeCode AS 员工编码, vhrEmployeeName AS 员工姓名, intStatusID, vhrStatus AS 考勤评定,
       intProperty, decCWMoney AS 考勤金额, intInOut, vhrEditReason AS 评定说明, vhrEditMan AS 评定人,
       dtmFactTime AS 登记时间, intCheckType, intAuditing
FROM CheckWorkLog;

-- One amount per wage item and job, and per wage item and employee.
CREATE UNIQUE INDEX UX_WageItemJobSetting ON WageItemJobSetting (intItemID, intJobID);
CREATE UNIQUE INDEX UX_WageItemEmployeeSetting ON WageItemEmployeeSetting (intItemID, intEmployeeID);
