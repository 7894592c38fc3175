#pragma once

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The program's one password prompt: the password of a user who holds the
// right of a named action (mode 1, system users), or the password of the
// current card (mode 3, member card), with the owner's fingerprint accepted
// in its place. The checker decides whether a typed password is right;
// without one no password is accepted.
class TfrmInputPSW : public QDialog
{
    Q_OBJECT
public:
    using Checker = std::function<bool(int id, const QString& password)>;

    // True when the prompt closed with OK: a password the checker accepted
    // or a matching fingerprint. Mode 1: defaultId is the user preselected
    // (the first listed when 0 or less); mode 3: the card handed to the
    // checker.
    static bool AskPassword(int mode, int fingerprintOwnerId, Checker checker, int defaultId,
                            const QString& captionText, const QString& purviewName,
                            QWidget* parent = nullptr);

    TfrmInputPSW(int mode, int fingerprintOwnerId, Checker checker, int defaultId, const QString& captionText,
                 const QString& purviewName, QWidget* parent = nullptr);
    ~TfrmInputPSW() override;

    // The fingerprint facade's verify result while the prompt lives.
    void FingerprintResult(bool matched);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void checkPassword();

    int m_mode;
    Checker m_checker;
    int m_defaultId;
    std::function<void(bool)> m_savedVerifyResult;
    bool m_ownsVerifyResult = false;

    QWidget* pnl_Select = nullptr;
    QComboBox* C_CheckPSWID = nullptr;
    QLineEdit* DBEh_Input = nullptr;
    QLabel* imgFingerprint = nullptr;
    QLabel* lblMsg = nullptr;
    QLabel* RzStatusPane1 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btn_EditPSW = nullptr;
};
