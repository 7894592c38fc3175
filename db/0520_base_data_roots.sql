-- The fixed roots of the base-data dictionary; their children are the
-- shop's departments, jobs, service and product categories and units.
INSERT OR IGNORE INTO BaseData (intID, intParentID, intType, vhrCode, vhrName, vhrShortCode, intShowNO, bitIsStoped, uGUID) VALUES
    (1, 0, 1, '001', '部门信息', 'BMXX', 1, 0, NULL),
    (2, 0, 1, '002', '职务信息', 'ZWXX', 2, 0, NULL),
    (3, 0, 1, '003', '服务项目分类', 'FWXMFL', 3, 0, NULL),
    (4, 0, 1, '004', '产品项目分类', 'CPXMFL', 4, 0, NULL),
    (5, 0, 1, '005', '单位', 'DW', 5, 0, NULL);
