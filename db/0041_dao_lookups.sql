-- Tables behind the shared pick lists and next codes of the data-access
-- object. Owners of these tables add their further columns in later files.

-- The base-data dictionary: roots 1 departments, 2 jobs, 3 service
-- categories, 4 product categories, 100 statistics categories.
CREATE TABLE BaseData (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intParentID INTEGER NOT NULL DEFAULT 0,
    intType INTEGER,
    vhrCode TEXT,
    vhrName TEXT,
    vhrShortCode TEXT,
    intShowNO INTEGER,
    bitIsStoped INTEGER NOT NULL DEFAULT 0,
    uGUID TEXT
);
CREATE INDEX IX_BaseData_Parent ON BaseData (intParentID, vhrCode);

-- Service and product items (columns read by the pick lists so far).
CREATE TABLE ProductItem (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    vhrCode TEXT,
    vhrName TEXT,
    intDataType INTEGER,
    intProItemType INTEGER,
    bitIsStop INTEGER NOT NULL DEFAULT 0,
    intNotSell INTEGER
);

-- Employees (columns read by the pick lists so far).
CREATE TABLE Employee (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    vhrCode TEXT,
    vhrName TEXT,
    intJobID INTEGER,
    bitIsDel INTEGER NOT NULL DEFAULT 0
);

-- Item operation kinds and their operations.
CREATE TABLE Item_OperateKind (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    vhrCode TEXT,
    vhrName TEXT
);

CREATE TABLE Item_OperateDetails (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intOperateKindID INTEGER,
    vhrCode TEXT,
    decRate NUMERIC
);

-- Categories of user-defined extra records, per owner kind.
CREATE TABLE ExtraRecord_Category (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intKind INTEGER,
    vhrCode TEXT,
    vhrName TEXT
);
