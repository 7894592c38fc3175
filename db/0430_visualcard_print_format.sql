-- Lines printed on a visual card after a sale, in order of intIndex, intID.
-- intCategory 1 is the sale receipt. A line shows the value of the receipt
-- field vhrFieldName under the caption vhrDisplayLabel, or the fixed text
-- vhrValue when it names no field. The visual-card module writes the
-- default lines at the first start with a printer.
CREATE TABLE VisualCard_PrintFmt (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    intCategory INTEGER,
    vhrFieldName TEXT,
    vhrDisplayLabel TEXT,
    vhrValue TEXT,
    intIndex INTEGER
);
CREATE INDEX IX_VisualCard_PrintFmt_Category ON VisualCard_PrintFmt (intCategory, intIndex);
