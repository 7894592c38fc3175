#pragma once

#include "core/QueryCondition.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class QSqlQueryModel;

// A supplier (供货商): a row of Material_Company.
struct TMaterialCompany
{
    int Id = 0; // 0: a new supplier
    QString Code;
    QString Name;
    QString Address;
    QString LinkMan;
    QString LinkTel;
    QString Principal;
    QString PrincipalTel;
    QString BankNO;
    QString PostCode;
    QString Fax;
    int ShowNO = 0;
    QString Remark;
    int Status = 0; // 0 enabled, 1 disabled
};

// The suppliers the purchase and return bills name: their list with its
// quick find and conditions, the editor's code proposal, checks and save,
// deleting and switching between enabled and disabled.
class TMaterialCompanies
{
public:
    TMaterialCompanies() = delete;

    enum Status
    {
        Enabled = 0,
        Disabled = 1
    };

    // The columns of the list, in order; the first (intID) is hidden.
    enum Column
    {
        ColId = 0,
        ColShowNO,
        ColCode,
        ColName,
        ColLinkMan,
        ColLinkTel,
        ColPrincipal,
        ColPrincipalTel,
        ColBankNO,
        ColPostCode,
        ColFax,
        ColStatus,
        ColAddress,
        ColRemark,
        ColumnCount
    };
    static QString ColumnTitle(int column);
    static QString StatusName(const QVariant& status);

    // A narrowing of the list: a condition beginning with " and ", and the
    // values of its placeholders.
    struct TFilter
    {
        QString Text;
        QList<QPair<QString, QVariant>> Params;
    };
    // The typed code and name, each matched literally anywhere in the
    // column; an empty (trimmed) box adds nothing.
    static TFilter QuickFindFilter(const QString& code, const QString& name);
    // The condition of the builder; none when it is empty.
    static TFilter ConditionFilter(const TQueryWhere& where);

    // Fills the model with the disabled suppliers (showDisabled) or the
    // enabled ones, narrowed by the filter, by display order and code.
    static void LoadList(QSqlQueryModel* model, bool showDisabled, const TFilter& filter);

    // The supplier of the id; false when there is none.
    static bool Load(int id, TMaterialCompany& company);
    // The next code under the rule "进货商编码" after the highest code of
    // digits only; "-1" when the rule is missing.
    static QString ProposeCode();

    // The editor's checks, in order: code, name, code used by another
    // supplier, name used by another supplier (for a new supplier, a
    // disabled namesake is said to be disabled).
    // Field tells which box is at fault.
    enum Field
    {
        NoField,
        CodeField,
        NameField
    };
    struct TCheck
    {
        bool Ok = true;
        QString Message;
        Field At = NoField;
    };
    static TCheck Validate(const TMaterialCompany& company);
    // Writes the supplier (a new one gets its id) after the checks; raises
    // the check's message when one fails.
    static int Save(TMaterialCompany& company);

    // Deletes the supplier; true when exactly one row went.
    static bool Delete(int id);
    // Enables a disabled supplier and disables an enabled one.
    static void ToggleStatus(int id);
};
