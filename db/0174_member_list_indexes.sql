-- The member list reads the live members in code order, a page at a time:
-- the index holds only live members, so the rows before a page are skipped
-- in the index alone. The head counts count the live members by sex.
CREATE INDEX IF NOT EXISTS IX_Member_Info_LiveCode ON Member_Info (vhrCode) WHERE coalesce(intIsDel, 0) = 0;
CREATE INDEX IF NOT EXISTS IX_Member_Info_DelSex ON Member_Info (intIsDel, vhrSex);
