-- The account ledger keeps, on each account row, the sums that its balances
-- are made of, so that a booking reads them instead of every movement of the
-- account's history. The database keeps them itself, in the same
-- transaction as the rows they sum:
--   decDetailMoney, decDetailTime, intDetailTime: the sum of intProperty x
--     the movement's amount (decAccountMoney, decAccountTime, intAccountTime)
--     over the account's movements; a balance is the opening value plus it;
--   decOpenMoney, decOpenTime, intOpenTime: the amounts of the account's
--     matches that no deposit supplies (open matches, and what withdrawals
--     took from the opening balance).
-- Amounts carry four decimals; each step rounds back to them, so the sums
-- stay exact. The full recalculation of the ledger rebuilds them from the
-- rows.
ALTER TABLE Member_Account ADD COLUMN decDetailMoney NUMERIC NOT NULL DEFAULT 0;
ALTER TABLE Member_Account ADD COLUMN decDetailTime NUMERIC NOT NULL DEFAULT 0;
ALTER TABLE Member_Account ADD COLUMN intDetailTime INTEGER NOT NULL DEFAULT 0;
ALTER TABLE Member_Account ADD COLUMN decOpenMoney NUMERIC NOT NULL DEFAULT 0;
ALTER TABLE Member_Account ADD COLUMN decOpenTime NUMERIC NOT NULL DEFAULT 0;
ALTER TABLE Member_Account ADD COLUMN intOpenTime INTEGER NOT NULL DEFAULT 0;

UPDATE Member_Account SET
    decDetailMoney = coalesce((SELECT round(sum(coalesce(d.intProperty, 0) * coalesce(d.decAccountMoney, 0)), 4)
                               FROM Member_AccountDetail d WHERE d.intAccountID = Member_Account.intID), 0),
    decDetailTime = coalesce((SELECT round(sum(coalesce(d.intProperty, 0) * coalesce(d.decAccountTime, 0)), 4)
                              FROM Member_AccountDetail d WHERE d.intAccountID = Member_Account.intID), 0),
    intDetailTime = coalesce((SELECT sum(coalesce(d.intProperty, 0) * coalesce(d.intAccountTime, 0))
                              FROM Member_AccountDetail d WHERE d.intAccountID = Member_Account.intID), 0),
    decOpenMoney = coalesce((SELECT round(sum(coalesce(m.decMoney, 0)), 4) FROM member_accountpaymoneydetails m
                             INNER JOIN Member_AccountDetail d ON d.intID = m.intADID
                             WHERE d.intAccountID = Member_Account.intID
                             AND (m.intPayADID IS NULL OR m.intPayADID = 0)), 0),
    decOpenTime = coalesce((SELECT round(sum(coalesce(m.decTime, 0)), 4) FROM member_accountpaymoneydetails m
                            INNER JOIN Member_AccountDetail d ON d.intID = m.intADID
                            WHERE d.intAccountID = Member_Account.intID
                            AND (m.intPayADID IS NULL OR m.intPayADID = 0)), 0),
    intOpenTime = coalesce((SELECT sum(coalesce(m.intTime, 0)) FROM member_accountpaymoneydetails m
                            INNER JOIN Member_AccountDetail d ON d.intID = m.intADID
                            WHERE d.intAccountID = Member_Account.intID
                            AND (m.intPayADID IS NULL OR m.intPayADID = 0)), 0);

CREATE TRIGGER TR_Member_AccountDetail_Sums_Insert AFTER INSERT ON Member_AccountDetail
BEGIN
    UPDATE Member_Account SET
        decDetailMoney = round(decDetailMoney + coalesce(new.intProperty, 0) * coalesce(new.decAccountMoney, 0), 4),
        decDetailTime = round(decDetailTime + coalesce(new.intProperty, 0) * coalesce(new.decAccountTime, 0), 4),
        intDetailTime = intDetailTime + coalesce(new.intProperty, 0) * coalesce(new.intAccountTime, 0)
    WHERE intID = new.intAccountID;
END;

CREATE TRIGGER TR_Member_AccountDetail_Sums_Update
AFTER UPDATE OF intAccountID, intProperty, decAccountMoney, decAccountTime, intAccountTime ON Member_AccountDetail
BEGIN
    UPDATE Member_Account SET
        decDetailMoney = round(decDetailMoney - coalesce(old.intProperty, 0) * coalesce(old.decAccountMoney, 0), 4),
        decDetailTime = round(decDetailTime - coalesce(old.intProperty, 0) * coalesce(old.decAccountTime, 0), 4),
        intDetailTime = intDetailTime - coalesce(old.intProperty, 0) * coalesce(old.intAccountTime, 0)
    WHERE intID = old.intAccountID;
    UPDATE Member_Account SET
        decDetailMoney = round(decDetailMoney + coalesce(new.intProperty, 0) * coalesce(new.decAccountMoney, 0), 4),
        decDetailTime = round(decDetailTime + coalesce(new.intProperty, 0) * coalesce(new.decAccountTime, 0), 4),
        intDetailTime = intDetailTime + coalesce(new.intProperty, 0) * coalesce(new.intAccountTime, 0)
    WHERE intID = new.intAccountID;
END;

CREATE TRIGGER TR_Member_AccountDetail_Sums_Delete AFTER DELETE ON Member_AccountDetail
BEGIN
    UPDATE Member_Account SET
        decDetailMoney = round(decDetailMoney - coalesce(old.intProperty, 0) * coalesce(old.decAccountMoney, 0), 4),
        decDetailTime = round(decDetailTime - coalesce(old.intProperty, 0) * coalesce(old.decAccountTime, 0), 4),
        intDetailTime = intDetailTime - coalesce(old.intProperty, 0) * coalesce(old.intAccountTime, 0)
    WHERE intID = old.intAccountID;
END;

CREATE TRIGGER TR_member_accountpaymoneydetails_Open_Insert AFTER INSERT ON member_accountpaymoneydetails
WHEN new.intPayADID IS NULL OR new.intPayADID = 0
BEGIN
    UPDATE Member_Account SET
        decOpenMoney = round(decOpenMoney + coalesce(new.decMoney, 0), 4),
        decOpenTime = round(decOpenTime + coalesce(new.decTime, 0), 4),
        intOpenTime = intOpenTime + coalesce(new.intTime, 0)
    WHERE intID = (SELECT intAccountID FROM Member_AccountDetail WHERE intID = new.intADID);
END;

CREATE TRIGGER TR_member_accountpaymoneydetails_Open_Update
AFTER UPDATE OF intADID, intPayADID, decMoney, decTime, intTime ON member_accountpaymoneydetails
BEGIN
    UPDATE Member_Account SET
        decOpenMoney = round(decOpenMoney - coalesce(old.decMoney, 0), 4),
        decOpenTime = round(decOpenTime - coalesce(old.decTime, 0), 4),
        intOpenTime = intOpenTime - coalesce(old.intTime, 0)
    WHERE (old.intPayADID IS NULL OR old.intPayADID = 0)
        AND intID = (SELECT intAccountID FROM Member_AccountDetail WHERE intID = old.intADID);
    UPDATE Member_Account SET
        decOpenMoney = round(decOpenMoney + coalesce(new.decMoney, 0), 4),
        decOpenTime = round(decOpenTime + coalesce(new.decTime, 0), 4),
        intOpenTime = intOpenTime + coalesce(new.intTime, 0)
    WHERE (new.intPayADID IS NULL OR new.intPayADID = 0)
        AND intID = (SELECT intAccountID FROM Member_AccountDetail WHERE intID = new.intADID);
END;

CREATE TRIGGER TR_member_accountpaymoneydetails_Open_Delete AFTER DELETE ON member_accountpaymoneydetails
WHEN old.intPayADID IS NULL OR old.intPayADID = 0
BEGIN
    UPDATE Member_Account SET
        decOpenMoney = round(decOpenMoney - coalesce(old.decMoney, 0), 4),
        decOpenTime = round(decOpenTime - coalesce(old.decTime, 0), 4),
        intOpenTime = intOpenTime - coalesce(old.intTime, 0)
    WHERE intID = (SELECT intAccountID FROM Member_AccountDetail WHERE intID = old.intADID);
END;

-- Deposits that still hold something, per unit: the bookings look them up
-- without reading the rest of the history.
CREATE INDEX IX_Member_AccountDetail_OpenMoney ON Member_AccountDetail (intAccountID, intDataType)
    WHERE intDataType = 1 AND decSurplus > 0;
CREATE INDEX IX_Member_AccountDetail_OpenTime ON Member_AccountDetail (intAccountID, intDataType)
    WHERE intDataType = 1 AND decTimeSurplus > 0;
CREATE INDEX IX_Member_AccountDetail_OpenWholeTime ON Member_AccountDetail (intAccountID, intDataType)
    WHERE intDataType = 1 AND intTimeSurplus > 0;
