#pragma once

#include "core/WriteChecks.h"
#include "members/MemberInfo.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;
class TFram_MemberEnroll;
class TFram_MemberPicture;

// The customer record on a form: created, edited, checked and saved here,
// with the photo and (when enrolment is on) the fingerprints. The member
// dialog and the card dialog embed it.
class TFram_MemberInfo : public QWidget
{
    Q_OBJECT
public:
    explicit TFram_MemberInfo(QWidget* parent = nullptr);
    ~TFram_MemberInfo() override;

    // Shows the stamp panel (the card dialog hides it before loading).
    bool ShowStamps = true;

    void LoadMember(int memberId);
    void StartNewMember();
    // True when the input may be saved; raises the first hard failure (the
    // focus goes to the edit at fault); false when the operator declines a
    // duplicate name.
    bool ValidateInput();
    // The saved member's id; 0 when read-only. A member deleted or changed
    // on another workstation since it was loaded is not written: the form
    // then shows the member as it is stored now (empty, ID 0, when it was
    // deleted) and the refusal is raised (EChangedElsewhere).
    int SaveMember();
    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const { return m_readOnly; }
    bool HasFingerprintSelected() const;
    static bool DeleteMember(int memberId);

    int MemberId() const { return m_record.ID; }
    bool Saved() const { return m_saved; }
    TMemberRecord Record() const; // the record with the edits' values
    // Whether the operator changed the member (a field or the picture) since
    // it was loaded, started or saved.
    bool IsChanged() const;

    QLineEdit* Edit(const QString& name) const; // by object name
    QCheckBox* LunarBox() const { return m_lunar; }
    QComboBox* SexBox() const { return m_sex; }
    TFram_MemberPicture* Picture() const { return m_picture; }
    TFram_MemberEnroll* Enroll() const { return m_enroll; }
    QWidget* StampPanel() const { return m_stamps; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateShortCode();
    // After a refused save: the member as stored now, or an empty form when
    // it was deleted.
    void ShowStoredMember();
    void ShowStampTexts();

    TMemberRecord m_record;
    // What was loaded of the member, for the save to compare with.
    TLoadedState m_loaded;
    // What the fields showed when the member was loaded, started or saved.
    TMemberRecord m_shown;
    bool m_readOnly = false;
    bool m_saved = false;

    QLineEdit* m_name;
    QLineEdit* m_shortCode;
    QComboBox* m_sex;
    QLineEdit* m_code;
    QLineEdit* m_birthday;
    QCheckBox* m_lunar;
    QLineEdit* m_cardId;
    QLineEdit* m_mobile;
    QLineEdit* m_tel;
    QLineEdit* m_postCode;
    QLineEdit* m_introducer;
    QLineEdit* m_address;
    QPlainTextEdit* m_remark;
    QWidget* m_stamps;
    QLineEdit* m_createMan;
    QLineEdit* m_createTime;
    QLineEdit* m_editMan;
    QLineEdit* m_editTime;
    TFram_MemberPicture* m_picture;
    TFram_MemberEnroll* m_enroll;
};
