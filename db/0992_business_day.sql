-- The shop's daily figures: one row per day and item (1 to 35). The day is
-- kept as "YYYY-MM-DD 00:00:00"; values are rounded to cents when stored.
ALTER TABLE Business_Day ADD COLUMN dtmDate TEXT;
ALTER TABLE Business_Day ADD COLUMN intItemID INTEGER;
ALTER TABLE Business_Day ADD COLUMN decValue NUMERIC NOT NULL DEFAULT 0;
CREATE UNIQUE INDEX IF NOT EXISTS ix_Business_Day_DateItem ON Business_Day (dtmDate, intItemID);
