#pragma once

#include "commission/TurnoverTierSettings.h"

#include <QDialog>
#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTableWidget;
class QTableWidgetItem;

// A value column of the tier windows by item kind: its bill kind, its part
// and its title (levels joined by "|").
struct TTurnoverValueColumn
{
    int billKind = 1;
    TTurnoverTierSettings::Column column;
    QString title;
};
// The value columns of one tier or section: the cost rate and the
// commission pairs, for bills without card and (billKinds) card bills.
QList<TTurnoverValueColumn> TurnoverValueColumns(bool designated, bool billKinds);

// What the turnover-tier commission windows have in common; each window
// adds its own rows, columns and commands. The value grid stores every
// cell change at once and shows in grey what a row inherits; a tier or
// section is added from the two bound edits; the push check box sends a
// job's change on to its employees. Two parts serve two windows each and
// stay empty in the third: the tier box with its delete button (tiers as
// column groups) and the job and owner boxes with the category tabs (rows
// by category).
class TTurnoverTierWindow : public QDialog
{
    Q_OBJECT
public:
    ~TTurnoverTierWindow() override;

    // The value grid: two fixed columns, then the value columns.
    static constexpr int FixedColumns = 2;
    // Writes a cell as the grid's editor does; false when refused.
    bool EditCell(int row, int column, const QString& text);
    QString CellText(int row, int column) const;
    bool CellInherited(int row, int column) const;
    QStringList ColumnTitles() const;

    QTableWidget* Grid() const { return m_grid; }
    QLineEdit* LowerEdit() const { return m_lower; }
    QLineEdit* UpperEdit() const { return m_upper; }
    QCheckBox* PushBox() const { return m_push; }

protected:
    TTurnoverTierWindow(const QSqlDatabase& db, TTurnoverTierSettings::Kind kind, bool designated,
                        bool readOnly, QWidget* parent);

    // Where the value cell at row and column is stored, and which of the
    // row's values it is.
    virtual TTurnoverTierSettings::Place placeOf(int row, int column) const = 0;
    virtual TTurnoverTierSettings::Column valueColumn(int column) const = 0;
    // What a value cell shows of what is stored.
    virtual QString valueText(const TTurnoverTierSettings::Cell& cell) const { return cell.Text; }

    // Shows the window modally; push: the push check box, in and out.
    void execWithPush(bool& push);

    // The parts of the layout every window has.
    QGroupBox* newBoundsBox(const QString& title, const QString& lowerCaption, const QString& upperCaption,
                            const QString& addCaption);
    QTableWidget* newValueGrid();
    QCheckBox* newPushBox();
    // The note under the grid: "注意：" in red, then that values in grey
    // are inherited by an employee from his job.
    static QWidget* newInheritedNote();
    // Sets the width of a grid column: room for minChars characters and at
    // least for the lowest level of its title.
    static void fitColumn(QTableWidget* grid, int column, int minChars);

    // Rebuilds the value grid: the titles, rows with their fixed texts (not
    // editable) and empty value cells of minChars characters; the caller
    // shows the values with refreshTexts().
    void fillGrid(const QStringList& titles, int rows, int minChars,
                  const std::function<QString(int row, int column)>& fixedText);
    // Shows what is stored in every value cell.
    void refreshTexts();
    // Ends (and stores) a pending entry in the grid.
    void endPendingEntry();
    // Asks a Yes/No question; true for Yes.
    static bool confirmed(const QString& question);
    // Adds a tier or section from the bound edits with add(lower, upper);
    // a refusal is shown. On success the edits read "0" again.
    bool addBounds(const std::function<void(const QString& lower, const QString& upper)>& add);

    // The tier box with its delete button, in a box of its own.
    QGroupBox* newDeleteTierBox();
    // Fills the tier box from the tiers and chooses the first.
    void fillTierBox();
    // The title level of a tier's column group, "|" included.
    static QString tierGroupTitle(const QString& tier);
    // Deletes the tier chosen in the tier box with its values of the job
    // (0 for the general tiers) after the question; false when nothing was
    // done. A failure is shown.
    bool deleteChosenTier(int job);

    // The job and owner boxes in a row with their captions.
    QHBoxLayout* newOwnerRow(const QString& jobCaption, const QString& ownerCaption);
    // Reads the category mode and refills the category tabs, re-reads the
    // values and refills the job and owner boxes.
    void loadCategoriesAndOwners(QTabBar* tabs, const QString& serviceTab, const QString& productTab);
    // "工种所属员工" (the job itself) followed by the employees of the job.
    void fillOwners();
    int chosenJob() const;
    int chosenOwner() const;
    // Chooses an entry of the job or owner box as the user does.
    void chooseIn(QComboBox* box, int index);
    // The owner and the category of a place for the chosen job and owner.
    void placeOwner(TTurnoverTierSettings::Place& p, int category) const;
    // The upper title level of the category columns.
    QString categoryHead() const;
    // Opens the key-correlation dialog on the statistics categories; true
    // when the window must load again.
    bool editCategories();

    QSqlDatabase m_db;
    std::unique_ptr<TTurnoverTierSettings> m_settings;
    bool m_designated;
    bool m_readOnly;
    bool m_storing = false;

    QLineEdit* m_lower = nullptr;
    QLineEdit* m_upper = nullptr;
    QPushButton* m_add = nullptr;
    QTableWidget* m_grid = nullptr;
    QCheckBox* m_push = nullptr;

    // Tiers as column groups.
    QStringList m_tiers;
    QComboBox* m_tierBox = nullptr;
    QPushButton* m_deleteTier = nullptr;

    // Rows by category.
    int m_categoryMode = 1;
    QComboBox* m_jobBox = nullptr;
    QComboBox* m_ownerBox = nullptr;

private:
    void cellChanged(QTableWidgetItem* item);
};
