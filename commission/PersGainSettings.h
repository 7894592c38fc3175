#pragma once

#include "commission/CommissionPeople.h"
#include "core/PickList.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class TDAOQuery;

// One value column of the item commission window: the turnover section
// (0 and 0 for none), the bill kind (1 without card, 2 card bill), whether
// it holds the designated-customer value and whether it is a rate column.
class TGainValueField
{
public:
    double BeginTurnover = 0;
    double EndTurnover = 0;
    int BillKind = 1;
    bool Specify = false;
    bool GainRate = true;
};

// The item commission and item turnover settings of jobs and employees
// (GainItemJob, GainItem, Item_JobTurnover, Item_EmployeeTurnover): the
// item rows shown, the value column descriptors, the value of each cell
// along its inheritance chain, and the edits that store own values.
//
// All four parameter tables are read whole into memory and re-read after
// every write; a cell is answered from memory. Refusals raise EKorvaneError
// with the message to show; nothing is written then.
class TPersGainSettings
{
public:
    // The switches the window is opened with.
    struct Options
    {
        bool ReadOnly = false;
        bool PushToEmployees = false;
        bool DistBillKind = false;     // card-bill columns
        bool DistCardCost = false;     // cost kept per bill kind
        bool Designated = true;        // designated-customer columns
        bool ItemOperations = true;    // one row per operation
        bool CostColumns = true;       // cost columns wired
        bool DistCardType = false;     // card type chooser
        bool TurnoverSections = false; // section panel and section columns
        bool ItemDefaults = true;      // the item's defaults end the chain
        bool AllJobsRow = false;       // the row "[缺省提成设置]"
        bool CopyOperateRate = false;  // turnover: the operation's share rate ends the chain
    };

    enum Mode
    {
        CommissionMode = 1,
        TurnoverMode = 2
    };

    struct Descriptor
    {
        int Id = 0; // from 1
        TGainValueField Field;
        int SettingMode = CommissionMode;
    };

    // One row of the item grid.
    struct ItemRow
    {
        int ItemId = 0;
        int DataType = 0;
        int Category = 0;
        QString Code;
        QString Name;
        QString ShortCode;
        QVariant GainType, GainValue, GainTypeA, GainValueA, CostPercent, Cost; // the item's own defaults
        int OperateId = 0;
        int OperateId2 = 0;
        QString OperateCode;
        QString OperateName;
        QVariant OperateRate;
        int FirstOperateId = 0;
        // As shown.
        QString ShownCode;
        QString ShownName;
        QString ShownShortCode;
    };

    using Person = TCommissionPerson;

    // What a cell shows.
    struct Cell
    {
        QString Text; // empty: blank
        bool Inherited = false;
    };

    enum CostColumn
    {
        CostRateNoCard,
        CostFixedNoCard,
        CostRateCard,
        CostFixedCard
    };

    static constexpr int AllJobsId = -1;
    static QColor InheritedColor() { return QColor(170, 170, 170); }
    static QString AllJobsName() { return QStringLiteral("[缺省提成设置]"); }

    TPersGainSettings(const QSqlDatabase& db, const Options& options);

    const Options& Switches() const { return m_options; }
    void SetPushToEmployees(bool on) { m_options.PushToEmployees = on; }

    // Reads the lists, the sections, the descriptors, the items and the four
    // tables.
    void Load();

    // ---- lists ----
    const QList<Person>& Jobs() const { return m_jobs; }
    // Employees, of the job (0: all).
    QList<Person> Employees(int jobId = 0) const;
    const TPickList& JobFilter() const { return m_jobFilter; }
    const TPickList& CardTypes() const { return m_cardTypes; }
    // "00000.全部" then the categories of services (kind 0) or products (1).
    TPickList Categories(int dataType) const;

    // ---- columns ----
    const QList<Descriptor>& Descriptors() const { return m_descriptors; }
    // The caption of a value column, levels joined by "|".
    QString Caption(const Descriptor& d) const;
    QString CostCaption(CostColumn column) const;
    QString NameCaption() const;
    bool CostColumnVisible(CostColumn column, int mode) const;

    // ---- sections ----
    const QStringList& Sections() const { return m_sections; }
    void AddSection(const QString& lower, const QString& upper);
    void DeleteSection(const QString& section);

    // ---- item rows ----
    const QList<ItemRow>& AllItems() const { return m_items; }
    // The rows of the item kind (0 services, 1 products), of a category
    // (0 all) and whose short code holds the typed text.
    QList<ItemRow> Items(int dataType, int category, const QString& shortCode) const;

    // ---- the selected owner and card type ----
    // Job page: the job (AllJobsId for the all-jobs row); employee page: the
    // employee, whose job is read from the list.
    void SelectJob(int jobId);
    void SelectEmployee(int employeeId);
    bool EmployeePage() const { return m_employeePage; }
    int Owner() const { return m_owner; }
    void SetCardType(int cardTypeId) { m_cardType = cardTypeId; }
    int CardType() const { return m_cardType; }
    // The hint after "灰色" under the grid.
    QString HintText() const;

    // ---- cells ----
    Cell ValueCell(const ItemRow& row, const Descriptor& d) const;
    Cell CostCell(const ItemRow& row, CostColumn column) const;

    // ---- edits (text empty: cleared) ----
    void EditValue(const ItemRow& row, const Descriptor& d, const QString& text);
    void EditCost(const ItemRow& row, CostColumn column, const QString& text);

    // Empties GainItemJob and GainItem (commission) or the two turnover
    // tables, and reloads.
    void InitialiseCommission();
    void InitialiseTurnover();

private:
    struct GainRow
    {
        int Id = 0;
        int Owner = 0, Item = 0, Operate = 0, Operate2 = 0, BillKind = 0, CardType = 0;
        double Begin = 0, End = 0;
        QVariant GainType, GainValue, GainTypeA, GainValueA, Cost, CostPercent;
    };
    struct TurnoverRow
    {
        int Id = 0;
        int Owner = 0, Item = 0, Operate = 0, Operate2 = 0, BillKind = 0, CardType = 0, Specify = 0;
        QVariant Rate, Value;
    };
    struct GainTable
    {
        QList<GainRow> Rows;
        QHash<QString, int> ByKey;        // owner..card type: the first row
        QHash<QString, int> BySectionKey; // ... and the section
    };
    struct TurnoverTable
    {
        QList<TurnoverRow> Rows;
        QHash<QString, int> ByKey;
    };
    enum class Found
    {
        NotSet,
        Value,
        Blank
    };

    void buildDescriptors();
    void loadLists();
    void loadItems();
    void loadGain(bool jobs);
    void loadTurnover(bool jobs);
    int jobOfOwner() const;
    void bindRowKey(TDAOQuery& q, const ItemRow& row, int billKind, int card) const;
    qint64 insertGainRow(bool jobs, const ItemRow& row, int billKind, int card, double begin, double end);
    // Inside an edit's unit: the stored row of the selected owner that the
    // cell is kept in (the first one of its key, as the tables are read);
    // 0 when there is none.
    qint64 storedGainRow(bool jobs, const ItemRow& row, int billKind, int card, double begin, double end,
                         bool anySection) const;
    qint64 storedTurnoverRow(bool jobs, const ItemRow& row, int billKind, int card, int specify) const;
    // Deletes the row when neither commission pair nor the cost is set.
    void deleteEmptyGainRow(const QString& table, qint64 id);
    bool allJobsInUse() const { return m_options.AllJobsRow; }
    const GainRow* gainRow(bool jobs, int owner, const ItemRow& row, int billKind, int card, double begin,
                           double end, bool anySection) const;
    const TurnoverRow* turnoverRow(bool jobs, int owner, const ItemRow& row, int billKind, int card,
                                   int specify) const;
    Found gainValue(const GainRow* r, const Descriptor* d, std::optional<CostColumn> cost, double* out) const;
    Cell commissionCell(const ItemRow& row, const Descriptor* d, std::optional<CostColumn> cost) const;
    Cell turnoverCell(const ItemRow& row, const Descriptor& d) const;
    void editCommission(const ItemRow& row, const Descriptor& d, const QString& text);
    void editTurnover(const ItemRow& row, const Descriptor& d, const QString& text);
    void checkWritable() const;
    int cardOf(int billKind) const { return billKind == 2 ? m_cardType : 0; }

    QSqlDatabase m_db;
    Options m_options;
    QList<Person> m_jobs;
    QList<Person> m_employees;
    TPickList m_jobFilter;
    TPickList m_cardTypes;
    QStringList m_sections;
    QList<Descriptor> m_descriptors;
    QList<ItemRow> m_items;
    GainTable m_gainJob, m_gainEmployee;
    TurnoverTable m_turnJob, m_turnEmployee;
    bool m_employeePage = false;
    int m_owner = 0;
    int m_ownerJob = 0;
    int m_cardType = 0;
};
