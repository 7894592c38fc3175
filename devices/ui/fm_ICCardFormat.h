#pragma once

#include "devices/ICCardMaking.h"

#include <QByteArray>
#include <QDialog>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TCardEventOwnerGuard;
class Tfm_ICCardMakeResult;

// Window 315 "IC卡制卡": makes blank chip cards into member cards (a number
// of prefix and number part, typed or counted up) and member cards back into
// blank cards. It owns the card events while it is open. The rules are
// TICCardMaking's.
class Tfm_ICCardFormat : public QDialog
{
    Q_OBJECT
public:
    // previousKey: the key cards were made with before the configured one
    // (empty: none). readOnly: the operator may look, not make or erase.
    explicit Tfm_ICCardFormat(const QByteArray& previousKey, bool readOnly = false,
                              QWidget* parent = nullptr);
    ~Tfm_ICCardFormat() override;

    // Runs the window modally; the previous owner of the card events gets
    // them back afterwards, also when the window ends through an error.
    static void ShowCardMaking(const QByteArray& previousKey, bool readOnly = false);

    void OnCardChanged(QObject* sender);
    void UpdateButtons();
    void MakeCardFromInput();

    QByteArray PreviousKey() const { return m_previousKey; }
    Tfm_ICCardMakeResult* ResultBox() const { return m_result; }

    QLineEdit* edit_CardNo_Part1 = nullptr;
    QLineEdit* Edit_CardNo_Part2 = nullptr;
    QLineEdit* Edit_CardNo = nullptr;
    QCheckBox* CheckBox_CodeAutoAdd = nullptr;
    QCheckBox* CheckBox_AutoMakeCard = nullptr;
    QPushButton* Btn_MakeCard = nullptr;
    QPushButton* Btn_ResumeBlankCard = nullptr;
    QLineEdit* Edit_CurrentCardNo = nullptr;

public slots:
    void Btn_MakeCardClick();
    void Btn_ResumeBlankCardClick();
    void CheckBox_AutoMakeCardClick();
    void edit_CardNo_Part1Change();
    void Edit_CardNo_Part2Change();

private:
    QByteArray m_previousKey;
    bool m_readOnly;
    TICCardMaking m_making;
    Tfm_ICCardMakeResult* m_result = nullptr;
    std::unique_ptr<TCardEventOwnerGuard> m_owner;
    bool m_autoMakePending = false;
};
