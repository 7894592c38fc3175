/*
 * Sorts items into categories with two lists, the members of the selected category and the items
 * still free. A command calls the caller's callback first and moves the list entry after it, so
 * the lists follow what was stored. Commands run inside act, which takes a snapshot, restores it
 * when a callback throws and then refreshes the buttons. Two flags work together: m_stored tells
 * whether a callback has stored something during the running action, and m_changed, the dialog's
 * result, whether the caller should reload.
 */
#include "commission/ui/fm_SetKeyCorrelate.h"

#include "core/Errors.h"
#include "core/Messenger.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The id travels with its entry under Qt::UserRole, so it stays right when entries move between
// the lists. Constructing an entry with the list as parent also appends it there.
void fillKeyCorrelateList(QListWidget* list, const TPickList& items)
{
    list->clear();
    for (int i = 0; i < items.count(); ++i) {
        auto* entry = new QListWidgetItem(items.textAt(i), list);
        entry->setData(Qt::UserRole, items.idAt(i));
    }
}

// The reverse of fillKeyCorrelateList, in list order; the snapshot in state is built from it.
TPickList keyCorrelateEntries(const QListWidget* list)
{
    TPickList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text(), list->item(i)->data(Qt::UserRole).toInt());
    return out;
}

} // namespace

Tfm_SetKeyCorrelate::Tfm_SetKeyCorrelate(const QString& caption, const TPickList& categories,
                                         const TPickList& freeItems, TKeyCorrelateCallbacks callbacks,
                                         QWidget* parent)
    : QDialog(parent), m_callbacks(std::move(callbacks)), m_categories(categories)
{
    setWindowTitle(caption.isEmpty() ? QStringLiteral("建立键值对应") : caption);

    m_name = new QLineEdit;
    auto* create = new QPushButton(QStringLiteral("创建新分类"));
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("创建新的分类 名称")));
    top->addWidget(m_name, 1);
    top->addWidget(create);

    m_categoryBox = new QComboBox;
    m_members = new QListWidget;
    m_join = new QPushButton(QStringLiteral("加入"));
    m_exclude = new QPushButton(QStringLiteral("排除"));
    m_clear = new QPushButton(QStringLiteral("清空全部"));
    m_delete = new QPushButton(QStringLiteral("删除当前分类"));
    auto* left = new QGroupBox;
    auto* leftLayout = new QVBoxLayout(left);
    auto* categoryRow = new QHBoxLayout;
    categoryRow->addWidget(new QLabel(QStringLiteral("当前分类")));
    categoryRow->addWidget(m_categoryBox, 1);
    leftLayout->addLayout(categoryRow);
    leftLayout->addWidget(m_members, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_join, m_exclude, m_clear, m_delete})
        buttons->addWidget(b);
    leftLayout->addLayout(buttons);

    m_free = new QListWidget;
    m_status = new QLabel;
    auto* right = new QGroupBox(QStringLiteral("待分类项目"));
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->addWidget(m_free, 1);
    rightLayout->addWidget(m_status);

    auto* lists = new QHBoxLayout;
    lists->addWidget(left, 1);
    lists->addWidget(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(lists, 1);

    // The dialog starts with no category selected, so the member list is empty and joining is
    // disabled until one is chosen or created.
    fillCategoryBox(-1);
    fillKeyCorrelateList(m_free, freeItems);

    connect(create, &QPushButton::clicked, this, &Tfm_SetKeyCorrelate::CreateCategory);
    connect(m_name, &QLineEdit::returnPressed, this, &Tfm_SetKeyCorrelate::CreateCategory);
    connect(m_join, &QPushButton::clicked, this, &Tfm_SetKeyCorrelate::Join);
    connect(m_exclude, &QPushButton::clicked, this, &Tfm_SetKeyCorrelate::Exclude);
    connect(m_clear, &QPushButton::clicked, this, &Tfm_SetKeyCorrelate::ClearAll);
    connect(m_delete, &QPushButton::clicked, this, &Tfm_SetKeyCorrelate::DeleteCurrentCategory);
    connect(m_categoryBox, &QComboBox::activated, this, &Tfm_SetKeyCorrelate::SelectCategory);
    connect(m_free, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_free->count() > 0)
            Join();
    });
    connect(m_members, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_members->count() > 0)
            Exclude();
    });

    updateControls();
    setFixedSize(640, 460);
    // Needs the fixed size set above, as rect() gives the dialog's own middle: with a main window
    // centred on (960, 540), a 640 by 460 dialog has its middle at (319, 229) and moves to (641,
    // 311). Without a parent the position is left alone.
    if (const QWidget* main = parent ? parent->window() : nullptr)
        move(main->geometry().center() - rect().center());
}

bool Tfm_SetKeyCorrelate::EditKeyCorrelation(const QString& caption, const TPickList& categories,
                                             const TKeyCorrelateCallbacks& callbacks,
                                             const TPickList& freeItems, QWidget* parent)
{
    Tfm_SetKeyCorrelate dialog(caption, categories, freeItems, callbacks, parent);
    dialog.exec();
    // Also true when an action failed after one of its callbacks had already stored something.
    return dialog.Changed();
}

int Tfm_SetKeyCorrelate::currentCategory() const
{
    const int i = m_categoryBox->currentIndex();
    return i < 0 ? 0 : m_categories.idAt(i);
}

void Tfm_SetKeyCorrelate::fillCategoryBox(int selected)
{
    const QSignalBlocker block(m_categoryBox);
    m_categoryBox->clear();
    m_categoryBox->addItems(m_categories.texts());
    // Adding items to an empty combo box makes the first one current, so the index is set
    // explicitly; -1 leaves nothing selected.
    m_categoryBox->setCurrentIndex(selected);
}

// Copies texts and ids instead of keeping the list entries, because an action may move or delete
// those.
Tfm_SetKeyCorrelate::State Tfm_SetKeyCorrelate::state() const
{
    return State{m_categories, keyCorrelateEntries(m_free), keyCorrelateEntries(m_members),
                 m_categoryBox->currentIndex()};
}

void Tfm_SetKeyCorrelate::restore(const State& s)
{
    // The categories go back first, since fillCategoryBox reads them.
    m_categories = s.categories;
    fillCategoryBox(s.selected);
    fillKeyCorrelateList(m_free, s.free);
    fillKeyCorrelateList(m_members, s.members);
}

void Tfm_SetKeyCorrelate::act(const std::function<void()>& action)
{
    const State before = state();
    // Reset for each action, so that the handler below judges by this action alone. If the second
    // of three removals throws, the first has set the flag and Changed() answers true.
    m_stored = false;
    try {
        action();
    } catch (const std::exception& e) {
        restore(before);
        // What the callbacks stored before the failure stays.
        if (m_stored)
            m_changed = true;
        Messenger().showMessage(ErrorText(e));
    }
    // Runs after success and failure alike, as both can leave different list counts or another
    // selection.
    updateControls();
}

void Tfm_SetKeyCorrelate::loadMembers()
{
    m_members->clear();
    if (m_categoryBox->currentIndex() < 0)
        return;
    // The callback appends to a local list, so the member list is filled only once it has
    // returned. If it throws, the list is already empty and act refills it from the snapshot; call
    // this method from within act.
    TPickList members;
    m_callbacks.LoadMembers(currentCategory(), members);
    fillKeyCorrelateList(m_members, members);
}

void Tfm_SetKeyCorrelate::SelectCategory(int index)
{
    act([this, index] {
        {
            const QSignalBlocker block(m_categoryBox);
            m_categoryBox->setCurrentIndex(index);
        }
        loadMembers();
    });
}

void Tfm_SetKeyCorrelate::CreateCategory()
{
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        Messenger().showMessage(QStringLiteral("未设置新分类名称"));
        return;
    }
    act([this, name] {
        // A name that exists already, compared exactly after trimming, is selected instead of
        // created, and NewCategory is not called.
        int index = m_categories.texts().indexOf(name);
        if (index < 0) {
            const int id = m_callbacks.NewCategory(name);
            // Set right after the callback and before loadMembers, which may throw when the
            // category is already stored.
            m_stored = true;
            m_categories.append(name, id);
            index = m_categories.count() - 1;
        }
        fillCategoryBox(index);
        loadMembers();
        // Cleared last, so the typed name is still there after an error.
        m_name->clear();
        m_changed = true;
    });
}

void Tfm_SetKeyCorrelate::Join()
{
    if (m_free->count() == 0 || m_categoryBox->currentIndex() < 0)
        return;
    act([this] {
        int row = m_free->currentRow();
        // A current row need not be selected. Without a selected one the first free item is
        // joined, so repeated clicks can work down the list.
        if (row < 0 || !m_free->item(row)->isSelected())
            row = 0;
        const int id = m_free->item(row)->data(Qt::UserRole).toInt();
        const int added = m_callbacks.AddMember(currentCategory(), id);
        m_stored = true;
        // An answer of 0 or less leaves the item in the free list. takeItem gives up ownership of
        // the entry and addItem hands it to the other list, so it is moved and not copied.
        if (added > 0)
            m_members->addItem(m_free->takeItem(row));
        m_changed = true;
    });
}

// Stores the removal before moving the entry. Expects a valid row and a selected category, and has
// to run within act, which handles a throwing callback; setting m_changed is left to the caller.
void Tfm_SetKeyCorrelate::excludeRow(int row)
{
    const int id = m_members->item(row)->data(Qt::UserRole).toInt();
    m_callbacks.RemoveMember(currentCategory(), id);
    m_stored = true;
    m_free->addItem(m_members->takeItem(row));
}

void Tfm_SetKeyCorrelate::Exclude()
{
    const int row = m_members->currentRow();
    // Unlike Join, this does not fall back to the first row: an item must be selected, or the user
    // is asked to pick one.
    if (row < 0 || !m_members->item(row)->isSelected()) {
        Messenger().showMessage(QStringLiteral("请点击左侧列表中要排除的项目再进行“排除”"));
        return;
    }
    act([this, row] {
        excludeRow(row);
        m_changed = true;
    });
}

void Tfm_SetKeyCorrelate::ClearAll()
{
    act([this] {
        // Row 0 is taken each time because the rest move up: three members go in three passes, and
        // the loop ends on an empty list.
        while (m_members->count() > 0)
            excludeRow(0);
        m_changed = true;
    });
}

void Tfm_SetKeyCorrelate::DeleteCurrentCategory()
{
    const int index = m_categoryBox->currentIndex();
    if (index < 0)
        return;
    if (Messenger().ask(QStringLiteral("确定删除当前分类"), IMessenger::Yes | IMessenger::No) !=
        IMessenger::Yes)
        return;
    act([this, index] {
        m_callbacks.DeleteCategory(currentCategory());
        m_stored = true;
        // The category must stay selected until this loop is done, since excludeRow passes
        // currentCategory() to the callback for every member.
        while (m_members->count() > 0)
            excludeRow(0);
        // Rebuilds the list without the deleted position, keeping the order: deleting index 1 of
        // three keeps entries 0 and 2.
        TPickList rest;
        for (int i = 0; i < m_categories.count(); ++i)
            if (i != index)
                rest.append(m_categories.textAt(i), m_categories.idAt(i));
        m_categories = rest;
        // No neighbour is selected in its place, which matches the member list just emptied.
        fillCategoryBox(-1);
        m_changed = true;
    });
}

void Tfm_SetKeyCorrelate::updateControls()
{
    const bool members = m_members->count() > 0;
    const bool selected = m_categoryBox->currentIndex() >= 0;
    m_exclude->setEnabled(members);
    m_clear->setEnabled(members);
    // Joining needs both an item to move and a category to receive it, the same two conditions
    // Join tests.
    m_join->setEnabled(m_free->count() > 0 && selected);
    m_delete->setEnabled(selected);
    m_status->setText(
        QStringLiteral("分类数: %1    未分类项目数: %2").arg(m_categories.count()).arg(m_free->count()));
}
