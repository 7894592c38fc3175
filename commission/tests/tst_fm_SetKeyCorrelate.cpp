// The key-correlation dialog: categories created, selected and deleted,
// items moved between members and free items, all through the callbacks.
#include "commission/ui/fm_SetKeyCorrelate.h"
#include "core/Errors.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/WhenModal.h"

#include "core/testsupport/TestRegistry.h"
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace tst_fm_SetKeyCorrelate_unit {

namespace {

// Keeps the row order, so a comparison checks where an item was inserted as well as whether it is
// there.
QStringList keyListTexts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

// A caller that keeps the pairs in memory and records every call.
struct KeyCorrelateStore
{
    // Category id to the ids of its items. A category without an entry simply has no members.
    QMap<int, QList<int>> members;
    QMap<int, QString> names{{5, "烫染"}};
    QStringList calls;
    // New ids start at 10, clear of the preset category 5, so the first category created shows up
    // as "load 10" in the calls.
    int nextId = 10;
    // When set, RemoveMember throws as soon as a category is down to its last member.
    bool failRemove = false;

    // The lambdas capture this, so the store must outlive the dialog that holds them; the tests
    // declare it first for that reason.
    TKeyCorrelateCallbacks callbacks()
    {
        TKeyCorrelateCallbacks c;
        c.NewCategory = [this](const QString& name) {
            calls << "new " + name;
            names[nextId] = name;
            // The post-increment returns the id the name was just stored under: 10 for the first
            // category, then 11.
            return nextId++;
        };
        // Only records the call and leaves the members alone, so the test can see which members
        // the dialog itself removes afterwards.
        c.DeleteCategory = [this](int id) { calls << QString("delete %1").arg(id); };
        c.LoadMembers = [this](int id, TPickList& out) {
            calls << QString("load %1").arg(id);
            // value() yields an empty list for an unknown id without adding an entry to the map.
            for (int m : members.value(id))
                out.append(QString("item%1").arg(m), m);
        };
        c.AddMember = [this](int id, int item) {
            calls << QString("add %1 %2").arg(id).arg(item);
            members[id].append(item);
            return item;
        };
        c.RemoveMember = [this](int id, int item) {
            // Tested before the call is recorded, so a failing removal leaves neither a call nor a
            // change. With {7, 8} the size is 2 for item 7, which goes; then it is 1 for item 8,
            // which throws and stays.
            if (failRemove && members[id].size() == 1)
                RaiseError("存储失败");
            calls << QString("remove %1 %2").arg(id).arg(item);
            members[id].removeAll(item);
        };
        return c;
    }
};

// Ids 1 to 3 do not overlap the members 7 and 8 used below, so a text shows which list an item
// came from.
TPickList keyFreeItems()
{
    TPickList free;
    free.append("item1", 1);
    free.append("item2", 2);
    free.append("item3", 3);
    return free;
}

TPickList keyCategories()
{
    TPickList c;
    c.append("烫染", 5);
    return c;
}

} // namespace

class tst_fm_SetKeyCorrelate : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init and cleanup around each test function, so no recorded message or scripted
    // answer carries over to the next one.
    void init() { m_msg = std::make_unique<ScriptedMessenger>(); }
    void cleanup() { m_msg.reset(); }

    void closingWithoutActionIsNoChange();
    void existingNameOnlySelects();
    void joinExcludeAndDelete();
    void refusals();
    void failingCallbackKeepsTheLists();

private:
    std::unique_ptr<ScriptedMessenger> m_msg;
};

void tst_fm_SetKeyCorrelate::closingWithoutActionIsNoChange()
{
    KeyCorrelateStore store;
    // The checks have to be registered first, because EditKeyCorrelation returns only after the
    // dialog is closed, here by reject().
    auto closer = whenModal<Tfm_SetKeyCorrelate>([](Tfm_SetKeyCorrelate* d) {
        QCOMPARE(d->windowTitle(), QString("建立键值对应"));
        // No category is chosen at the start even though one exists, so there is nothing to join
        // to or delete.
        QCOMPARE(d->CategoryBox()->currentIndex(), -1);
        QVERIFY(!d->JoinButton()->isEnabled() && !d->DeleteButton()->isEnabled());
        QCOMPARE(d->StatusLabel()->text(), QString("分类数: 1    未分类项目数: 3"));
        d->SelectCategory(0);
        d->reject();
    });
    // Selecting a category loads its members but stores nothing, so the result is false. The empty
    // title passed here gives the default title checked above.
    QVERIFY(!Tfm_SetKeyCorrelate::EditKeyCorrelation(QString(), keyCategories(), store.callbacks(),
                                                     keyFreeItems()));
    QCOMPARE(store.calls, QStringList{"load 5"});
}

void tst_fm_SetKeyCorrelate::existingNameOnlySelects()
{
    KeyCorrelateStore store;
    store.members[5] = {7};
    Tfm_SetKeyCorrelate d("设置员工业绩分类", keyCategories(), keyFreeItems(), store.callbacks());
    QCOMPARE(d.windowTitle(), QString("设置员工业绩分类"));
    // The blanks around the name are ignored in the comparison. The name then matches category 5,
    // which is loaded with no "new" call.
    d.NameEdit()->setText("  烫染 ");
    d.CreateCategory();
    QCOMPARE(store.calls, QStringList{"load 5"});
    QCOMPARE(d.CategoryBox()->currentText(), QString("烫染"));
    QCOMPARE(keyListTexts(d.MemberList()), QStringList{"item7"});
    // Reaching a category through CreateCategory counts as a change even if it existed, whereas
    // SelectCategory alone does not.
    QVERIFY(d.Changed());
    QVERIFY(d.NameEdit()->text().isEmpty());

    d.NameEdit()->setText("护理");
    d.CreateCategory();
    // mid(1) skips the earlier "load 5". The new category is loaded at once under the id that
    // NewCategory returned.
    QCOMPARE(store.calls.mid(1), (QStringList{"new 护理", "load 10"}));
    QCOMPARE(d.CategoryBox()->count(), 2);
    QCOMPARE(d.CategoryBox()->currentIndex(), 1);
}

void tst_fm_SetKeyCorrelate::joinExcludeAndDelete()
{
    KeyCorrelateStore store;
    Tfm_SetKeyCorrelate d(QString(), keyCategories(), keyFreeItems(), store.callbacks());
    d.SelectCategory(0);
    QVERIFY(!d.Changed());
    d.Join(); // nothing selected: the first free item
    // The first join took item1, which leaves item2 and item3, so row 1 is now item3.
    d.FreeList()->setCurrentRow(1);
    d.Join();
    QCOMPARE(keyListTexts(d.MemberList()), (QStringList{"item1", "item3"}));
    QCOMPARE(keyListTexts(d.FreeList()), QStringList{"item2"});
    QVERIFY(d.Changed());
    QCOMPARE(d.StatusLabel()->text(), QString("分类数: 1    未分类项目数: 1"));
    // A picture is written only if the variable names a directory; an ordinary run leaves no file
    // behind.
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!dir.isEmpty())
        d.grab().save(QDir(dir).filePath("key_correlate.png"));

    // An excluded item goes to the end of the free list.
    d.MemberList()->setCurrentRow(0);
    d.Exclude();
    QCOMPARE(keyListTexts(d.FreeList()), (QStringList{"item2", "item1"}));

    // Deleting the category returns its members to the free list.
    m_msg->scriptAnswers({IMessenger::No, IMessenger::Yes});
    // The answers are used in order: No leaves the category in place, and Yes on the second call
    // deletes it.
    d.DeleteCurrentCategory();
    QCOMPARE(d.CategoryBox()->count(), 1);
    d.DeleteCurrentCategory();
    QCOMPARE(m_msg->questions, (QStringList{"确定删除当前分类", "确定删除当前分类"}));
    // The category is deleted first and its members are removed after that. Only item 3 is left to
    // remove, since item 1 was excluded before.
    QCOMPARE(store.calls.mid(store.calls.indexOf("delete 5")), (QStringList{"delete 5", "remove 5 3"}));
    QCOMPARE(keyListTexts(d.FreeList()), (QStringList{"item2", "item1", "item3"}));
    QCOMPARE(d.CategoryBox()->count(), 0);
    QCOMPARE(d.CategoryBox()->currentIndex(), -1);
    QVERIFY(!d.JoinButton()->isEnabled() && !d.DeleteButton()->isEnabled() && !d.ClearButton()->isEnabled());
    QCOMPARE(d.StatusLabel()->text(), QString("分类数: 0    未分类项目数: 3"));
}

void tst_fm_SetKeyCorrelate::refusals()
{
    KeyCorrelateStore store;
    store.members[5] = {7};
    Tfm_SetKeyCorrelate d(QString(), keyCategories(), keyFreeItems(), store.callbacks());
    d.SelectCategory(0);
    // Exclude needs a selected member and refuses without one, unlike Join, which falls back to
    // the first free item.
    d.Exclude();
    d.NameEdit()->setText("   ");
    d.CreateCategory();
    QCOMPARE(m_msg->messages, (QStringList{"请点击左侧列表中要排除的项目再进行“排除”", "未设置新分类名称"}));
    // A refused action reaches no callback and does not count as a change.
    QCOMPARE(store.calls, QStringList{"load 5"});
    QVERIFY(!d.Changed());
}

void tst_fm_SetKeyCorrelate::failingCallbackKeepsTheLists()
{
    KeyCorrelateStore store;
    store.members[5] = {7, 8};
    store.failRemove = true;
    Tfm_SetKeyCorrelate d(QString(), keyCategories(), keyFreeItems(), store.callbacks());
    d.SelectCategory(0);
    d.ClearAll();
    QCOMPARE(m_msg->messages, QStringList{"存储失败"});
    // The dialog still shows both members although item 7 is already gone from the store: the
    // lists are changed only if the whole operation succeeds.
    QCOMPARE(keyListTexts(d.MemberList()), (QStringList{"item7", "item8"}));
    QCOMPARE(keyListTexts(d.FreeList()), (QStringList{"item1", "item2", "item3"}));
    // The first removal was stored, so the caller must reload.
    QVERIFY(d.Changed());
    QCOMPARE(store.members[5], QList<int>{8});
}

KORVANE_TEST_MAIN(tst_fm_SetKeyCorrelate)

} // namespace tst_fm_SetKeyCorrelate_unit
#include "tst_fm_SetKeyCorrelate.moc"
