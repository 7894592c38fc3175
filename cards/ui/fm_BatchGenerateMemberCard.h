#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "批增加会员卡": registers a run of card numbers of one money or time card
// type at once.
class Tfm_BatchGenerateMemberCard : public QDialog
{
    Q_OBJECT
public:
    Tfm_BatchGenerateMemberCard(const QString& operatorName, const QString& defaultPassword,
                                QWidget* parent = nullptr);

    // Shows the window modally; true when a run was created.
    static bool GenerateCards(const QString& operatorName, const QString& defaultPassword);

    // Fills the types of the chosen sale type (1 储值卡, 2 次卡).
    void FillCardTypes();
    // "批增加会员卡": asks, creates the run and closes; a refusal is shown
    // and the window stays open with its input. True when created.
    bool Generate();

    QRadioButton* rbMoney = nullptr;
    QRadioButton* rbTime = nullptr;
    QComboBox* C_CardType = nullptr;
    QLineEdit* C_StartNO = nullptr;
    QLineEdit* C_EndNO = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    QString m_operatorName;
    QString m_defaultPassword;
};
