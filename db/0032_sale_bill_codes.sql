-- Sale bills: the columns the bill numbering reads. The sales tables add the
-- rest of the bill.
CREATE TABLE Sale_Bill (
    intID INTEGER PRIMARY KEY AUTOINCREMENT,
    vhrBillCode TEXT
);
