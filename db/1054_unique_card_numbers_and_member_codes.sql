-- Card numbers and member codes are unique among live rows: every program
-- checks the number or code inside the unit that saves it, and these
-- indexes are the tables' own check behind it.
--
-- A card is live until it is returned ('退卡'): a lost or stopped card keeps
-- its number. A member is live until deleted. A number is printed on its
-- card and a code is known to its member, so twins stored before are not
-- renamed: while a table holds twins its index is left out and the twins are
-- named in the log, and the checks inside the units keep every new number
-- and code unique.
-- @unless-twins
CREATE UNIQUE INDEX IF NOT EXISTS UX_Member_CardInfo_LiveCardNO ON Member_CardInfo (vhrCardNO)
WHERE vhrCardNO <> '' AND coalesce(vhrStatusReason, '') <> '退卡';

-- @unless-twins
CREATE UNIQUE INDEX IF NOT EXISTS UX_Member_Info_LiveCode ON Member_Info (vhrCode)
WHERE vhrCode <> '' AND coalesce(intIsDel, 0) = 0;

ANALYZE Member_CardInfo;
ANALYZE Member_Info;
