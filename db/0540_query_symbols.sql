-- Comparisons the condition builder of the query lists offers, and which of
-- them each data type (1 text, 2 date, 3 number) allows; DefaultSym 1 marks
-- the comparison a newly chosen column starts with.
CREATE TABLE Query_SymbolDefine (
    ID INTEGER PRIMARY KEY,
    SymbolName TEXT NOT NULL,
    SymbolValue TEXT NOT NULL
);

CREATE TABLE Query_SymbolCor (
    DataTypeID INTEGER NOT NULL,
    SymbolID INTEGER NOT NULL REFERENCES Query_SymbolDefine (ID),
    DefaultSym INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (DataTypeID, SymbolID)
);

INSERT INTO Query_SymbolDefine (ID, SymbolName, SymbolValue) VALUES
    (1, '等于', '='),
    (2, '不等于', '<>'),
    (3, '大于', '>'),
    (4, '大于等于', '>='),
    (5, '小于', '<'),
    (6, '小于等于', '<='),
    (7, '包含', 'Like'),
    (8, '不包含', 'Not Like');

INSERT INTO Query_SymbolCor (DataTypeID, SymbolID, DefaultSym) VALUES
    (1, 1, 0), (1, 2, 0), (1, 3, 0), (1, 4, 0), (1, 5, 0), (1, 6, 0), (1, 7, 1), (1, 8, 0),
    (2, 1, 1), (2, 2, 0), (2, 3, 0), (2, 4, 0), (2, 5, 0), (2, 6, 0),
    (3, 1, 1), (3, 2, 0), (3, 3, 0), (3, 4, 0), (3, 5, 0), (3, 6, 0), (3, 7, 0), (3, 8, 0);
