-- Attendance by shifts: the shifts, their calendar, the employees' default
-- shifts and day roster, the punches and the day verdicts of the monthly
-- sheet. Dates are stored as the day at 00:00:00.

-- Shifts. vhrCode is a two-digit number; vhrStartTime and vhrEndTime are
-- "HH:mm" (an end not later than the start runs past midnight).
CREATE TABLE Attendance_ClassCategory (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    vhrCode TEXT,
    vhrName TEXT,
    vhrStartTime TEXT,
    vhrEndTime TEXT,
    bitDefaultClass INTEGER NOT NULL DEFAULT 0,
    bitRestSaturday INTEGER NOT NULL DEFAULT 0,
    bitRestSunday INTEGER NOT NULL DEFAULT 0
);

-- The shift calendar: on that date the shift works (bitWork 1) or rests.
CREATE TABLE Attendance_WorkDays (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intClassCategoryID INTEGER,
    dtmDate TEXT,
    bitWork INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IX_Attendance_WorkDays_Date ON Attendance_WorkDays (dtmDate, intClassCategoryID);

-- The shifts an employee works by default.
CREATE TABLE Attendance_EmployeeDefaultClass (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intEmployeeID INTEGER,
    intClassCategoryID INTEGER
);
CREATE INDEX IX_Attendance_EmployeeDefaultClass_Employee ON Attendance_EmployeeDefaultClass (intEmployeeID);

-- The day roster: an employee's shifts on one date, before any default.
CREATE TABLE Attendance_EmployeeClassDay (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intEmployeeID INTEGER,
    intClassCategoryID INTEGER,
    dtmDate TEXT,
    bitWork INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IX_Attendance_EmployeeClassDay_Employee ON Attendance_EmployeeClassDay (intEmployeeID, dtmDate);
CREATE INDEX IX_Attendance_EmployeeClassDay_Date ON Attendance_EmployeeClassDay (dtmDate);

-- Punches: intType 1 clock-in, 2 clock-out; dtmDate the attendance date
-- (the day a shift past midnight starts); vhrRefTime the shift's start or
-- end "HH:mm"; intRangeMinute the minutes of the punching window on that
-- side; intResult 1 normal, 2 late, 3 early leave.
CREATE TABLE Attendance_EmployeeRecords (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    dtmDate TEXT,
    intClassCategoryID INTEGER,
    intEmployeeID INTEGER,
    intType INTEGER,
    dtmTime TEXT,
    vhrRefTime TEXT,
    intRangeMinute INTEGER,
    intResult INTEGER,
    bitTrial INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IX_Attendance_EmployeeRecords_Employee ON Attendance_EmployeeRecords (intEmployeeID, dtmDate, intClassCategoryID);
CREATE INDEX IX_Attendance_EmployeeRecords_Date ON Attendance_EmployeeRecords (dtmDate);

-- Day verdicts of the monthly sheet (intNature 1 normal, 2 late, 3 early
-- leave, 4 absent, 5 personal leave, 6 sick leave) with a deduction.
CREATE TABLE Attendance_EmployeeClassNature (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intEmployeeID INTEGER,
    dtmDate TEXT,
    intClassCategoryID INTEGER,
    intNature INTEGER,
    decDecMoney NUMERIC,
    vhrNote TEXT
);
CREATE INDEX IX_Attendance_EmployeeClassNature_Employee ON Attendance_EmployeeClassNature (intEmployeeID, dtmDate);
CREATE INDEX IX_Attendance_EmployeeClassNature_Date ON Attendance_EmployeeClassNature (dtmDate);
