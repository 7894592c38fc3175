-- The columns of sale bills that the turnover statistics read:
-- dtmAccountTime is set when the bill is settled; intInStati not 0 counts
-- the bill in the statistics (new bills get 1); intBuyerType 3 is a member
-- (a card bill).
ALTER TABLE Sale_Bill ADD COLUMN dtmAccountTime TEXT;
ALTER TABLE Sale_Bill ADD COLUMN intInStati INTEGER DEFAULT 1;
ALTER TABLE Sale_Bill ADD COLUMN intBuyerType INTEGER;
