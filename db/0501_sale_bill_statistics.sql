-- The turnover statistics read dtmAccountTime (set when the bill is
-- settled), intInStati (not 0 counts the bill; new bills get 1) and
-- intBuyerType (3 is a member, a card bill); the sale bill's own schema
-- adds them. The statistics look bills up by their settling time.
CREATE INDEX IF NOT EXISTS IX_Sale_Bill_AccountTime ON Sale_Bill (dtmAccountTime);
