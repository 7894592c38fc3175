// The database initialisation window.
#include "shell/ui/frmInitDataBase.h"

#include "core/DMSys.h"
#include "core/Messenger.h"
#include "shell/InitDataBase.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

// Builds the window for stage 1, with the category boxes visible; NextClick() drives what follows.
TfrmInitDataBase::TfrmInitDataBase(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInitDataBase"));
    setWindowTitle(QStringLiteral("系统初始化"));

    auto* top = new QVBoxLayout(this);
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(new QLabel(QStringLiteral("进度："), this));
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setRange(0, 1);
    pbProgress->setValue(0);
    progressRow->addWidget(pbProgress, 1);
    top->addLayout(progressRow);

    auto* details = new QGroupBox(QStringLiteral("详细"), this);
    auto* detailsLayout = new QVBoxLayout(details);
    lblTitle = new QLabel(QStringLiteral("标题"), details);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblResult = new QLabel(QStringLiteral("初始化结果"), details);
    lblResult->setObjectName(QStringLiteral("lblResult"));
    lblResult->setWordWrap(true);
    lblResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    detailsLayout->addWidget(lblTitle);
    detailsLayout->addWidget(lblResult);
    top->addWidget(details);

    grpCategories = new QGroupBox(QStringLiteral("选择需要初始化的数据"), this);
    grpCategories->setObjectName(QStringLiteral("grpCategories"));
    auto* grid = new QGridLayout(grpCategories);
    int i = 0;
    for (const TInitDataBase::TCategory& c : TInitDataBase::Categories()) {
        auto* box = new QCheckBox(c.Caption, grpCategories);
        box->setObjectName(QStringLiteral("chkCategory%1").arg(c.Tag));
        // CategoryBox() and Initialise() identify a box by this property, not by its position in
        // m_boxes.
        box->setProperty("tag", c.Tag);
        box->setChecked(c.Checked);
        // Four boxes to a row: the sixth one, with i = 5, goes to row 1, column 1.
        grid->addWidget(box, i / 4, i % 4);
        m_boxes << box;
        ++i;
    }
    btnSelectAll = new QPushButton(QStringLiteral("全选"), grpCategories);
    btnSelectAll->setObjectName(QStringLiteral("btnSelectAll"));
    // With autoDefault off, Enter does not press this button, and the next button remains the
    // dialog's default.
    btnSelectAll->setAutoDefault(false);
    // Rounding up puts the button in the first row free of boxes: 8 boxes fill rows 0 and 1, and
    // (8 + 3) / 4 is 2; 9 boxes give row 3.
    grid->addWidget(btnSelectAll, (i + 3) / 4, 3);
    top->addWidget(grpCategories);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnNext = new QPushButton(QStringLiteral("下一步"), this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    buttons->addWidget(btnNext);
    buttons->addWidget(btnClose);
    top->addLayout(buttons);

    connect(btnSelectAll, &QPushButton::clicked, this, &TfrmInitDataBase::SelectAllClick);
    connect(btnNext, &QPushButton::clicked, this, &TfrmInitDataBase::NextClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmInitDataBase::ShowInitDataBase(QWidget* parent)
{
    TfrmInitDataBase window(parent);
    window.exec();
}

// Null when no box carries the tag, so the caller has to check.
QCheckBox* TfrmInitDataBase::CategoryBox(int tag) const
{
    for (QCheckBox* box : m_boxes) {
        if (box->property("tag").toInt() == tag)
            return box;
    }
    return nullptr;
}

void TfrmInitDataBase::SelectAllClick()
{
    for (QCheckBox* box : m_boxes) {
        if (!box->isHidden())
            box->setChecked(true);
    }
}

// The button is off while a stage runs, so that the stage cannot be started twice. One click runs
// one stage, even when AskBackup() has just moved m_stage to 2. At stage 3 the button stays
// disabled.
void TfrmInitDataBase::NextClick()
{
    btnNext->setEnabled(false);
    if (m_stage == 1)
        AskBackup();
    else if (m_stage == 2)
        Initialise();
    if (m_stage != 3) {
        btnNext->setEnabled(true);
        btnNext->setFocus();
    }
}

// Moves on to stage 2 when the backup was declined, was made, or failed and the operator agreed to
// continue without it.
void TfrmInitDataBase::AskBackup()
{
    // The choice of categories is fixed from here on: the boxes vanish with their group but keep
    // their ticks for Initialise().
    grpCategories->hide();
    if (Messenger().askTitled(QStringLiteral("提示"), QStringLiteral("是否备份数据库?"),
                              IMessenger::Yes | IMessenger::No) == IMessenger::Yes) {
        pbProgress->setRange(0, 2);
        pbProgress->setValue(1);
        lblTitle->setText(QStringLiteral("数据备份"));
        const QString file = TInitDataBase::BackupFileName(DMSys->GetNow());
        if (TInitDataBase::Backup(file)) {
            pbProgress->setValue(2);
            lblTitle->setText(QStringLiteral("数据备份成功"));
            lblResult->setText(QStringLiteral("备份到：") + file);
        } else {
            // A failed copy is said so; deleting without one is asked.
            lblResult->setText(QStringLiteral("数据备份失败!"));
            // An answer other than Yes returns with m_stage still 1, so the next click asks about
            // the backup again.
            if (Messenger().askTitled(
                    QStringLiteral("提示"), QStringLiteral("数据备份失败!\n没有备份也要继续初始化数据吗?"),
                    IMessenger::Yes | IMessenger::No, IMessenger::Warning) != IMessenger::Yes)
                return;
        }
    }
    m_stage = 2;
    btnNext->setText(QStringLiteral("开始初始化"));
}

// Leaves m_stage at 2 when the operator cancels or the run throws, so the same button can start it
// again.
void TfrmInitDataBase::Initialise()
{
    QList<int> tags;
    for (QCheckBox* box : m_boxes) {
        // isHidden() is true only for a box that was hidden itself, so hiding the group in
        // AskBackup() does not drop the ticked boxes.
        if (box->isChecked() && !box->isHidden())
            tags << box->property("tag").toInt();
    }
    if (Messenger().askTitled(QStringLiteral("提示"),
                              QStringLiteral("选中的数据将被删除，并且无法恢复。\n确定要开始初始化吗?"),
                              IMessenger::Ok | IMessenger::Cancel) != IMessenger::Ok)
        return;
    // The range counts the chosen tags; the second callback given to Run() adds 1 each time it is
    // called.
    pbProgress->setRange(0, int(tags.size()));
    pbProgress->setValue(0);
    lblTitle->setText(QStringLiteral("开始初始化数据"));
    lblResult->clear();
    // Painted now, before the unit opens: inside it the window only takes
    // the texts (no event is handled while the database is held), and shows
    // them once the unit has ended.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    try {
        TInitDataBase::Run(
            tags,
            [this](const TInitDataBase::TStatement& s, bool done) {
                // With done false the remark goes to the title as work in progress, with done true
                // to the result line as finished.
                if (done)
                    lblResult->setText(s.Remark + QStringLiteral("初始化成功!"));
                else
                    lblTitle->setText(QStringLiteral("正在初始化 ") + s.Remark);
            },
            [this](int) { pbProgress->setValue(pbProgress->value() + 1); });
    } catch (const std::exception& e) {
        pbProgress->setValue(0);
        lblResult->setText(QStringLiteral("初始化失败，数据没有改变。"));
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Warning);
        return;
    }
    lblResult->setText(QStringLiteral("数据初始化成功!"));
    Messenger().showMessage(QStringLiteral("数据初始化成功!"));
    // Set before control returns to NextClick(), which would otherwise enable the button again.
    m_stage = 3;
    accept();
}
