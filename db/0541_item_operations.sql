-- Names and before-cost flags of the operations of a kind; the operation
-- steps of a service item.
ALTER TABLE Item_OperateDetails ADD COLUMN vhrName TEXT;
ALTER TABLE Item_OperateDetails ADD COLUMN bitBeforeCostGain INTEGER DEFAULT 0;
ALTER TABLE SvrItemOperate ADD COLUMN intItemID INTEGER;
ALTER TABLE SvrItemOperate ADD COLUMN vhrCode TEXT;
ALTER TABLE SvrItemOperate ADD COLUMN vhrName TEXT;
ALTER TABLE SvrItemOperate ADD COLUMN bitBeforeCostGain INTEGER DEFAULT 0;
CREATE INDEX IF NOT EXISTS IX_SvrItemOperate_Item ON SvrItemOperate (intItemID, vhrCode);
CREATE INDEX IF NOT EXISTS IX_Item_DefaultOperate_Item ON Item_DefaultOperate (intItemID);
CREATE INDEX IF NOT EXISTS IX_ItemCate_DefaultOperate_Cate ON ItemCate_DefaultOperate (intCateID);

-- The unit a dictionary value shows after its parameter (commission modes:
-- "%" or "元"), and the commission modes themselves.
ALTER TABLE BaseData ADD COLUMN vhrValue TEXT;
INSERT OR IGNORE INTO BaseData (intID, intParentID, intType, vhrCode, vhrName, vhrShortCode, intShowNO, bitIsStoped, vhrValue) VALUES
    (18, 0, 1, '018', '提成方式', 'TCFS', 18, 0, NULL),
    (19, 18, 1, '01801', '按比例提成', 'ABLTC', 1, 0, '%'),
    (20, 18, 1, '01802', '按固定金额提成', 'AGDJETC', 2, 0, '元');
