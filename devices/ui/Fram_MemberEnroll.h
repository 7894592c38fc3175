#pragma once

#include "devices/EnrollLinks.h"

#include <QWidget>

class QCheckBox;
class QPushButton;
class QWidget;

// The fingerprints of one customer on the customer form: up to three fingers
// (2 right index, 5 right little, 7 left index), each captured with its
// button, the boxes showing which are enrolled. The customer form calls, in
// this order: LoadMember, HasFingerprint while validating,
// KeepEnrolledTemplates before it writes the customer and SaveEnrollments
// with the saved customer's id after, DiscardNewEnrollments when it is
// destroyed, and DeleteMemberEnrollments when a customer is deleted.
class TFram_MemberEnroll : public QWidget
{
    Q_OBJECT
public:
    explicit TFram_MemberEnroll(QWidget* parent = nullptr);
    ~TFram_MemberEnroll() override;

    void LoadMember(int memberId);
    bool HasFingerprint() const;
    void KeepEnrolledTemplates();
    // Raises "顾客不存在" for an id below 1.
    void SaveEnrollments(int memberId);
    void DiscardNewEnrollments();
    void SetReadOnly(bool readOnly);
    static bool DeleteMemberEnrollments(int memberId);

    // A capture button's handler: registers the finger of the button's tag.
    void EnrollRegisterClick(QPushButton* button);

    bool Usable() const { return m_usable; }
    int MemberId() const { return m_links.OwnerId(); }
    const TEnrollLinks& Links() const { return m_links; }

    QPushButton* btnReg2 = nullptr;
    QPushButton* btnReg5 = nullptr;
    QPushButton* btnReg7 = nullptr;
    QWidget* pnlChecks = nullptr;
    QCheckBox* chkReg2 = nullptr;
    QCheckBox* chkReg5 = nullptr;
    QCheckBox* chkReg7 = nullptr;

private:
    QCheckBox* boxOf(int finger) const;

    TEnrollLinks m_links;
    bool m_usable = false;
    bool m_readOnly = false;
    int m_finger = 0;
};
