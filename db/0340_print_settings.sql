-- Seed rows of the print settings (category "Print") with their defaults:
-- the receipt paper and margins in cm, the lines fed after a receipt, the
-- receipt format, the mark of a designated employee, the footer, the cash
-- drawer command (hexadecimal), the employee title and the signature line.
INSERT OR IGNORE INTO BasicData_SystemProfile (intID, vhrCategory, vhrKey, vhrValue, vhrExplanation, bitReadOnly, bitIsSystem) VALUES
    (501, 'Print', 'SaleBill_Width', '5.6', '纸张大小 宽度 (cm)', 0, 0),
    (502, 'Print', 'SaleBill_TopMargin', '0.2', '边距 上 (cm)', 0, 0),
    (503, 'Print', 'SaleBill_BottomMargin', '0.2', '边距 下 (cm)', 0, 0),
    (504, 'Print', 'SaleBill_LeftMargin', '0.2', '边距 左 (cm)', 0, 0),
    (505, 'Print', 'SaleBill_RightMargin', '0.2', '边距 右 (cm)', 0, 0),
    (506, 'Print', 'SaleBill_NullRow', '0', '打印后走纸 … 行', 0, 0),
    (507, 'Print', 'SaleBill_DefaultPrintFMT', '1', '收银小票打印格式', 0, 0),
    (508, 'Print', 'PrintSaleAssignerStr', '', '收银小票上标注指定客的字符 (如：-指)', 0, 0),
    (509, 'Print', 'PrintSaleFooterText', '多谢惠顾,欢迎再次光临!', '页脚', 0, 0),
    (510, 'Print', 'OpenCashdrawerCommand', '1B700041FF', '打开钱箱的指令', 0, 0),
    (511, 'Print', 'PrintSaleEmployeeTitle', '服务员工:', '收银小票(58mm打印格式二)中,员工标题', 0, 0),
    (512, 'Print', 'MemberSignVisible', '1', '收银小票中,是否显示顾客签字', 0, 0);
