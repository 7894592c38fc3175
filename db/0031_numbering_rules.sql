-- Numbering rules of the codes and bill numbers: vhrValue is the date format
-- of the prefix ("无": none), vhrValue1 the number of segments, vhrExplanation
-- the segments' lengths joined by "-". The settings window edits them.
INSERT INTO BasicData_SystemProfile (intID, vhrCategory, vhrKey, vhrValue, vhrValue1, vhrExplanation, bitReadOnly, bitIsSystem) VALUES
    (1, 'USERSET', '产品项目编码', '无', '1', '4', 0, 0),
    (2, 'USERSET', '服务项目编码', '无', '1', '4', 0, 0),
    (3, 'USERSET', '店内开支单据号', '无', '1', '6', 0, 0),
    (4, 'USERSET', '库房单据号', '无', '1', '6', 0, 0),
    (5, 'USERSET', '员工编码', '无', '1', '4', 0, 0),
    (6, 'USERSET', '工资项目编码', '无', '1', '3', 0, 0),
    (7, 'USERSET', '会员卡类型编码', '无', '1', '3', 0, 0),
    (8, 'USERSET', '进货商编码', '无', '1', '4', 0, 0),
    (9, 'USERSET', '用户编码', '无', '1', '3', 0, 0),
    (10, 'USERSET', '前台收银单据号', '无', '1', '6', 0, 0),
    (11, 'USERSET', '顾客编码', '无', '1', '6', 0, 0);
