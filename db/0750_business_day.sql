-- The shop's daily figures: one row per day and item (1 to 35). The day is
-- kept as "YYYY-MM-DD 00:00:00"; values are rounded to cents when stored.
CREATE TABLE IF NOT EXISTS Business_Day (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    dtmDate TEXT NOT NULL,
    intItemID INTEGER NOT NULL,
    decValue NUMERIC NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX IF NOT EXISTS ix_Business_Day_DateItem ON Business_Day (dtmDate, intItemID);
