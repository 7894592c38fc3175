/*
 * Shows a member in edits, checks the input and writes it back together with the photo and the
 * fingerprints. Three states work together: m_record is the row last loaded or saved, m_shown is
 * what the fields gave at that moment, and m_loaded is what a save is checked against. Record lays
 * the edits over m_record, and the change test, the validation and the save all start from it.
 * LoadMember comes first, with 0 for an empty form, and StartNewMember may follow. SaveMember does
 * not validate, so the caller runs ValidateInput before it.
 */
#include "members/ui/fram_MemberInfo.h"

#include "core/CommonFunctions.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "devices/ui/Fram_PersonEnroll.h"
#include "members/DM_Member.h"
#include "members/MemberController.h"
#include "members/dmImageOperate.h"
#include "members/ui/fram_MemberPicture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QString kStampFormat = QStringLiteral("yyyy年MM月dd日 HH:mm:ss");

// An invalid time gives an empty text, so a member not yet saved shows blank stamps.
QString StampText(const QDateTime& dt)
{
    return dt.isValid() ? dt.toString(kStampFormat) : QString();
}

// Wide enough for the text in the edit's font, with its frame and margins:
// a stamp is read whole, never scrolled.
int EditWidthFor(const QLineEdit* edit, const QString& text)
{
    const QMargins margins = edit->textMargins();
    const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
    // QLineEdit keeps two pixels of its own on each side of the text.
    return edit->fontMetrics().horizontalAdvance(text) + margins.left() + margins.right() + 2 * frame + 4 + 2;
}

} // namespace

TFram_MemberInfo::TFram_MemberInfo(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Fram_MemberInfo"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    auto* left = new QVBoxLayout;
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(3);
    // Puts the label in the given column and the edit in the next one, so two pairs fill columns 0
    // to 3 and a span of 3 covers columns 1 to 3. The object name is what Edit searches for, so
    // renaming one breaks its callers.
    auto edit = [&](const char* name, int row, int col, const QString& caption, int span = 1) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        grid->addWidget(new QLabel(caption, this), row, col, Qt::AlignRight);
        grid->addWidget(e, row, col + 1, 1, span);
        return e;
    };
    m_name = edit("DBEh_Name", 0, 0, QStringLiteral("顾客姓名"));
    m_name->setMaxLength(20);
    m_shortCode = edit("DBEh_ShortCode", 0, 2, QStringLiteral("拼音简码"));
    // Must agree with the cut to 10 characters in UpdateShortCode; with a smaller limit the edit
    // would drop characters and never equal the computed code.
    m_shortCode->setMaxLength(10);
    grid->addWidget(new QLabel(QStringLiteral("性别"), this), 1, 0, Qt::AlignRight);
    m_sex = new QComboBox(this);
    m_sex->setObjectName(QStringLiteral("DBCBXEh_Sex"));
    // StartNewMember selects index 0, so the order of these entries decides the preset for a new
    // member.
    m_sex->addItems({QStringLiteral("女"), QStringLiteral("男")});
    grid->addWidget(m_sex, 1, 1);
    m_code = edit("DBEh_Code", 1, 2, QStringLiteral("顾客编码"));
    m_code->setMaxLength(20);
    m_birthday = edit("C_Birthday", 2, 0, QStringLiteral("生　　日"));
    // In this mask a 0 allows a digit but does not require it, so the year can stay blank for a
    // birthday such as -01-01.
    m_birthday->setInputMask(QStringLiteral("0000-00-00; "));
    m_lunar = new QCheckBox(QStringLiteral("农历"), this);
    m_lunar->setObjectName(QStringLiteral("C_IsCNBirth"));
    grid->addWidget(m_lunar, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("生日格式：-01-01,1980-01-01"), this), 2, 3);
    m_cardId = edit("DBEh_CardID", 3, 0, QStringLiteral("身份证号"), 3);
    m_mobile = edit("DBEh_MobilePhone", 4, 0, QStringLiteral("移动电话"));
    m_tel = edit("DBEh_Tel", 4, 2, QStringLiteral("联系电话"));
    m_postCode = edit("DBEh_PostCode", 5, 0, QStringLiteral("邮　　编"));
    m_introducer = edit("DBEh_Introducer", 5, 2, QStringLiteral("介 绍 人"));
    m_address = edit("DBEh_Address", 6, 0, QStringLiteral("地　　址"), 3);
    grid->addWidget(new QLabel(QStringLiteral("备　　注"), this), 7, 0, Qt::AlignRight | Qt::AlignTop);
    m_remark = new QPlainTextEdit(this);
    m_remark->setObjectName(QStringLiteral("DBEh_Remark"));
    m_remark->setFixedHeight(44);
    grid->addWidget(m_remark, 7, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    for (QLineEdit* e : {m_name, m_code, m_birthday, m_mobile, m_postCode})
        e->setMinimumWidth(120);
    left->addLayout(grid);

    m_enroll = new TFram_MemberEnroll(this);
    left->addWidget(m_enroll);

    m_stamps = new QWidget(this);
    m_stamps->setObjectName(QStringLiteral("pnl_Botton"));
    // Disabling the panel disables the edits in it as well, so the stamps can be read but not
    // changed.
    m_stamps->setEnabled(false);
    auto* stampGrid = new QGridLayout(m_stamps);
    stampGrid->setContentsMargins(0, 0, 0, 0);
    auto stamp = [&](int row, int col, const QString& caption) {
        auto* e = new QLineEdit(m_stamps);
        stampGrid->addWidget(new QLabel(caption, m_stamps), row, col, Qt::AlignRight);
        stampGrid->addWidget(e, row, col + 1);
        return e;
    };
    m_createMan = stamp(0, 0, QStringLiteral("创 建 人"));
    m_createTime = stamp(0, 2, QStringLiteral("创建时间"));
    m_editMan = stamp(1, 0, QStringLiteral("修 改 人"));
    m_editTime = stamp(1, 2, QStringLiteral("修改时间"));
    // The widest time a stamp shows (two-digit parts at their widest).
    const QString widest = QDateTime(QDate(2088, 12, 28), QTime(20, 58, 58)).toString(kStampFormat);
    for (QLineEdit* e : {m_createTime, m_editTime})
        e->setMinimumWidth(EditWidthFor(e, widest));
    left->addWidget(m_stamps);
    left->addStretch();
    outer->addLayout(left, 1);

    m_picture = new TFram_MemberPicture(this);
    // The folder comes from the image module, else from DMSys, else it is empty, so the form can
    // be built without either.
    m_picture->Setup(dm_ImageOperate ? dm_ImageOperate->LocalFolder()
                                     : (DMSys ? DMSys->GetLocalImagePath() : QString()),
                     QString());
    outer->addWidget(m_picture, 0, Qt::AlignTop);

    m_shortCode->installEventFilter(this);
    // The textEdited signal fires for typing but not for setText, so loading a member does not
    // replace its stored short code with a computed one.
    connect(m_name, &QLineEdit::textEdited, this, &TFram_MemberInfo::UpdateShortCode);
    m_birthday->setText(QString());
}

TFram_MemberInfo::~TFram_MemberInfo()
{
    // Fingerprints captured and not saved go; the stored member's stay
    // (also when it was shown again after a save, or after a refused one).
    m_enroll->DiscardNewEnrollments();
}

bool TFram_MemberInfo::eventFilter(QObject* watched, QEvent* event)
{
    // Entering the short code edit computes it again from the name. A code typed by hand therefore
    // lasts until the name is edited or this edit gets the focus again. The event is passed on, so
    // the edit still receives its focus.
    if (watched == m_shortCode && event->type() == QEvent::FocusIn)
        UpdateShortCode();
    return QWidget::eventFilter(watched, event);
}

QLineEdit* TFram_MemberInfo::Edit(const QString& name) const
{
    // Gives null for an unknown name. The stamp edits have no object name and are not found by
    // their role.
    return findChild<QLineEdit*>(name);
}

void TFram_MemberInfo::UpdateShortCode()
{
    if (m_readOnly)
        return;
    const QString initials = GetPinyinInitials(m_name->text()).left(10);
    if (initials != m_shortCode->text())
        m_shortCode->setText(initials);
}

void TFram_MemberInfo::ShowStampTexts()
{
    m_createMan->setText(m_record.CreateMan);
    m_createTime->setText(StampText(m_record.CreateTime));
    m_editMan->setText(m_record.EditMan);
    m_editTime->setText(StampText(m_record.EditTime));
}

void TFram_MemberInfo::LoadMember(int memberId)
{
    m_stamps->setVisible(ShowStamps);
    // The state is read before the record: a change made in between makes
    // the save refuse rather than overwrite it.
    m_loaded = TMemberInfo::LoadedState(memberId);
    // An id of 0 or less reads nothing from the database and ends in an empty form; a positive id
    // needs DMSys for its connection.
    if (memberId > 0)
        m_loaded.Take(DMSys->Connection());
    m_record = memberId > 0 ? TMemberInfo::Load(memberId) : TMemberRecord();
    m_name->setText(m_record.Name);
    m_shortCode->setText(m_record.ShortCode);
    // A stored text that is not in the list selects the first entry, and an empty one selects
    // nothing.
    m_sex->setCurrentIndex(qMax(0, m_sex->findText(m_record.Sex)));
    if (m_record.Sex.isEmpty())
        m_sex->setCurrentIndex(-1);
    m_code->setText(m_record.Code);
    m_birthday->setText(m_record.Birthday);
    m_lunar->setChecked(m_record.IsCNBirth);
    m_cardId->setText(m_record.CardID);
    m_mobile->setText(m_record.MobilePhone);
    m_tel->setText(m_record.Tel);
    m_postCode->setText(m_record.PostCode);
    m_introducer->setText(m_record.Introducer);
    m_address->setText(m_record.Address);
    m_remark->setPlainText(m_record.Remark);
    ShowStampTexts();
    m_picture->ThumbnailName = m_record.SketchImage;
    m_picture->MainImageName = m_record.MainImage;
    m_picture->Changed = false;
    m_picture->LoadThumbnail(m_record.SketchImage);
    const bool enroll = DMSys && DMSys->GetEnrollEnabled();
    // With enrolment off the panel is hidden and not loaded; SaveMember and HasFingerprintSelected
    // later go by this visibility.
    m_enroll->setVisible(enroll);
    if (enroll)
        m_enroll->LoadMember(m_record.ID);
    // Taken last and from the edits, not from m_record: a text that an edit shortens or reformats
    // would otherwise count as a change by the operator.
    m_shown = Record();
}

// Sets just the code and the sex and leaves the other edits as they are; LoadMember(0) is what
// empties them. The record becomes a fresh one, so the next save treats it as a new member.
void TFram_MemberInfo::StartNewMember()
{
    if (m_readOnly)
        return;
    m_record = TMemberRecord();
    QString code;
    // Without DM_Member the code stays empty for the operator to fill in.
    if (DM_Member)
        DM_Member->NextMemberCode(code);
    m_code->setText(code);
    m_sex->setCurrentIndex(0);
    // The proposed code and sex belong to the starting state, so an untouched new form does not
    // count as changed.
    m_shown = Record();
    if (m_name->isVisible())
        m_name->setFocus();
}

TMemberRecord TFram_MemberInfo::Record() const
{
    // Starting from the stored record keeps what has no edit here: the id, the stamps and the
    // image names.
    TMemberRecord r = m_record;
    r.Name = m_name->text();
    r.ShortCode = m_shortCode->text();
    r.Sex = m_sex->currentText();
    r.Code = m_code->text();
    // Reads displayText because text() leaves out the mask's blanks; with them, year, month and
    // day stay at fixed positions even when the year is empty.
    r.Birthday = TMemberInfo::BirthdayText(m_birthday->displayText());
    r.IsCNBirth = m_lunar->isChecked();
    r.CardID = m_cardId->text();
    r.MobilePhone = m_mobile->text();
    r.Tel = m_tel->text();
    r.PostCode = m_postCode->text();
    r.Introducer = m_introducer->text();
    r.Address = m_address->text();
    r.Remark = m_remark->toPlainText();
    return r;
}

bool TFram_MemberInfo::IsChanged() const
{
    const TMemberRecord r = Record();
    const TMemberRecord& s = m_shown;
    // Stamps and image names are not compared; the picture reports through its own flag. A new
    // field needs a place here as well as in LoadMember and Record, or edits to it go unnoticed.
    return m_picture->Changed || r.ID != s.ID || r.Name != s.Name || r.ShortCode != s.ShortCode ||
           r.Sex != s.Sex || r.Code != s.Code || r.Birthday != s.Birthday || r.IsCNBirth != s.IsCNBirth ||
           r.CardID != s.CardID || r.MobilePhone != s.MobilePhone || r.Tel != s.Tel ||
           r.PostCode != s.PostCode || r.Introducer != s.Introducer || r.Address != s.Address ||
           r.Remark != s.Remark;
}

bool TFram_MemberInfo::ValidateInput()
{
    const TMemberRecord r = Record();
    QString field;
    const QString error = TMemberInfo::CheckRecord(r, &field);
    if (!error.isEmpty()) {
        // Errors in fields other than the name and the birthday send the focus to the code edit.
        QWidget* target = field == QLatin1String("Name")       ? m_name
                          : field == QLatin1String("Birthday") ? m_birthday
                                                               : m_code;
        // The focus is set before the error is raised, because raising leaves the function.
        if (target->isEnabled() && target->isVisible())
            target->setFocus();
        RaiseError(error);
    }
    // A duplicate name is a question and not an error: any answer but Yes gives false. Without the
    // controller the name is not checked.
    if (MemberController && !MemberController->IsMemberNameFree(r.ID, r.Name)) {
        if (Messenger().askTitled(QStringLiteral("提示"), QStringLiteral("发现姓名已经存在,是否继续?"),
                                  IMessenger::Yes | IMessenger::No,
                                  IMessenger::Information) != IMessenger::Yes) {
            if (m_name->isVisible())
                m_name->setFocus();
            return false;
        }
    }
    return true;
}

int TFram_MemberInfo::SaveMember()
{
    if (m_readOnly)
        return 0;
    TMemberRecord r = Record();
    const QString man = DMSys ? DMSys->CurrentUser().UserName : QString();
    const QDateTime now = DMSys ? DMSys->GetNow() : QDateTime::currentDateTime();
    // An id of 0 means a new member and gets the creation stamps. A stored member gets the edit
    // stamps and keeps its creation stamps, which came along in the copied record.
    if (r.ID != 0) {
        r.EditMan = man;
        r.EditTime = now;
    } else {
        r.CreateMan = man;
        r.CreateTime = now;
    }
    // New pictures are stored first and the old files deleted only once the
    // row holds the new names: a failed save loses no photo.
    QStringList oldFiles;
    QStringList newFiles;
    // Three cases: an unchanged picture leaves both lists empty and keeps the names; a new one
    // puts the old names in oldFiles and the stored ones in newFiles; a removed one clears the
    // names and adds nothing new, so the old files go after the write.
    if (m_picture->Changed) {
        oldFiles << r.SketchImage << r.MainImage;
        r.SketchImage.clear();
        r.MainImage.clear();
        if (!m_picture->GetPicture().isNull()) {
            m_picture->StorePicture(r.SketchImage, r.MainImage);
            newFiles << r.SketchImage << r.MainImage;
        }
    }
    try {
        r.ID = TMemberInfo::Write(r, &m_loaded);
    } catch (const EChangedElsewhere&) {
        for (const QString& f : newFiles)
            m_picture->DeleteStoredImage(f);
        ShowStoredMember();
        throw;
    } catch (...) {
        // After other failures the edits and m_record stay as they were, ready for another try.
        // The files just stored are deleted, so the picture must count as changed again for the
        // next save to store it.
        for (const QString& f : newFiles)
            m_picture->DeleteStoredImage(f);
        if (!newFiles.isEmpty())
            m_picture->Changed = true;
        throw;
    }
    // Runs only after the write has succeeded; an earlier call would keep fingerprints of a save
    // that was then refused.
    m_enroll->KeepEnrolledTemplates();
    for (const QString& f : oldFiles)
        m_picture->DeleteStoredImage(f);
    m_picture->Changed = false;
    m_picture->ThumbnailName = r.SketchImage;
    m_picture->MainImageName = r.MainImage;
    // The record must be replaced before m_shown is taken, because Record copies the id and the
    // stamps from it. Otherwise a new member would be shown with id 0.
    m_record = r;
    m_shown = Record();
    ShowStampTexts();
    // Asks whether the panel would show inside this form, which also holds while the form itself
    // is hidden. Enrolments are saved this late because a new member has no id before the write.
    if (m_enroll->isVisibleTo(this))
        m_enroll->SaveEnrollments(r.ID);
    // Stays true once a save has succeeded; loading another member does not reset it.
    m_saved = true;
    return r.ID;
}

void TFram_MemberInfo::ShowStoredMember()
{
    // Fingers captured on this form are dropped with its other edits.
    m_enroll->DiscardNewEnrollments();
    LoadMember(m_record.ID);
    // When the row is gone, the second load empties the form and sets the id to 0, so a later save
    // would create a new member.
    if (!m_loaded.Existed())
        LoadMember(0);
}

void TFram_MemberInfo::SetReadOnly(bool readOnly)
{
    // Besides the edits, this flag stops StartNewMember, UpdateShortCode and SaveMember.
    // LoadMember still works, so a member can be shown read-only.
    m_readOnly = readOnly;
    m_picture->SetReadOnly(readOnly);
    m_enroll->SetReadOnly(readOnly);
    // Starts from the form's own palette, so switching back gives the edits its normal base colour
    // again.
    QPalette tip = palette();
    tip.setColor(QPalette::Base,
                 readOnly ? palette().color(QPalette::ToolTipBase) : palette().color(QPalette::Base));
    for (QLineEdit* e : {m_name, m_shortCode, m_code, m_birthday, m_cardId, m_mobile, m_tel, m_postCode,
                         m_introducer, m_address}) {
        e->setReadOnly(readOnly);
        e->setPalette(tip);
    }
    m_remark->setReadOnly(readOnly);
    m_remark->setPalette(tip);
    // Combo boxes and check boxes have no read-only mode, so they are disabled instead.
    m_sex->setEnabled(!readOnly);
    m_lunar->setEnabled(!readOnly);
}

bool TFram_MemberInfo::HasFingerprintSelected() const
{
    // A hidden panel counts as no fingerprint, whatever it still holds.
    return m_enroll->isVisibleTo(this) && m_enroll->Usable() && m_enroll->HasFingerprint();
}

bool TFram_MemberInfo::DeleteMember(int memberId)
{
    // Works by id alone and touches no form, so one that shows this member keeps its contents.
    return TMemberInfo::DeleteMember(memberId);
}
