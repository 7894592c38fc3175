#pragma once

#include "sales/CardPayHandlers.h"

#include <QDialog>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class TCardEventOwnerGuard;

// "刷卡": during payment the cashier identifies a member card by swiping it
// or typing its number, sees its holder and balances, and the holder's
// password is verified before the card can be accepted. Everything about the
// card comes through the handlers of the caller.
class Tfm_RefreshCard : public QDialog
{
    Q_OBJECT
public:
    enum Mode
    {
        StoredValueCard = 1,
        TimeCard = 2
    };

    // Shows the dialog modally; answers the card id when the card was
    // accepted with "确定", else 0. While it is open the dialog owns the
    // card device's card events.
    static int Execute(int mode, bool allowTyping, const TCardPayHandlers& handlers,
                       QWidget* parent = nullptr);

    Tfm_RefreshCard(int mode, bool allowTyping, TCardPayHandlers handlers, QWidget* parent = nullptr);
    ~Tfm_RefreshCard() override;

    // Takes the card of the number (lookup, checks, password on the device).
    // Refusals are shown and the dialog stays open for another card.
    void TakeCard(const QString& cardNo);
    // The card device's card handler.
    void CardChanged(QObject* sender);

    int CardID() const { return m_cardId; }
    bool CardShown() const { return m_cardShown; }
    bool PasswordVerified() const { return m_verified; }
    bool Confirmed() const { return m_confirmed; }
    QString ShownCardNo() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void buildUi();
    void showCardInfo(int cardId);
    void testPassword(QString text, bool fromDevice);
    void setVerified();
    void resetCard();
    void updateLayout();
    void stopWatch();
    bool typingKey(int key, const QString& text);

    int m_mode;
    bool m_allowTyping;
    TCardPayHandlers m_handlers;
    std::unique_ptr<TCardEventOwnerGuard> m_ownerGuard;

    bool m_cardShown = false;
    bool m_verified = false;
    bool m_confirmed = false;
    int m_cardId = 0;
    int m_memberId = 0;
    QString m_cardNo; // from the card information
    int m_watchHandle = 0;
    bool m_watching = false;

    QLabel* StaticText_CardNo = nullptr;
    QLabel* m_prompt = nullptr;
    QWidget* m_cardPanel = nullptr;
    QLabel* m_memberName = nullptr;
    QLabel* m_cardTypeName = nullptr;
    QStackedWidget* m_pages = nullptr;
    QLabel* m_surplusMoney = nullptr;
    QLabel* m_validSurplusMoney = nullptr;
    QLabel* m_creditMoney = nullptr;
    QLabel* m_centSurplus = nullptr;
    QTableWidget* m_timeItems = nullptr;
    QGroupBox* m_passwordPanel = nullptr;
    QLineEdit* Edit_Password = nullptr;
    QPushButton* Btn_CheckCardPwd = nullptr;
    QPushButton* Btn_Succeed = nullptr;
    QPushButton* Btn_RefreshCardAgain = nullptr;
    QPushButton* Btn_Cancel = nullptr;
};
