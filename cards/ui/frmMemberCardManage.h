#pragma once

#include <QDialog>
#include <QMap>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class Tfram_MemberCardNO;

// "会员卡管理": the one window through which an operator works on a single
// existing member card, on one page fixed for the life of the window:
// deposit, withdrawal, loss, activation, exchange, return, password change
// and points for gifts. The card is found by number and password (typed or
// from the reader), picked from the card list, or found by the member's
// finger; every operation first checks that the typed number is the loaded
// card, reports "操作成功" and resets the window. The window checks no right:
// its callers do. Rules and SQL live in TMemberCardManage.
class TfrmMemberCardManage : public QDialog
{
    Q_OBJECT
public:
    enum Page
    {
        PageDeposit = 1,
        PageWithdrawal,
        PageLoss,
        PageActivate,
        PageExchange,
        PageReturn,
        PagePassword,
        PagePoints
    };
    // The menu window of a page (306, 307, 304, 311, 303, 305, 309, 802)
    // and back; 0 for none.
    static int WindowIdOfPage(int page);
    static int PageOfWindowId(int windowId);

    // Opens the window on the page with the card number (may be empty),
    // modally. Read only (the operator's right on the window is 2): no
    // operation runs.
    static void OpenOperation(int page, const QString& cardNo, QWidget* parent = nullptr,
                              bool readOnly = false);

    // What other modules provide; each stays empty until its module
    // installs it, and the window goes without it.
    struct Links
    {
        // The card list's pick: a name=value text with CardNO and SaleType,
        // empty on Cancel.
        std::function<QString()> PickCard;
        // The member found by finger, 0 for none (default: the fingerprint
        // search dialog).
        std::function<int()> SearchMemberFingerprint;
        // Fills the content of a page another module builds (the deposit and
        // withdrawal pages) once, when the window is created.
        std::function<void(TfrmMemberCardManage& window, int page, QWidget* tab)> BuildPage;
        // The points-for-gifts frame of the points page: created in the
        // page, bound to the loaded card (id 0: cleared) and committed
        // (raises with the refusal).
        std::function<QWidget*(QWidget* parent)> CreatePointsFrame;
        std::function<void(QWidget* frame, int cardId, const QString& cardNo, const QString& memberName,
                           const QString& cardTypeName, double points)>
            LoadPointsCard;
        // True when an exchange was booked.
        std::function<bool(QWidget* frame)> CommitPointsExchange;
    };
    static Links& links();

    TfrmMemberCardManage(int page, const QString& cardNo, QWidget* parent = nullptr);
    ~TfrmMemberCardManage() override;

    int Page() const { return m_page; }
    // The loaded card (TDM_Member::NewCardTable; row 0 when loaded).
    QStandardItemModel* CardTable() const { return m_card; }
    bool CardLoaded() const;
    bool FingerprintVerified() const { return m_fingerprintVerified; }
    Tfram_MemberCardNO* CardNoFrame() const { return fram_MemberCardNO1; }
    QLineEdit* PasswordEdit() const { return DBEh_OldPsw; }
    QTabWidget* Pages() const { return PageControl1; }
    QWidget* PageWidget(int page) const { return m_pages.value(page); }

    // ---- the card ----
    void SetupPage();
    bool LoadCardWithPassword(const QString& number, const QString& password, QString& message);
    bool LoadCardWithoutPassword(const QString& number, QString& message);
    bool LoadCardById(int cardId);
    void PrepareLoadedCard();
    bool EnsureCardLoaded(QString& message);
    void EnablePasswordEntry(bool on);
    void FindCardByFingerprint();
    void PickCardFromList();
    void VerifyPassword();
    void ShowPackageBalance();
    void ResetWindow();
    void ResetCardEntry();
    void ClearInputs();

    void SetReadOnly(bool readOnly);
    bool ReadOnly() const { return m_readOnly; }

    // The common frame of every operation button: the button disabled while
    // it runs, the pre-check, the operation, "操作成功" and a reset on
    // success, the message (or the error's text) otherwise.
    void RunOperation(QPushButton* button, const std::function<bool(QString& message)>& operation);
    // An operation refused because another workstation changed the card
    // since it was loaded: the card as it is stored now (none when it is
    // gone), the typed inputs kept, then the message.
    void ShowCardChangedElsewhere(const QString& message);

    // ---- the operations (the loaded card, the typed number) ----
    bool DoLoss(QString& message);
    bool DoActivate(QString& message);
    bool DoExchange(QString& message);
    bool DoReturn(QString& message);
    bool DoChangePassword(QString& message);
    bool DoPointsExchange(QString& message);
    void ShowNewCardNoCheck(bool showSuccess);
    void ForgotPassword();
    void SetPasswordProtection();

    // Told after a card was prepared and after the inputs were cleared (the
    // pages of other modules follow the card).
    std::function<void()> OnCardPrepared;
    std::function<void()> OnInputsCleared;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildCardInfo(QGroupBox* box);
    QWidget* buildPage(int page);
    QPushButton* operationButton(QWidget* parent, const char* name, const QString& caption,
                                 bool (TfrmMemberCardManage::*operation)(QString&));
    void showCard();
    void closeCard();
    void focusNextFrom(QWidget* from);
    QString typedNumber() const;

    int m_page;
    QString m_initialCardNo;
    bool m_fingerprintVerified = false;
    // The card was loaded without its password (finger, protection code):
    // a change of the number unloads it.
    bool m_loadedWithoutPassword = false;
    bool m_shown = false;
    bool m_readOnly = false;
    bool m_keepInputs = false;
    QList<QPushButton*> m_operationButtons;
    QStandardItemModel* m_card = nullptr;
    QMap<int, QWidget*> m_pages;
    QMap<QString, QLineEdit*> m_info;

    Tfram_MemberCardNO* fram_MemberCardNO1 = nullptr;
    QPushButton* btnFindMember = nullptr;
    QPushButton* btnMemberEnroll = nullptr;
    QLabel* lblOldPsw = nullptr;
    QLineEdit* DBEh_OldPsw = nullptr;
    QPushButton* btnFindCardNO = nullptr;
    QPushButton* btnPublicCardBalance = nullptr;
    QCheckBox* DBCB_IsCNBirth = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QPushButton* btnClose = nullptr;

    QPushButton* btnLossCard = nullptr;
    QPushButton* btnActivation = nullptr;
    QLineEdit* C_NewCardNO = nullptr;
    QLineEdit* C_NewPsw = nullptr;
    QLineEdit* C_NewPswRe = nullptr;
    QLabel* lblCheckCardNO = nullptr;
    QPushButton* btnCheckCardNO = nullptr;
    QPushButton* btnChangeCard = nullptr;
    QPushButton* btnWithDrawalCard = nullptr;
    QLineEdit* C_NewPsw2 = nullptr;
    QLineEdit* C_NewPswRe2 = nullptr;
    QPushButton* btnEditPsw = nullptr;
    QPushButton* btn_ForgetPSW = nullptr;
    QPushButton* btn_PSWSafe = nullptr;
    QWidget* m_pointsFrame = nullptr;
    QPushButton* btnCentConvert = nullptr;
};
