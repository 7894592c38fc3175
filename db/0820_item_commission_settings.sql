-- Columns of the item commission rows that carry no meaning but are
-- written for new rows (0, and an empty text for a job or "a" for an
-- employee).
ALTER TABLE GainItemJob ADD COLUMN vhrItemName TEXT;
ALTER TABLE GainItemJob ADD COLUMN intItemType INTEGER DEFAULT 0;
ALTER TABLE GainItem ADD COLUMN vhrItemName TEXT;
ALTER TABLE GainItem ADD COLUMN intItemType INTEGER DEFAULT 0;
