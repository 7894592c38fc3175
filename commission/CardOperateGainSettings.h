#pragma once

#include "commission/CommissionPeople.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>

// Card issue and top-up commission settings per card type, of jobs and of
// employees (Member_CardTypeGainSetting). Columns 1 to 4: issue fixed
// amount, issue rate, top-up fixed amount, top-up rate; a pair (issue,
// top-up) holds at most one value, and a row without any value is deleted.
// An employee without a value in a pair inherits his job's pair. Refusals
// raise EKorvaneError.
class TCardOperateGainSettings
{
public:
    using Person = TCommissionPerson;
    struct CardType
    {
        int Id = 0;
        QString Code;
        QString Name;
        int SaleType = 0;
        QString SaleTypeName;
    };
    struct Cell
    {
        QString Text;
        bool Inherited = false;
    };

    TCardOperateGainSettings(const QSqlDatabase& db, bool readOnly);

    // Reads jobs, employees, the card types (the lines' ones when given:
    // "vhrCode", "vhrName", "intSaleType", "intID") and the settings.
    void Load(const QStringList* cardTypeLines = nullptr);

    const QList<Person>& Jobs() const { return m_jobs; }
    QList<Person> Employees(int jobId = 0) const;
    const QList<CardType>& CardTypes() const { return m_cardTypes; }
    static QString Caption(int column);

    void SelectJob(int jobId);
    void SelectEmployee(int employeeId);
    bool EmployeePage() const { return m_employeePage; }

    bool PushToEmployees() const { return m_push; }
    void SetPushToEmployees(bool on) { m_push = on; }
    bool ReadOnly() const { return m_readOnly; }

    Cell Value(int cardTypeId, int column) const;
    // Stores a cell (text empty: cleared).
    void Edit(int cardTypeId, int column, const QString& text);
    // Empties the table and reloads.
    void Initialise();

private:
    struct Row
    {
        int Id = 0;
        std::array<QVariant, 5> Values; // index 1..4
    };
    void loadRows();
    const Row* row(bool job, int owner, int cardTypeId) const;
    // Inside an edit's unit: the stored row of the selected owner and the
    // card type (the first one, as the table is read); 0 when none.
    qint64 storedRow(bool job, int cardTypeId) const;

    QSqlDatabase m_db;
    bool m_readOnly;
    bool m_push = false;
    QList<Person> m_jobs;
    QList<Person> m_employees;
    QList<CardType> m_cardTypes;
    QStringList m_lines;
    bool m_hasLines = false;
    QHash<QString, Row> m_rows; // "j,<job>,<type>" or "e,<employee>,<type>"
    bool m_employeePage = false;
    int m_owner = 0;
    int m_ownerJob = 0;
};
