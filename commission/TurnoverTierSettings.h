#pragma once

#include "core/PickList.h"

#include <QColor>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class TDAOQuery;

// The turnover-tier commission rows of jobs (GainTurnoverByAreaJob) and of
// employees (GainTurnoverByArea) as the three tier setting windows see and
// write them.
//
// A row holds three parts of its own: the cost rate, the undesignated pair
// (intGainType, decGainValue) and the designated pair (intGainType_A,
// decGainValue_A). A pair is set when its kind is a rate (19) or a fixed
// amount (20) and its value is not empty; the cost rate when it is not
// empty. No row is kept with all three parts unset.
//
// Both tables are read whole into memory and re-read after every write.
// Refusals raise EKorvaneError with the message to show; nothing is written
// then.
class TTurnoverTierSettings
{
public:
    // Which window the rows are kept for: the plain window (general rows,
    // tiers of whole amounts), the window by item kind (category rows, no
    // turnover mode) and the window of sections (category rows of one
    // turnover mode).
    enum Kind
    {
        Plain,
        ByCategory,
        Sections
    };
    enum Part
    {
        CostPart = 1,
        UndesignatedPart = 2,
        DesignatedPart = 3
    };
    // A value column: the part and, for a commission pair, whether it is
    // the rate column (kind 19) or the fixed-amount column (kind 20).
    struct Column
    {
        Part part = UndesignatedPart;
        bool rate = true;
    };
    // The row a value belongs to. jobOfEmployee: the job of an employee
    // owner, whose rows an employee inherits.
    struct Place
    {
        bool job = true;
        int owner = 0;
        int jobOfEmployee = 0;
        int itemKind = 0;
        int turnoverCate = 0;
        int billKind = 1;
        double begin = 0;
        double end = 0;
    };
    // What a cell shows; Inherited cells come from another row and are
    // drawn in InheritedColor().
    struct Cell
    {
        QString Text;
        bool Inherited = false;
        QVariant Value;
    };
    // One section of an owner (the window of sections).
    struct Section
    {
        int category = 0;
        double begin = 0;
        double end = 0;
        QString text; // "lower~upper", plain decimal numbers
    };

    static QColor InheritedColor() { return QColor(170, 170, 170); }

    // turnoverMode: the active mode of the window of sections (1 amount,
    // 2 customer count); the other windows do not tell modes apart.
    TTurnoverTierSettings(const QSqlDatabase& db, Kind kind, int turnoverMode = 1);

    Kind WindowKind() const { return m_kind; }
    int TurnoverMode() const { return m_mode; }
    // Changes the active turnover mode and re-reads the rows.
    void SetTurnoverMode(int mode);

    void Load();

    // The text of a cell: the owner's own row, else, in grey, the rows the
    // owner inherits from. Plain: an employee inherits his job's general
    // row. By category: the job inherits its general row; an employee his
    // job's row of the category, his own general row, then the job's
    // general row.
    Cell ValueCell(const Place& place, Column column) const;

    // Stores a typed value (empty text: cleared). push: on a job's row,
    // first clear the same part of the tier on the rows of the job's
    // employees, so that they follow the job. The push and the write are
    // one unit of work.
    void Store(const Place& place, Column column, const QString& text, bool push);

    // The tiers the windows keep as "lower,upper" whole numbers: adds the
    // typed tier in order, or raises the message of the first check that
    // fails; the checks compare the whole numbers kept. Overlapping tiers
    // are accepted.
    static void AddTier(QStringList& tiers, const QString& lower, const QString& upper);
    // Checks typed bounds of a new section of a category against the
    // category's sections and returns it (bounds as typed, text in whole
    // numbers). Overlapping sections are accepted.
    static Section CheckSection(const QList<Section>& sections, int category, const QString& lower,
                                const QString& upper);
    // The bounds of a tier text "lower,upper".
    static void TierBounds(const QString& tier, double* begin, double* end);
    static QString TierCaption(const QString& tier, const QString& separator);
    static QString SectionText(double begin, double end);
    // Sections in order of their bounds: lower, then upper.
    static bool SectionBefore(const Section& a, const Section& b);

    // The sections of an owner for every category of the category mode
    // (1 item categories, 2 statistics categories): those of the owner's
    // rows, for an employee also those of his job's rows. billKinds: both
    // bill kinds, else only bill kind 1. In order of their bounds.
    QList<Section> OwnerSections(bool job, int owner, int jobOfEmployee, int categoryMode,
                                 bool billKinds) const;
    // Deletes the job's and its employees' rows of a section: the rows of
    // that category (of the category mode) and of the active turnover mode,
    // every bill kind. One unit of work.
    void DeleteSection(int jobId, int categoryMode, int category, double begin, double end);
    // Deletes every row of a turnover mode (1 also the rows without a
    // mode). One unit of work.
    void InitialiseMode(int mode);

private:
    struct Row
    {
        int id = 0;
        int owner = 0;
        int itemKind = 0;
        int turnoverCate = 0;
        int billKind = 1;
        double begin = 0;
        double end = 0;
        QVariant cost, type, value, typeA, valueA;
    };

    // The rows the window kind shows (a condition with :mode for Sections).
    QString kindCondition() const;
    static Row rowOf(const TDAOQuery& q);
    void readTable(bool jobs);
    // Inside a store's unit: the row of the place as stored now.
    std::optional<Row> storedRow(bool job, int owner, int itemKind, int turnoverCate, int billKind,
                                 double begin, double end) const;
    const Row* find(bool job, int owner, int itemKind, int turnoverCate, int billKind, double begin,
                    double end) const;
    // Reads the column's part of a row: true when the row ends the search
    // (with the text to show, possibly empty).
    bool readPart(const Row* row, Column column, Cell* cell) const;
    QString fixedMessage() const;

    QSqlDatabase m_db;
    Kind m_kind;
    int m_mode;
    QList<Row> m_jobRows;
    QList<Row> m_employeeRows;
};

// The turnover statistics categories (BaseData rows of parent 100) and the
// item categories (parents 3 and 4) each of them groups through type-100
// rows of sys_KeyCorrelateSet. The operations behind the key-correlation
// dialog of the tier windows.
class TTurnoverCategories
{
public:
    static constexpr int CorrelateType = 100;
    static constexpr int StatisticsParent = 100;

    struct Category
    {
        int Id = 0;
        QString Code;
        QString Name;
    };

    explicit TTurnoverCategories(const QSqlDatabase& db) : m_db(db) {}

    // 2 when any statistics category exists (stopped ones count), else 1.
    int CategoryMode() const;
    // The rows of the category grid, not stopped, by code: mode 1 the
    // service (tab 0) or product (tab 1) categories, mode 2 the statistics
    // categories.
    QList<Category> GridRows(int categoryMode, int tab) const;

    // For the dialog: every statistics category by code, shown by name.
    TPickList StatisticsCategories() const;
    // The item categories no type-100 row holds: services first, then by
    // code, each as "code:服务\name" or "code:产品\name".
    TPickList FreeItemCategories() const;

    int NewCategory(const QString& name);
    void DeleteCategory(int id);
    void LoadMembers(int id, TPickList& members) const;
    int AddMember(int id, int itemCategory);
    void RemoveMember(int id, int itemCategory);

private:
    QSqlDatabase m_db;
};
