-- Item and employee synchronisation with the server: the chain-wide code of
-- the categories and jobs, and the scratch rows of the two comparisons.
ALTER TABLE BaseData ADD COLUMN vhrGlobalCode TEXT;

ALTER TABLE CltSvrCompare_Item ADD COLUMN intLocalID INTEGER NOT NULL DEFAULT 0;
ALTER TABLE CltSvrCompare_Item ADD COLUMN intGlobalID INTEGER NOT NULL DEFAULT 0;
ALTER TABLE CltSvrCompare_Item ADD COLUMN intGlobalID2 INTEGER NOT NULL DEFAULT 0;
ALTER TABLE CltSvrCompare_Item ADD COLUMN vhrGlobalCode TEXT;
ALTER TABLE CltSvrCompare_Item ADD COLUMN bitIsStop INTEGER NOT NULL DEFAULT 0;
ALTER TABLE CltSvrCompare_Item ADD COLUMN intHasCorr INTEGER NOT NULL DEFAULT 0;
ALTER TABLE CltSvrCompare_Item ADD COLUMN vhrCode TEXT;
ALTER TABLE CltSvrCompare_Item ADD COLUMN vhrName TEXT;
ALTER TABLE CltSvrCompare_Item ADD COLUMN intItemCate INTEGER;
ALTER TABLE CltSvrCompare_Item ADD COLUMN vhrCateName TEXT;
ALTER TABLE CltSvrCompare_Item ADD COLUMN uGUID TEXT;

ALTER TABLE CltSvrCompare_Employee ADD COLUMN intLocalID INTEGER NOT NULL DEFAULT 0;
ALTER TABLE CltSvrCompare_Employee ADD COLUMN intGlobalID INTEGER NOT NULL DEFAULT 0;
ALTER TABLE CltSvrCompare_Employee ADD COLUMN intGlobalID2 INTEGER NOT NULL DEFAULT 0;
ALTER TABLE CltSvrCompare_Employee ADD COLUMN vhrGlobalCode TEXT;
ALTER TABLE CltSvrCompare_Employee ADD COLUMN bitIsStop INTEGER NOT NULL DEFAULT 0;
ALTER TABLE CltSvrCompare_Employee ADD COLUMN vhrCode TEXT;
ALTER TABLE CltSvrCompare_Employee ADD COLUMN vhrName TEXT;
ALTER TABLE CltSvrCompare_Employee ADD COLUMN vhrJobName TEXT;
ALTER TABLE CltSvrCompare_Employee ADD COLUMN uGUID TEXT;
ALTER TABLE CltSvrCompare_Employee ADD COLUMN intHasCorr INTEGER NOT NULL DEFAULT 0;
