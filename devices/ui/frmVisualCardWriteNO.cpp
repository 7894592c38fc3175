/*
 * Writes prefixed card numbers to cards, singly or as a run. btnWriteClick hands the full number
 * to the supplied writer; on success it may advance the number and start the timer, whose tick
 * calls btnWriteClick again. The same timer also serves a retry after a failure. The checked radio
 * button decides the card kind passed to writer and reader, the window title and whether the
 * blank-card button shows. C_AutoLoopWrite governs both the run and the state of btnWrite.
 */
#include "devices/ui/frmVisualCardWriteNO.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "devices/dm_CardDevice.h"
#include "devices/ui/CentreOnMainForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

TfrmVisualCardWriteNO::TfrmVisualCardWriteNO(TDM_VisualCard::Windows::Writer writer, QWidget* parent)
    : QDialog(parent), m_writer(std::move(writer))
{
    setObjectName(QStringLiteral("frmVisualCardWriteNO"));
    setMinimumWidth(340);
    auto* layout = new QVBoxLayout(this);

    auto* makeBox = new QGroupBox(QStringLiteral("制卡信息"), this);
    auto* grid = new QGridLayout(makeBox);
    auto edit = [this](const char* name, bool readOnly) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(readOnly);
        return e;
    };
    C_Prefix = edit("C_Prefix", false);
    C_CardNO = edit("C_CardNO", false);
    C_FullCardNO = edit("C_FullCardNO", true);
    grid->addWidget(new QLabel(QStringLiteral("前    缀"), makeBox), 0, 0);
    grid->addWidget(C_Prefix, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("卡    号"), makeBox), 1, 0);
    grid->addWidget(C_CardNO, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("完整卡号"), makeBox), 2, 0);
    grid->addWidget(C_FullCardNO, 2, 1);
    C_CardNO_AutoIncrement = new QCheckBox(QStringLiteral("卡号自动递增"), makeBox);
    C_CardNO_AutoIncrement->setObjectName(QStringLiteral("C_CardNO_AutoIncrement"));
    C_AutoLoopWrite = new QCheckBox(QStringLiteral("自动循环制卡"), makeBox);
    C_AutoLoopWrite->setObjectName(QStringLiteral("C_AutoLoopWrite"));
    grid->addWidget(C_CardNO_AutoIncrement, 3, 0, 1, 2);
    grid->addWidget(C_AutoLoopWrite, 4, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    btnWrite = new QPushButton(QStringLiteral("制卡"), makeBox);
    btnWrite->setObjectName(QStringLiteral("btnWrite"));
    btnRead = new QPushButton(QStringLiteral("读卡"), makeBox);
    btnRead->setObjectName(QStringLiteral("btnRead"));
    buttons->addStretch();
    buttons->addWidget(btnWrite);
    buttons->addWidget(btnRead);
    grid->addLayout(buttons, 5, 0, 1, 2);
    layout->addWidget(makeBox);

    auto* currentBox = new QGroupBox(QStringLiteral("当前卡信息"), this);
    auto* currentLayout = new QGridLayout(currentBox);
    C_CurCardNO = edit("C_CurCardNO", true);
    currentLayout->addWidget(new QLabel(QStringLiteral("卡    号"), currentBox), 0, 0);
    currentLayout->addWidget(C_CurCardNO, 0, 1);
    btnResumeBlankCard = new QPushButton(QStringLiteral("将该卡恢复为白卡"), currentBox);
    btnResumeBlankCard->setObjectName(QStringLiteral("btnResumeBlankCard"));
    currentLayout->addWidget(btnResumeBlankCard, 1, 1);
    layout->addWidget(currentBox);

    auto* kindBox = new QGroupBox(QStringLiteral("制卡类型"), this);
    kindBox->setObjectName(QStringLiteral("rgWriteCategory"));
    auto* kindLayout = new QHBoxLayout(kindBox);
    rbMagnetic = new QRadioButton(QStringLiteral("磁卡"), kindBox);
    rbChip = new QRadioButton(QStringLiteral("IC卡"), kindBox);
    kindLayout->addWidget(rbMagnetic);
    kindLayout->addWidget(rbChip);
    // The ids 0 and 1 are the card kinds that CardKind returns and that the writer and
    // ReadCardNumber receive, so they must not be renumbered on their own.
    rgWriteCategory = new QButtonGroup(this);
    rgWriteCategory->addButton(rbMagnetic, 0);
    rgWriteCategory->addButton(rbChip, 1);
    layout->addWidget(kindBox);

    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    layout->addWidget(StatusBar);

    Timer = new QTimer(this);
    Timer->setInterval(100);
    // The stop makes each start good for one tick, so every further card needs btnWriteClick to
    // start the timer again.
    connect(Timer, &QTimer::timeout, this, [this] {
        Timer->stop();
        btnWriteClick(); // also while the button is disabled for the run
    });

    // Both edits feed the read-only full number, also when btnWriteClick sets the next number in
    // code, since textChanged fires for that too.
    connect(C_Prefix, &QLineEdit::textChanged, this, &TfrmVisualCardWriteNO::UpdateFullNumber);
    connect(C_CardNO, &QLineEdit::textChanged, this, &TfrmVisualCardWriteNO::UpdateFullNumber);
    connect(C_AutoLoopWrite, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            btnWrite->setEnabled(true);
    });
    // A switch emits idToggled twice, for the button going off and the one going on; one reaction
    // is enough.
    connect(rgWriteCategory, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            CardKindChanged();
    });
    connect(btnWrite, &QPushButton::clicked, this, &TfrmVisualCardWriteNO::btnWriteClick);
    connect(btnRead, &QPushButton::clicked, this, &TfrmVisualCardWriteNO::btnReadClick);
    connect(btnResumeBlankCard, &QPushButton::clicked, this, &TfrmVisualCardWriteNO::btnResumeBlankCardClick);

    SetCardKind(0);
    CardKindChanged();
}

void TfrmVisualCardWriteNO::ShowMaking(const TDM_VisualCard::Windows::Writer& writer)
{
    TfrmVisualCardWriteNO window(writer);
    CentreOnMainForm(&window);
    window.exec();
}

// checkedId is -1 while no button is checked, which qMax turns into 0, the magnetic kind.
int TfrmVisualCardWriteNO::CardKind() const
{
    return qMax(0, rgWriteCategory->checkedId());
}

// Any value except 1 selects the magnetic kind, so after SetCardKind(2) CardKind returns 0.
void TfrmVisualCardWriteNO::SetCardKind(int kind)
{
    (kind == 1 ? rbChip : rbMagnetic)->setChecked(true);
}

void TfrmVisualCardWriteNO::CardKindChanged()
{
    const bool chip = CardKind() == 1;
    btnResumeBlankCard->setVisible(chip);
    setWindowTitle(chip ? QStringLiteral("可视卡制卡（IC卡）") : QStringLiteral("可视卡制卡（磁卡）"));
}

// The parts are joined as text, so leading zeros survive: prefix "88" and number "0012" give
// "880012".
void TfrmVisualCardWriteNO::UpdateFullNumber()
{
    C_FullCardNO->setText(C_Prefix->text() + C_CardNO->text());
}

void TfrmVisualCardWriteNO::btnWriteClick()
{
    StatusBar->showMessage(QStringLiteral("插入卡,等待操作..."));
    btnWrite->setEnabled(false);
    btnRead->setEnabled(false);
    UpdateFullNumber();
    // This copy is the number handed to the writer; the increment below changes the edits before
    // the method ends.
    const QString number = C_FullCardNO->text();
    try {
        bool written = false;
        // The inner catch turns a writer's exception into an unwritten card, so it leads to the
        // retry question instead of the outer warning. The error text stays in the status bar
        // while the question is open.
        try {
            // An empty writer is not called and counts as a failure.
            written = m_writer && m_writer(CardKind(), number);
        } catch (const std::exception& e) {
            StatusBar->showMessage(ErrorText(e));
        }
        if (written) {
            C_CurCardNO->setText(number);
            QCoreApplication::processEvents();
            // The number advances after a success only, so a retried card keeps its number.
            if (C_CardNO_AutoIncrement->isChecked())
                C_CardNO->setText(TDM_VisualCard::NextCardNumber(C_CardNO->text()));
            if (C_AutoLoopWrite->isChecked()) {
                // The next card follows one 100 ms tick later; no success box appears, as it would
                // halt the run.
                Timer->start();
            } else {
                Timer->stop();
                Messenger().showMessage(QStringLiteral("制卡成功"));
            }
        } else if (Messenger().askTitled(QStringLiteral("制卡失败"), QStringLiteral("制卡失败,是否重新制卡"),
                                         IMessenger::Yes | IMessenger::No) == IMessenger::Yes) {
            // A retry goes through the timer as well, so this call returns before the next attempt
            // begins, whether or not the loop is on.
            Timer->start();
        } else {
            // Declining ends the run; the toggled handler then enables btnWrite again.
            C_AutoLoopWrite->setChecked(false);
        }
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
    }
    // During a run the button stays disabled, so a click cannot start a second write between two
    // ticks.
    btnWrite->setEnabled(!C_AutoLoopWrite->isChecked());
    btnRead->setEnabled(true);
    StatusBar->showMessage(QStringLiteral("操作结束"));
}

void TfrmVisualCardWriteNO::btnReadClick()
{
    StatusBar->showMessage(QStringLiteral("插入卡,等待操作..."));
    // Cleared first, so that a failed read does not leave the previous card's number standing.
    C_CurCardNO->clear();
    try {
        QString number;
        DM_VisualCard->ReadCardNumber(CardKind(), number);
        C_CurCardNO->setText(number);
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
    }
    StatusBar->showMessage(QStringLiteral("操作结束"));
}

void TfrmVisualCardWriteNO::btnResumeBlankCardClick()
{
    try {
        // The raise for a null dm_CardDevice is caught below and shown like a failure of the
        // restore itself.
        if (!dm_CardDevice)
            RaiseError(QStringLiteral("卡机没有初始化"));
        dm_CardDevice->RestoreBlankCard();
        Messenger().showMessage(QStringLiteral("恢复为白卡成功"));
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
    }
    StatusBar->showMessage(QStringLiteral("操作结束"));
}
