-- Reports defined by table rows: the report with its SQL and grid styling,
-- one row per shown result column, one row per parameter placeholder.
CREATE TABLE IF NOT EXISTS Report_List (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    FiPurviewID INTEGER,
    FvName TEXT,
    FvTitle TEXT,
    FiCreator INTEGER,
    FiModifier INTEGER,
    FdCreateDate TEXT,
    FdModifyDate TEXT,
    FvDescribe TEXT,
    FtSQL TEXT,
    FiTRowHeight INTEGER,
    FiTitleColor INTEGER,
    FiGridColor INTEGER,
    FiRowHeight INTEGER,
    FbAutoFitWidth INTEGER,
    FbMultiTitle INTEGER,
    FvTFontName TEXT,
    FiTFontSize INTEGER,
    FiTFontColor INTEGER,
    FiTFontCharSet INTEGER,
    FvTFontStyle TEXT,
    FvRFontName TEXT,
    FiRFontSize INTEGER,
    FiRFontColor INTEGER,
    FiRFontCharSet INTEGER,
    FvRFontStyle TEXT
);
CREATE INDEX IF NOT EXISTS IX_Report_List_Purview ON Report_List (FiPurviewID);

CREATE TABLE IF NOT EXISTS Report_ColProp (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    FiReportID INTEGER,
    FiColIndex INTEGER,
    FbIsVisible INTEGER,
    FvFieldName TEXT,
    FiColWidth INTEGER,
    FiAlignment INTEGER,
    FiTitleAlignment INTEGER,
    FvFormat TEXT
);
CREATE INDEX IF NOT EXISTS IX_Report_ColProp_Report ON Report_ColProp (FiReportID, FiColIndex);

CREATE TABLE IF NOT EXISTS Report_InputParam (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    FiReportID INTEGER,
    FvName TEXT,
    FvParamName TEXT,
    FvDataType TEXT,
    FvValue TEXT,
    FtInitSQL TEXT
);
CREATE INDEX IF NOT EXISTS IX_Report_InputParam_Report ON Report_InputParam (FiReportID);
