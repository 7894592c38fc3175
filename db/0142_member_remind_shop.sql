-- The shop a customer reminder was written in.
ALTER TABLE Member_Remind ADD COLUMN intShopID INTEGER;
