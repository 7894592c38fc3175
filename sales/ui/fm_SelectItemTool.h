#pragma once

#include <QDialog>
#include <QSqlDatabase>

class QLabel;
class QTableView;
class TSelectItemModel;

// The item picker: a small modal window that finds a service or product by
// its short code while the cashier types. Created once at start-up; the
// entry frames open it with the letter pressed as the first character.
class Tfm_SelectItemTool : public QDialog
{
    Q_OBJECT
public:
    explicit Tfm_SelectItemTool(QWidget* parent = nullptr);
    ~Tfm_SelectItemTool() override;

    // Binds the list to the connection (when given) and reads it again.
    void SetConnection(const QSqlDatabase& db = QSqlDatabase());
    // Shows the window modally with the search started by the character;
    // returns the chosen item id, 0 when nothing was chosen.
    int PickItem(QChar first, int itemType);

    TSelectItemModel* Model() const { return m_model; }
    QTableView* Grid() const { return m_grid; }
    int Result() const { return m_result; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showSearch();
    void choose();
    void moveBy(int step);

    TSelectItemModel* m_model = nullptr;
    QLabel* m_search = nullptr;
    QTableView* m_grid = nullptr;
    int m_result = 0;
};

// The picker of the running program (none until start-up creates it).
extern Tfm_SelectItemTool* fm_SelectItemTool;
