-- A member without a birthday has no value stored, as the other empty dates
-- have. The member form once stored its untouched mask ("    -  -  "),
-- which the lists showed as " -  -"; such texts, and blank ones, become no
-- value.
UPDATE Member_Info SET vhrBirthday = NULL
WHERE vhrBirthday IS NOT NULL AND trim(replace(vhrBirthday, '-', '')) = '';
