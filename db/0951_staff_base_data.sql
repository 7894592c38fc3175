-- The sex and education lists of the employee form: two more fixed roots
-- of the base-data dictionary, shipped with their usual entries.
INSERT INTO BaseData (intParentID, intType, vhrCode, vhrName, vhrShortCode, intShowNO, bitIsStoped, uGUID)
SELECT 0, 1, '006', '性别', 'XB', 6, 0, NULL
WHERE NOT EXISTS (SELECT 1 FROM BaseData WHERE intParentID = 0 AND vhrName = '性别');
INSERT INTO BaseData (intParentID, intType, vhrCode, vhrName, vhrShortCode, intShowNO, bitIsStoped, uGUID)
SELECT 0, 1, '007', '学历', 'XL', 7, 0, NULL
WHERE NOT EXISTS (SELECT 1 FROM BaseData WHERE intParentID = 0 AND vhrName = '学历');
INSERT INTO BaseData (intParentID, intType, vhrCode, vhrName, vhrShortCode, intShowNO, bitIsStoped, uGUID)
SELECT r.intID, 0, v.code, v.name, v.short, v.showNo, 0, NULL
FROM BaseData r
JOIN (SELECT '性别' AS root, '01' AS code, '女' AS name, 'N' AS short, 1 AS showNo
      UNION ALL SELECT '性别', '02', '男', 'N', 2
      UNION ALL SELECT '学历', '01', '初中', 'CZ', 1
      UNION ALL SELECT '学历', '02', '高中', 'GZ', 2
      UNION ALL SELECT '学历', '03', '中专', 'ZZ', 3
      UNION ALL SELECT '学历', '04', '大专', 'DZ', 4
      UNION ALL SELECT '学历', '05', '本科', 'BK', 5
      UNION ALL SELECT '学历', '06', '硕士', 'SS', 6) v ON v.root = r.vhrName
WHERE r.intParentID = 0
  AND NOT EXISTS (SELECT 1 FROM BaseData c WHERE c.intParentID = r.intID AND c.vhrName = v.name);
