#pragma once

#include <QString>

// The shop's own record: the single row of UseCompany.
struct TCompanyInfo
{
    int Id = 0; // 0 until the row exists
    QString Code;
    QString Name;
    QString Address;
    QString LinkMan;
    QString LinkTel;
    QString Fax;
    QString EMail;

    // The first row; an empty record when there is none. Errors raise.
    static TCompanyInfo Load();
    // Writes the record (inserts the row when it does not exist yet) and
    // keeps its id. False, saving nothing, when the name is blank; errors
    // raise.
    bool Save();
};
