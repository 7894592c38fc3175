-- Card numbers are unique among live cards: every program checks the number
-- inside the unit that saves it, and this index is the table's own check
-- behind it. A card is live until it is returned ('退卡'): a lost or stopped
-- card keeps its number.
--
-- A number is printed on its card, so twins stored before are not renamed:
-- while the table holds twins the index is left out and the twins are named
-- in the log, and the checks inside the units keep every new number unique.
-- @unless-twins
CREATE UNIQUE INDEX IF NOT EXISTS UX_Member_CardInfo_LiveCardNO ON Member_CardInfo (vhrCardNO)
WHERE vhrCardNO <> '' AND coalesce(vhrStatusReason, '') <> '退卡';

ANALYZE Member_CardInfo;
