-- The enrolled fingers of an operator: intEnrollNO is the finger (2 right
-- index, 5 right little, 7 left index), intEnrollID its template in
-- EnrollData (kind 1).
CREATE TABLE IF NOT EXISTS UserEnroll (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intUserID INTEGER,
    intEnrollID INTEGER,
    intEnrollNO INTEGER
);
CREATE INDEX IF NOT EXISTS IX_UserEnroll_User ON UserEnroll (intUserID);
