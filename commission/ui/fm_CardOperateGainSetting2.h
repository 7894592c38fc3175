#pragma once

#include "commission/CardOperateGainSettings.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QTabBar;
class QTableWidget;

// Card issue and top-up commission per card type, of the job or employee
// chosen on the left; each edited cell is stored at once.
class Tfm_CardOperateGainSetting2 : public QDialog
{
    Q_OBJECT
public:
    Tfm_CardOperateGainSetting2(const QSqlDatabase& db, bool readOnly, bool push,
                                const QStringList* cardTypeLines = nullptr, QWidget* parent = nullptr);
    ~Tfm_CardOperateGainSetting2() override;

    // Shows the window modally; push: the push box, in and out.
    static void ShowSettings(const QSqlDatabase& db, bool readOnly, bool& push,
                             const QStringList* cardTypeLines = nullptr, QWidget* parent = nullptr);

    TCardOperateGainSettings& Settings() { return *m_settings; }
    void ShowPage(int page); // 0 jobs, 1 employees
    void SelectListRow(int row);
    // Writes a value cell (column 1..4) of a grid row as the grid's editor
    // does; false when refused.
    bool EditCell(int row, int column, const QString& text);
    void Initialise();

    QTableWidget* Grid() const { return m_grid; }
    QTableWidget* List() const { return m_list; }
    QCheckBox* PushBox() const { return m_push; }
    QComboBox* JobFilter() const { return m_jobFilter; }

private:
    void fillList();
    void ownerChanged();
    void showValues();

    std::unique_ptr<TCardOperateGainSettings> m_settings;
    QList<TCardOperateGainSettings::Person> m_shown;
    bool m_filling = false;
    QTabBar* m_pages;
    QComboBox* m_jobFilter;
    QWidget* m_filterRow;
    QTableWidget* m_list;
    QTableWidget* m_grid;
    QCheckBox* m_push;
};
