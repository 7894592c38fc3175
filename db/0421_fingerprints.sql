-- Fingerprint templates of system users (intType 1), employees (2) and
-- members (3), one row per enrolled finger. intEnrollID is the key the rest
-- of the program uses; a new row takes its own intID. intIdentityID is 0
-- while the person is not saved yet. intCheckWord is the XOR of the
-- template's 32-bit little-endian words.
CREATE TABLE EnrollData (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intEnrollID INTEGER,
    intType INTEGER,
    intEnrollType INTEGER DEFAULT 0,
    intIdentityID INTEGER DEFAULT 0,
    datEnroll BLOB,
    intCheckWord INTEGER,
    datEnrollImage BLOB,
    intAccessCount INTEGER DEFAULT 0
);
CREATE INDEX IX_EnrollData_EnrollID ON EnrollData (intEnrollID);
CREATE INDEX IX_EnrollData_Identity ON EnrollData (intType, intIdentityID);

-- The enrolled fingers of a member: intEnrollNO is the finger (2 right index,
-- 5 right little, 7 left index), intEnrollID its template in EnrollData.
CREATE TABLE MemberEnroll (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intMemberID INTEGER,
    intEnrollID INTEGER,
    intEnrollNO INTEGER
);
CREATE INDEX IX_MemberEnroll_Member ON MemberEnroll (intMemberID);
