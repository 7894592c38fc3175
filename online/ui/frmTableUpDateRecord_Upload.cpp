/*
 * Lets the operator put one table's pending rows into the upload queue. The constructor binds a
 * TDM_Model_TableUpdateRecord to the table, and the button calls addToQueue, which has the model
 * do the work and shows one of several messages. The window stays open afterwards, so the step can
 * be repeated.
 */
#include "online/ui/frmTableUpDateRecord_Upload.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "online/DM_Model_TableUpdateRecord.h"
#include "online/ui/WhiteHeaderPanel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

TfrmTableUpDateRecord_Upload::TfrmTableUpDateRecord_Upload(const QString& table, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTableUpDateRecord_Upload"));
    setModal(true);
    // The display name serves only the title and header; the model below gets the table name as
    // passed in.
    const QString name = DisplayName(table);
    setWindowTitle(QStringLiteral("【%1】加入到上传队列").arg(name));
    m_model = TDM_Model_TableUpdateRecord::CreateForTable(this, false, table);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    m_header = AddWhiteHeaderPanel(
        layout, this, QStringLiteral("将【%1】需要上传的数据，加入到上传队列中，系统会自动上传。").arg(name));
    layout->addStretch();

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(8, 0, 8, 0);
    buttons->addStretch();
    m_add = new QPushButton(QStringLiteral("加入上传队列"), this);
    m_add->setObjectName(QStringLiteral("btnAddToQueue"));
    buttons->addWidget(m_add);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(m_add, &QPushButton::clicked, this, &TfrmTableUpDateRecord_Upload::addToQueue);
    resize(420, 150);
}

// Case does not matter: "business_day" also gives "经营状况", while any other name comes back
// unchanged.
QString TfrmTableUpDateRecord_Upload::DisplayName(const QString& table)
{
    if (table.compare(QLatin1String("Business_Day"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("经营状况");
    return table;
}

void TfrmTableUpDateRecord_Upload::Execute(const QString& table)
{
    TfrmTableUpDateRecord_Upload window(table);
    window.exec();
}

// A false answer from the model has two meanings, told apart by FailedCount: nonzero means rows
// failed, zero means there was nothing to add. Exceptions are shown as warnings and do not leave
// this slot.
void TfrmTableUpDateRecord_Upload::addToQueue()
{
    try {
        if (m_model->AddToUploadQueue())
            Messenger().showMessage(QStringLiteral("加入上传队列成功！"));
        else if (m_model->FailedCount() != 0)
            Messenger().showMessage(QStringLiteral("加入上传队列失败！"), IMessenger::Warning);
        else
            Messenger().showMessage(QStringLiteral("没有数据需要加入上传队列！"));
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
    }
}
