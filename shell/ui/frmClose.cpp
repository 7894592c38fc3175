/*
 * Offers four ways to close the program as radio buttons and keeps the choice as a code from 1 to
 * 4, which the caller reads after the dialog has returned.
 */
#include "shell/ui/frmClose.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmClose::TfrmClose(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmClose"));
    setWindowTitle(QStringLiteral("关闭系统"));
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("方式"), this);
    auto* boxLayout = new QVBoxLayout(box);
    m_group = new QButtonGroup(this);
    const char* captions[] = {"直接关闭管理系统", "上传数据、关闭管理系统", "备份数据、关闭管理系统",
                              "上传数据、备份数据、关闭管理系统"};
    for (int i = 0; i < 4; ++i) {
        auto* rb = new QRadioButton(QString::fromUtf8(captions[i]), box);
        rb->setObjectName(QStringLiteral("rbChoice%1").arg(i + 1));
        // The group id is the code itself, so the checked id needs no translation; the last
        // choice, 4, is preselected.
        m_group->addButton(rb, i + 1);
        boxLayout->addWidget(rb);
    }
    m_group->button(4)->setChecked(true);
    layout->addWidget(box);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto* cancel = buttons->addButton(QStringLiteral("返回(&C)"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, [this] {
        const int id = m_group->checkedId();
        // checkedId is -1 when nothing is checked, which becomes 0.
        m_code = id > 0 ? id : 0;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A dialog border: not resizable.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// A code outside 1 to 4 clears the selection.
void TfrmClose::SelectCode(int code)
{
    if (code >= 1 && code <= 4) {
        m_group->button(code)->setChecked(true);
        return;
    }
    // An exclusive group doesn't let its checked button be unchecked, so the rule is lifted while
    // clearing.
    m_group->setExclusive(false);
    for (QAbstractButton* b : m_group->buttons())
        b->setChecked(false);
    m_group->setExclusive(true);
}

void TfrmClose::showEvent(QShowEvent* e)
{
    // Forgets the choice of an earlier showing, so cancelling leaves 0.
    m_code = 0;
    QDialog::showEvent(e);
}
