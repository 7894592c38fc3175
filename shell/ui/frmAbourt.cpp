/*
 * Builds a small dialog with a bold header and a read-only version field, which ShowAboutBox runs
 * modally from the stack. The constructor leaves the field empty; showEvent fills it from DMSys
 * whenever the dialog is shown, so VersionText answers an empty string until then.
 */
#include "shell/ui/frmAbourt.h"

#include "core/DMSys.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAbourt::TfrmAbourt(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbourt"));
    setWindowTitle(QStringLiteral("关于"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    auto* header = new QLabel(QStringLiteral("系统信息"), this);
    header->setObjectName(QStringLiteral("lblHeader"));
    header->setAutoFillBackground(true);
    // The Window colour shows only because the label fills its own background; without
    // setAutoFillBackground the parent would shine through.
    QPalette pal = header->palette();
    pal.setColor(QPalette::Window, Qt::white);
    header->setPalette(pal);
    QFont f = header->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 3);
    header->setFont(f);
    header->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(header);
    auto* form = new QFormLayout();
    form->setContentsMargins(12, 8, 12, 8);
    m_version = new QLineEdit(this);
    m_version->setObjectName(QStringLiteral("edtVersion"));
    m_version->setReadOnly(true);
    form->addRow(QStringLiteral("版本号："), m_version);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(this);
    auto* back = buttons->addButton(QStringLiteral("返回"), QDialogButtonBox::RejectRole);
    back->setObjectName(QStringLiteral("btnBack"));
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    // A dialog border: not resizable.
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
}

QString TfrmAbourt::VersionText() const
{
    return m_version->text();
}

void TfrmAbourt::showEvent(QShowEvent* e)
{
    // A null DMSys gives an empty version instead of a crash, so the box can open without it.
    m_version->setText(DMSys ? DMSys->GetExeVersion() : QString());
    QDialog::showEvent(e);
}

void ShowAboutBox(QWidget* parent)
{
    TfrmAbourt box(parent);
    box.exec();
}
