-- Lookups of the classic entry grids: an employee by id with the names the
-- grid reads, and an employee's own commission parameters of an item (the
-- row without operations).
CREATE VIEW IF NOT EXISTS V_Employee AS
SELECT intID, vhrCode AS 编码, vhrName AS 姓名
FROM Employee;

CREATE VIEW IF NOT EXISTS V_GainItem AS
SELECT intID, intEmployeeID, intItemID, intGainType, decGainValue AS 提成参数
FROM GainItem
WHERE coalesce(intItemOperateID, 0) = 0 AND coalesce(intItemOperateID2, 0) = 0;
