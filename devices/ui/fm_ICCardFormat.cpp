/*
 * Runs the window that writes card numbers to blank chip cards and turns member cards back into
 * blank ones. Card events arrive through the owner guard at OnCardChanged, which refreshes the
 * display and buttons and may queue an automatic make. The button and the automatic path meet in
 * MakeCardFromInput, which passes the joined number to m_making and then blocks in the result box.
 * Pulling the card raises another card event, and that closes the box.
 */
#include "devices/ui/fm_ICCardFormat.h"

#include "core/Messenger.h"
#include "core/dm_DAO.h"
#include "devices/CardEventOwnerGuard.h"
#include "devices/ui/fm_ICCardMakeResult.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>

namespace {

// Letters typed into the number fields become upper case.
class UpperCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Each text is acceptable, so no character is refused here; the validator serves only to
    // rewrite the input in place, \"ab1\" becoming \"AB1\".
    State validate(QString& input, int& /*pos*/) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

QLineEdit* numberEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setValidator(new UpperCaseValidator(edit));
    return edit;
}

// Gives the first visible main window, or null when there is none; ShowCardMaking then centres on
// the primary screen.
QWidget* mainForm()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible())
            return w;
    return nullptr;
}

} // namespace

Tfm_ICCardFormat::Tfm_ICCardFormat(const QByteArray& previousKey, bool readOnly, QWidget* parent)
    : QDialog(parent), m_previousKey(previousKey), m_readOnly(readOnly), m_making(dm_CardDevice, dm_DAO)
{
    setWindowTitle(QStringLiteral("IC卡制卡"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* makeGroup = new QGroupBox(QStringLiteral("白卡制卡"), this);
    edit_CardNo_Part1 = numberEdit(makeGroup, "edit_CardNo_Part1");
    Edit_CardNo_Part2 = numberEdit(makeGroup, "Edit_CardNo_Part2");
    Edit_CardNo = new QLineEdit(makeGroup);
    Edit_CardNo->setObjectName(QStringLiteral("Edit_CardNo"));
    Edit_CardNo->setReadOnly(true);
    CheckBox_CodeAutoAdd = new QCheckBox(QStringLiteral("卡号自动递增"), makeGroup);
    CheckBox_CodeAutoAdd->setObjectName(QStringLiteral("CheckBox_CodeAutoAdd"));
    CheckBox_AutoMakeCard = new QCheckBox(QStringLiteral("插入白卡后自动制卡"), makeGroup);
    CheckBox_AutoMakeCard->setObjectName(QStringLiteral("CheckBox_AutoMakeCard"));
    Btn_MakeCard = new QPushButton(QStringLiteral("白卡制卡"), makeGroup);
    Btn_MakeCard->setObjectName(QStringLiteral("Btn_MakeCard"));
    auto* note = new QLabel(
        QStringLiteral("卡号总长度不得超过16个字符,前缀里可以包含字母和数字,卡号里只能是数字。"), makeGroup);
    note->setWordWrap(true);
    QPalette red = note->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    note->setPalette(red);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("前坠"), edit_CardNo_Part1);
    fields->addRow(QStringLiteral("卡号"), Edit_CardNo_Part2);
    fields->addRow(QStringLiteral("完整卡号"), Edit_CardNo);
    auto* makeLayout = new QVBoxLayout(makeGroup);
    makeLayout->addLayout(fields);
    makeLayout->addWidget(CheckBox_CodeAutoAdd);
    makeLayout->addWidget(CheckBox_AutoMakeCard);
    makeLayout->addWidget(Btn_MakeCard, 0, Qt::AlignRight);
    makeLayout->addWidget(note);

    auto* restoreGroup = new QGroupBox(QStringLiteral("恢复为白卡"), this);
    Btn_ResumeBlankCard = new QPushButton(QStringLiteral("将该卡恢复为白卡"), restoreGroup);
    Btn_ResumeBlankCard->setObjectName(QStringLiteral("Btn_ResumeBlankCard"));
    auto* restoreLayout = new QVBoxLayout(restoreGroup);
    restoreLayout->addWidget(Btn_ResumeBlankCard, 0, Qt::AlignRight);

    auto* currentGroup = new QGroupBox(QStringLiteral("当前卡信息"), this);
    Edit_CurrentCardNo = new QLineEdit(currentGroup);
    Edit_CurrentCardNo->setObjectName(QStringLiteral("Edit_CurrentCardNo"));
    Edit_CurrentCardNo->setReadOnly(true);
    auto* currentLayout = new QFormLayout(currentGroup);
    currentLayout->addRow(QStringLiteral("卡号"), Edit_CurrentCardNo);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makeGroup);
    layout->addWidget(restoreGroup);
    layout->addWidget(currentGroup);

    connect(edit_CardNo_Part1, &QLineEdit::textChanged, this, &Tfm_ICCardFormat::edit_CardNo_Part1Change);
    connect(Edit_CardNo_Part2, &QLineEdit::textChanged, this, &Tfm_ICCardFormat::Edit_CardNo_Part2Change);
    connect(CheckBox_AutoMakeCard, &QCheckBox::clicked, this, &Tfm_ICCardFormat::CheckBox_AutoMakeCardClick);
    connect(Btn_MakeCard, &QPushButton::clicked, this, &Tfm_ICCardFormat::Btn_MakeCardClick);
    connect(Btn_ResumeBlankCard, &QPushButton::clicked, this, &Tfm_ICCardFormat::Btn_ResumeBlankCardClick);

    resize(329, 355);
    // The result box and the event guard come after the widgets because OnCardChanged uses all of
    // them. From the guard on, card events can reach this window, so widgets added later belong
    // above this point.
    m_result = new Tfm_ICCardMakeResult(this);
    m_owner = std::make_unique<TCardEventOwnerGuard>([this](QObject* sender) { OnCardChanged(sender); });
    UpdateButtons();
}

// The destructor has to be defined here, where TCardEventOwnerGuard is a complete type; the header
// only declares it, and unique_ptr cannot delete an incomplete type.
Tfm_ICCardFormat::~Tfm_ICCardFormat()
{
    // The previous owner gets the card events back before the window goes.
    m_owner.reset();
}

void Tfm_ICCardFormat::ShowCardMaking(const QByteArray& previousKey, bool readOnly)
{
    Tfm_ICCardFormat window(previousKey, readOnly, mainForm());
    // Subtracting the window's own centre gives its top left corner. With the main window centred
    // at (800, 500) and this one 329 x 355, rect().center() is (164, 177) and the window moves to
    // (636, 323).
    if (QWidget* form = mainForm())
        window.move(form->frameGeometry().center() - window.rect().center());
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.exec();
}

void Tfm_ICCardFormat::OnCardChanged(QObject* /*sender*/)
{
    const bool present = dm_CardDevice && dm_CardDevice->IsCardPresent();
    // A card that is present but not a system card shows an empty number, the same as no card.
    Edit_CurrentCardNo->setText(present && dm_CardDevice->IsSystemCard() ? dm_CardDevice->CardNo()
                                                                         : QString());
    // The card was pulled out.
    if (!present && m_result->isVisible())
        m_result->CloseResult();
    UpdateButtons();
    // The card is made once the facade has finished with this event (and
    // the machine watches for the card again, so that pulling it closes the
    // result box).
    if (present && CheckBox_AutoMakeCard->isChecked() && !m_readOnly && !m_autoMakePending) {
        // The flag lets several card events before the timer fires queue only one make.
        m_autoMakePending = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before the make, which blocks in the result box, so that a card event
            // arriving meanwhile can queue the next one. The card and the check box are tested
            // again because both may have changed since the event.
            m_autoMakePending = false;
            if (dm_CardDevice && dm_CardDevice->IsCardPresent() && CheckBox_AutoMakeCard->isChecked())
                MakeCardFromInput();
        });
    }
}

void Tfm_ICCardFormat::UpdateButtons()
{
    // m_making is asked only when the window is not read only and a card device exists; otherwise
    // both buttons are disabled.
    Btn_ResumeBlankCard->setEnabled(!m_readOnly && dm_CardDevice && m_making.CanRestore());
    Btn_MakeCard->setEnabled(!m_readOnly && dm_CardDevice &&
                             m_making.CanMake(CheckBox_AutoMakeCard->isChecked()));
    CheckBox_AutoMakeCard->setEnabled(!m_readOnly);
}

// There are three outcomes. Success may advance the number and shows the success box; ENotRecorded
// gives a warning and the failure box; another exception gives only a warning. The number stays as
// it was after either failure.
void Tfm_ICCardFormat::MakeCardFromInput()
{
    QString sign;
    try {
        sign = m_making.MakeCard(Edit_CardNo->text());
    } catch (const TICCardMaking::ENotRecorded& e) {
        Messenger().showMessage(e.message(), IMessenger::Warning);
        m_result->ShowResult(false);
        return;
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
        return;
    }
    // The number is advanced before the box opens because ShowResult returns only when the box
    // closes. Setting the text also fires textChanged, so Edit_CardNo already holds the next full
    // number when the next card arrives.
    if (CheckBox_CodeAutoAdd->isChecked())
        Edit_CardNo_Part2->setText(TICCardMaking::NextNumberPart(Edit_CardNo_Part2->text()));
    // Stays until the card is pulled out.
    m_result->ShowResult(true);
}

void Tfm_ICCardFormat::Btn_MakeCardClick()
{
    MakeCardFromInput();
}

// A restore that did nothing and one that threw both end in a warning; the request to pull out the
// card appears only after a restore that did something.
void Tfm_ICCardFormat::Btn_ResumeBlankCardClick()
{
    try {
        if (m_making.RestoreBlankCard(m_previousKey) == TCardRestoreResult::NothingDone) {
            Messenger().showMessage(QStringLiteral("该卡没有被恢复为空卡：卡机上没有可以恢复的IC卡"),
                                    IMessenger::Warning);
            return;
        }
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
        return;
    }
    Messenger().showMessage(QStringLiteral("该卡已被恢复为空卡，请拔卡"));
}

// CanMake takes the check box state, so the make button has to be evaluated again. The clicked
// signal comes from the user's clicks and not from setChecked, so code that sets the box must call
// UpdateButtons itself.
void Tfm_ICCardFormat::CheckBox_AutoMakeCardClick()
{
    UpdateButtons();
}

// The full number is the plain joining of both parts: prefix \"AB\" and number \"0012\" give
// \"AB0012\". MakeCardFromInput reads only this joined field, so both change handlers must keep it
// current.
void Tfm_ICCardFormat::edit_CardNo_Part1Change()
{
    Edit_CardNo->setText(edit_CardNo_Part1->text() + Edit_CardNo_Part2->text());
}

void Tfm_ICCardFormat::Edit_CardNo_Part2Change()
{
    Edit_CardNo->setText(edit_CardNo_Part1->text() + Edit_CardNo_Part2->text());
}
