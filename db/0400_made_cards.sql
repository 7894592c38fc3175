-- Card numbers this shop has written on member cards: one row per made card,
-- so that no number is made twice.
CREATE TABLE IF NOT EXISTS Card_MakeCardRecords (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    vhrCardNo TEXT NOT NULL,
    vhrCardSign TEXT,
    dtmCreateTime TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS UX_Card_MakeCardRecords_CardNo ON Card_MakeCardRecords (vhrCardNo);
CREATE INDEX IF NOT EXISTS IX_Card_MakeCardRecords_CardSign ON Card_MakeCardRecords (vhrCardSign);
