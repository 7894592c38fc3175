/*
 * Edits one customer's slimming file in a form built from the field lists of TMemberWeightLoss.
 * m_edits maps each column name to its input, and the same names are the keys of the value sets
 * loaded and saved, so a field added to those lists gets its input, loading and saving without
 * changes here. The ticked methods travel as one id text under "WeightLossMode". Save and Delete
 * close the dialog as accepted when they succeed; on an exception they show the message and leave
 * it open.
 */
#include "members/ui/frmMember_Info_WeightLoss.h"

#include "core/DMSys.h"
#include "core/Messenger.h"
#include "core/ui/vx_CtlTools.h"
#include "members/MemberWeightLoss.h"

#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// Builds the inputs first and fills them afterwards, since loading goes through m_edits and
// ticking needs the method items to exist.
TfrmMember_Info_WeightLoss::TfrmMember_Info_WeightLoss(int memberId, const QString& memberName,
                                                       QWidget* parent)
    : QDialog(parent), m_memberId(memberId)
{
    setObjectName(QStringLiteral("frmMember_Info_WeightLoss"));
    setWindowTitle(QStringLiteral("减肥美体顾客档案"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("姓名："), this));
    auto* name = new QLineEdit(memberName, this);
    name->setReadOnly(true);
    name->setStyleSheet(QStringLiteral("color: blue;"));
    top->addWidget(name);
    top->addStretch();
    layout->addLayout(top);

    auto* grid = new QGridLayout;
    int i = 0;
    for (const auto& f : TMemberWeightLoss::NumberFields()) {
        auto* edit = new QLineEdit(this);
        // The validator limits typing to 0 to 99999 with two decimals. It does not filter setText,
        // so a stored value outside that range is still shown when the file is loaded.
        edit->setValidator(new QDoubleValidator(0, 99999, 2, edit));
        edit->setFixedWidth(70);
        m_edits.insert(QLatin1String(f.Column), edit);
        // Three fields share a line and each takes three grid columns: caption, input, unit. Field
        // i = 4 gets row 1 and col 3, so its caption is in column 3, its input in 4 and its unit
        // in 5.
        const int row = i / 3;
        const int col = (i % 3) * 3;
        grid->addWidget(new QLabel(QString::fromUtf8(f.Caption), this), row, col, Qt::AlignRight);
        grid->addWidget(edit, row, col + 1);
        grid->addWidget(new QLabel(QLatin1String(f.Unit), this), row, col + 2);
        ++i;
    }
    // Rounds up to the first free row: 7 number fields fill rows 0 to 2 and (7 + 2) / 3 gives 3; 6
    // fields give 2.
    int row = (i + 2) / 3;
    for (const auto& f : TMemberWeightLoss::TextFields()) {
        auto* edit = new QLineEdit(this);
        m_edits.insert(QLatin1String(f.Column), edit);
        grid->addWidget(new QLabel(QString::fromUtf8(f.Caption), this), row, 0, Qt::AlignRight);
        // Spans columns 1 to 8, which together with the caption in column 0 is the full width of
        // the three number groups above.
        grid->addWidget(edit, row, 1, 1, 8);
        ++row;
    }
    grid->addWidget(new QLabel(QStringLiteral("减肥美体方法："), this), row, 0,
                    Qt::AlignRight | Qt::AlignTop);
    m_methods = new QListWidget(this);
    m_methods->setFlow(QListView::LeftToRight);
    m_methods->setWrapping(true);
    m_methods->setFixedHeight(52);
    grid->addWidget(m_methods, row, 1, 1, 8);
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_btnSave = new QPushButton(QStringLiteral("保存"), this);
    m_btnDelete = new QPushButton(QStringLiteral("删除"), this);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    for (QPushButton* b : {m_btnSave, m_btnDelete, close}) {
        // In a QDialog an auto-default button can be pressed by Enter in an input. Turning this
        // off keeps Enter from saving or deleting by accident.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(m_btnSave, &QPushButton::clicked, this, &TfrmMember_Info_WeightLoss::Save);
    connect(m_btnDelete, &QPushButton::clicked, this, &TfrmMember_Info_WeightLoss::Delete);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    if (memberId <= 0)
        return; // nothing to show
    for (const auto& [id, caption] : TMemberWeightLoss::Methods()) {
        auto* item = new QListWidgetItem(caption, m_methods);
        item->setData(Qt::UserRole, id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Qt draws a check box only for an item that has a check state, so unticked items need one
        // set as well. The id in UserRole identifies the method apart from its caption.
        item->setCheckState(Qt::Unchecked);
    }
    const QHash<QString, QVariant> values = TMemberWeightLoss::Load(memberId);
    // A column absent from the loaded values yields an invalid QVariant and so an empty input; a
    // customer without a file gets a blank form.
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it)
        it.value()->setText(values.value(it.key()).toString());
    try {
        Tvx_CtlTools::CheckItemsByIds(values.value(QStringLiteral("WeightLossMode")).toString(), m_methods);
    } catch (const std::exception&) {
        // A damaged method list ticks nothing; the rest of the file shows.
    }
}

void TfrmMember_Info_WeightLoss::ShowWeightLossFile(int memberId, const QString& memberName)
{
    if (!DMSys || !DMSys->IsMemberWeightLossVisible())
        return;
    TfrmMember_Info_WeightLoss dialog(memberId, memberName);
    dialog.exec();
}

// Collects the inputs and ticked methods into one value set and stores it. The button is disabled
// meanwhile and enabled again on both outcomes.
void TfrmMember_Info_WeightLoss::Save()
{
    if (m_memberId <= 0)
        return;
    m_btnSave->setEnabled(false);
    QHash<QString, QVariant> values;
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it) {
        const QString text = it.value()->text().trimmed();
        // A blank input is stored as a null value, not as empty text: " 62.5 " becomes "62.5",
        // while spaces alone become null.
        values.insert(it.key(), text.isEmpty() ? QVariant() : QVariant(text));
    }
    values.insert(QStringLiteral("WeightLossMode"), Tvx_CtlTools::IdsOfCheckedItems(m_methods));
    try {
        TMemberWeightLoss::Save(m_memberId, values);
    } catch (const std::exception& e) {
        m_btnSave->setEnabled(true);
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Critical);
        return;
    }
    m_btnSave->setEnabled(true);
    accept();
}

// Deletes after a confirmation; any answer but Ok leaves the file and the dialog as they are.
// Without a valid member id nothing is deleted, yet the dialog still closes as accepted.
void TfrmMember_Info_WeightLoss::Delete()
{
    if (Messenger().ask(QStringLiteral("确定要删除吗?"), IMessenger::Ok | IMessenger::Cancel) !=
        IMessenger::Ok)
        return;
    m_btnDelete->setEnabled(false);
    try {
        if (m_memberId > 0)
            TMemberWeightLoss::Delete(m_memberId);
    } catch (const std::exception& e) {
        m_btnDelete->setEnabled(true);
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Critical);
        return;
    }
    m_btnDelete->setEnabled(true);
    accept();
}
