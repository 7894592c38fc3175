-- The business day a top-up bill or a withdrawal record counts in, when it
-- differs from the day it was written (empty: the day it was written).
ALTER TABLE SaveMoneyBill ADD COLUMN dtmBillDate TEXT;
ALTER TABLE Card_WithdrawalRecords ADD COLUMN dtmBillDate TEXT;
