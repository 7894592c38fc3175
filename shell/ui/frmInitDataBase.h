#pragma once

#include <QDialog>
#include <QList>

class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

// "系统初始化": empties chosen categories of the shop's data (window 708).
class TfrmInitDataBase : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmInitDataBase(QWidget* parent = nullptr);

    // Creates the window, shows it modally and frees it.
    static void ShowInitDataBase(QWidget* parent = nullptr);

    // 1 before the backup question, 2 ready to initialise, 3 done.
    int Stage() const { return m_stage; }
    // The tick box of a category tag.
    QCheckBox* CategoryBox(int tag) const;

    QProgressBar* pbProgress = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblResult = nullptr;
    QGroupBox* grpCategories = nullptr;
    QPushButton* btnSelectAll = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnClose = nullptr;

    void SelectAllClick();
    void NextClick();

private:
    void AskBackup();
    void Initialise();

    int m_stage = 1;
    QList<QCheckBox*> m_boxes;
};
