/*
 * Builds the modal guide window and runs it. Each step button stores a window id in the dynamic
 * property Tag and gets no click handler here; once the widgets are in place, the constructor
 * hands the whole dialog to the function held by FormBinder, which can then attach the actions.
 * That function has to be set before a guide is constructed, because it is not applied afterwards.
 * Execute copies the caller's flag into the check box, runs the modal loop and copies the box
 * back.
 */
#include "shell/ui/frmOPNavigation.h"

#include "core/DMSys.h"
#include "shell/ui/frmHelp.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct GuideButton
{
    int id;
    const char* caption;
};

// The first steps, from the shop's data to the front desk and its report.
const GuideButton kGuide[] = {{101, "单位信息"},     {103, "职务信息"}, {105, "服务项目分类"},
                              {104, "服务项目信息"}, {201, "员工信息"}, {203, "员工提成设置"},
                              {308, "会员卡类型"},   {301, "顾客信息"}, {302, "会员办卡"},
                              {306, "会员存款"},     {501, "前台收银"}, {507, "前台收银综合报表"}};

// The front-desk flow ends at the same report: the day's takings after the
// cashier has closed the front desk.
const GuideButton kDeskReport = {507, "前台收银综合报表"};

// These steps become plain labels rather than buttons, so an entry needs no window id. The line
// breaks and spaces inside a text are part of its layout in the box.
const char* kDeskFlow[] = {"打开前台收银",
                           " 点开单\r\n（F2键）",
                           "选择服务项目\r\n  （F4键）",
                           "拼音简码选择服务项目\r\n或输入服务项目",
                           "选择服务员工\r\n  （F9键）",
                           "  结算\r\n（F6键）",
                           "输入实收金额",
                           "  保存\r\n（F6键）",
                           "钱箱",
                           "退出"};

// A widget can sit in just one place of a layout, so each gap between steps needs a new label. The
// parent owns it.
QLabel* arrow(QWidget* parent)
{
    auto* l = new QLabel(QStringLiteral("→"), parent);
    l->setStyleSheet(QStringLiteral("color:#8a9bb0; font-size:16px;"));
    return l;
}

} // namespace

std::function<void(QWidget*)>& TfrmOPNavigation::FormBinder()
{
    // The local static is created on first use, so it can be filled before any guide exists. It
    // starts as an empty function, which is why the constructor tests it before the call.
    static std::function<void(QWidget*)> binder;
    return binder;
}

// Id 507 comes out twice, as the last of the twelve first steps and again as the desk report, so
// the list has 13 entries.
QList<int> TfrmOPNavigation::GuideIds()
{
    QList<int> out;
    for (const GuideButton& g : kGuide)
        out << g.id;
    out << kDeskReport.id;
    return out;
}

TfrmOPNavigation::TfrmOPNavigation(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOPNavigation"));
    setWindowTitle(QStringLiteral("软件操作向导"));
    auto* root = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("请按照以下步骤使用软件。"), this);
    QFont hf = heading->font();
    hf.setPixelSize(18);
    hf.setBold(true);
    heading->setFont(hf);
    root->addWidget(heading);

    auto* intro = new QHBoxLayout();
    intro->addWidget(new QLabel(QStringLiteral("第一次使用本软件请按下面步骤操作（点"), this));
    auto* red = new QLabel(QStringLiteral("红色文字"), this);
    red->setStyleSheet(QStringLiteral("color:#c0262d;"));
    intro->addWidget(red);
    intro->addWidget(new QLabel(QStringLiteral("按钮可直接进行相应操作）："), this));
    intro->addStretch();
    root->addLayout(intro);

    auto* flow = new QGridLayout();
    flow->addWidget(new QLabel(QStringLiteral("打开软件"), this), 0, 0);
    int n = 0;
    const auto guideButton = [&](const GuideButton& g) {
        auto* b = new QPushButton(QString::fromUtf8(g.caption), this);
        // The running number keeps the object names distinct when an id repeats: the two buttons
        // for 507 become btnGuide507_11 and btnGuide507_12.
        b->setObjectName(QStringLiteral("btnGuide%1_%2").arg(g.id).arg(n++));
        b->setStyleSheet(
            QStringLiteral("color:#c0262d; border:1px solid #d9a0a3; padding:4px 8px; background:#fff6f6;"));
        b->setProperty("Tag", g.id);
        // Push buttons in a QDialog are auto-default unless told otherwise; switching it off keeps
        // the Enter key from pressing a guide step.
        b->setAutoDefault(false);
        return b;
    };
    // Six steps a row.
    int col = 1;
    int row = 0;
    // Each step takes two grid columns, an arrow and a button, starting at column 1 because column
    // 0 holds the opening label. After six steps col is 13, so the next step starts at column 1 of
    // a new row.
    for (const GuideButton& g : kGuide) {
        flow->addWidget(arrow(this), row, col++);
        flow->addWidget(guideButton(g), row, col++);
        if (col > 12) {
            col = 1;
            ++row;
        }
    }
    root->addLayout(flow);

    root->addWidget(new QLabel(QStringLiteral("前台收银流程操作："), this));
    auto* desk = new QHBoxLayout();
    bool first = true;
    for (const char* step : kDeskFlow) {
        if (!first)
            desk->addWidget(arrow(this));
        first = false;
        auto* l = new QLabel(QString::fromUtf8(step), this);
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QStringLiteral("border:1px solid #b8c6d6; padding:4px; background:#f4f8fc;"));
        desk->addWidget(l);
    }
    desk->addStretch();
    root->addLayout(desk);
    auto* report = new QHBoxLayout();
    report->addStretch();
    report->addWidget(arrow(this));
    report->addWidget(guideButton(kDeskReport));
    root->addLayout(report);
    root->addWidget(new QLabel(QStringLiteral("其它说明可以查看帮助"), this));

    auto* bottom = new QHBoxLayout();
    m_showAtStart = new QCheckBox(QStringLiteral("下次启动软件时打开操作向导"), this);
    m_showAtStart->setObjectName(QStringLiteral("chkShowAtStart"));
    m_showAtStart->setChecked(true);
    bottom->addWidget(m_showAtStart);
    bottom->addStretch();
    m_help = new QPushButton(QStringLiteral("帮助"), this);
    m_help->setObjectName(QStringLiteral("btnHelp"));
    m_help->setVisible(DMSys && DMSys->IsHelpVisible());
    connect(m_help, &QPushButton::clicked, this, [] { TfrmHelp::ShowHelp(); });
    bottom->addWidget(m_help);
    auto* exit = new QPushButton(QStringLiteral("退出(&E)"), this);
    exit->setObjectName(QStringLiteral("btnExit"));
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(exit);
    root->addLayout(bottom);

    // This has to stay last: a binder that walks the dialog's children finds just the buttons made
    // so far.
    if (FormBinder())
        FormBinder()(this);
}

bool TfrmOPNavigation::ShowAtStart() const
{
    return m_showAtStart->isChecked();
}

void TfrmOPNavigation::SetShowAtStart(bool on)
{
    m_showAtStart->setChecked(on);
}

void TfrmOPNavigation::Execute(bool& showAtStart)
{
    TfrmOPNavigation dlg;
    dlg.SetShowAtStart(showAtStart);
    dlg.exec();
    // The result of exec is not looked at, so the flag takes the box's state however the window
    // was closed.
    showAtStart = dlg.ShowAtStart();
}
