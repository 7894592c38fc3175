#pragma once

#include "devices/EnrollLinks.h"

#include <QWidget>

class QCheckBox;
class QPushButton;
class QWidget;

// The fingerprints of one person (a customer, an operator) on the person's
// form: up to three fingers (2 right index, 5 right little, 7 left index),
// each captured with its button, the boxes showing which are enrolled. The
// form calls, in this order: Load, HasFingerprint while validating,
// KeepEnrolledTemplates before it writes the person and SaveEnrollments with
// the saved person's id after, and DiscardNewEnrollments when it closes
// without saving. Templates nobody kept are deleted with the frame.
class TFram_PersonEnroll : public QWidget
{
    Q_OBJECT
public:
    TFram_PersonEnroll(TEnrollLinks::Table table, QWidget* parent);
    ~TFram_PersonEnroll() override;

    // Nothing happens (the frame stays inert) while fingerprints are not
    // available.
    void Load(int ownerId);
    bool HasFingerprint() const;
    void KeepEnrolledTemplates();
    // Raises the table's missing-owner text for an id below 1.
    void SaveEnrollments(int ownerId);
    void DiscardNewEnrollments();
    void SetReadOnly(bool readOnly);
    // A capture button's handler: registers the finger of the button's tag.
    void EnrollRegisterClick(QPushButton* button);

    bool Usable() const { return m_usable; }
    int OwnerId() const { return m_links.OwnerId(); }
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

// The customer form's fingerprints (link table MemberEnroll).
class TFram_MemberEnroll : public TFram_PersonEnroll
{
    Q_OBJECT
public:
    explicit TFram_MemberEnroll(QWidget* parent = nullptr);
    void LoadMember(int memberId) { Load(memberId); }
    int MemberId() const { return OwnerId(); }
    // Deletes a customer's templates and finger rows (when the customer is
    // deleted); false for an id below 1.
    static bool DeleteMemberEnrollments(int memberId);
};

// An operator's fingerprints (link table UserEnroll).
class TFram_UserEnroll : public TFram_PersonEnroll
{
    Q_OBJECT
public:
    explicit TFram_UserEnroll(QWidget* parent = nullptr);
    void LoadUser(int userId) { Load(userId); }
};
