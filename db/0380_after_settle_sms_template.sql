-- The after-settle SMS texts: the one for buyers who are not members starts
-- empty, the template for members is the default deduction text.
INSERT OR IGNORE INTO BasicData_SystemProfile (intID, vhrCategory, vhrKey, vhrValue, vhrValue1) VALUES
    (207, 'Sale', 'AfterAccountSMS_SendContent', '', '%3:s你好,你的会员卡%4:s本次扣款%1:s,剩余%2:s,%0:s %5:s');
UPDATE BasicData_SystemProfile SET vhrValue1 = '%3:s你好,你的会员卡%4:s本次扣款%1:s,剩余%2:s,%0:s %5:s'
    WHERE intID = 207 AND vhrValue1 IS NULL;
