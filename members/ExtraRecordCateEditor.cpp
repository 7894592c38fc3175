/*
 * Edits one extra-record category and its fields in memory and writes them to ExtraRecord_Category
 * and ExtraRecord_CateFields on demand. A category is loaded or started new, changed through the
 * setters and the field table, and then saved or deleted in one transaction. The id tells its
 * state: above 0 it came from the database, -1 means new and not yet saved. Each change sets
 * m_modified, from which Controls derives what the user may do next, while m_changed records that
 * the database itself was altered. Memory takes on the new ids only after the commit.
 */
#include "members/ExtraRecordCateEditor.h"

#include "core/DAOQuery.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/TransactionGuard.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"

#include <QSet>

namespace {

QSqlDatabase commonConnection()
{
    // Loading and saving need the connection and are refused without it. Starting a new category
    // does not come through here and falls back on the local clock instead.
    if (!dm_Common)
        RaiseError(QStringLiteral("数据库连接不可用"));
    return dm_Common->Connection();
}

// The text of a list item behind its first ":" (the category name).
QString nameOfItem(const QString& itemText)
{
    // List texts have the form "code:name", as FillCategoryList builds them. Cutting at the first
    // colon keeps later ones in the name: "07:Diet: daily" gives "Diet: daily". Text without a
    // colon is returned whole.
    const qsizetype colon = itemText.indexOf(QLatin1Char(':'));
    return colon >= 0 ? itemText.mid(colon + 1) : itemText;
}

void bindField(TDAOQuery& q, const TExtraRecordField& f)
{
    // Binds the columns that the insert and the update of a field row have in common, so both
    // statements must carry all these placeholders. The caller adds what differs: intCateID for
    // the insert, intID for the update.
    q.bind(QStringLiteral("intIndex"), f.intIndex);
    q.bind(QStringLiteral("intDataType"), f.intDataType);
    q.bind(QStringLiteral("vhrName"), f.vhrName);
    q.bind(QStringLiteral("vhrLabelName"), f.vhrLabelName);
    q.bind(QStringLiteral("vhrItems"), f.vhrItems);
    q.bind(QStringLiteral("intListWidth"), f.intListWidth);
    q.bind(QStringLiteral("intImageWidth"), f.intImageWidth);
    q.bind(QStringLiteral("intImageHeight"), f.intImageHeight);
    q.bind(QStringLiteral("vhrUnit"), f.vhrUnit);
    q.bind(QStringLiteral("bitListShow"), f.bitListShow ? 1 : 0);
    q.bind(QStringLiteral("intKeyMax"), f.intKeyMax);
}

} // namespace

TExtraRecordCateEditor::TExtraRecordCateEditor(int ownerKind, QObject* parent)
    : QObject(parent), m_ownerKind(ownerKind), m_fields(new TExtraRecordFieldTable(this))
{
    // A change posted in the field table counts as a change of the category, so field edits alone
    // are enough to enable saving.
    m_fields->OnPosted = [this] { markModified(); };
}

void TExtraRecordCateEditor::markModified()
{
    m_modified = true;
}

void TExtraRecordCateEditor::FillCategoryList(TPickList& list) const
{
    dm_DAO->FillExtraRecordCategoryList(list, m_ownerKind);
    // A category not yet saved has no row to be listed from, so it is appended by hand. It goes in
    // with id 0, which LoadCategory takes as the request to start a new category under the name in
    // the item text.
    if (m_category.intID < 0)
        list.append(m_category.vhrCode + QLatin1Char(':') + m_category.vhrName, 0);
}

// ---------------------------------------------------------------- loading

void TExtraRecordCateEditor::startNewCategory(const QString& name)
{
    m_category = TExtraRecordCategory();
    // The id -1 marks the category as not stored: FillCategoryList then lists it by hand, and
    // SaveCategory inserts it and does not look for a row.
    m_category.intID = -1;
    m_category.vhrCode = dm_DAO->NextExtraRecordCategoryCode(m_ownerKind);
    m_category.vhrName = name;
    m_category.dtmCreateTime = dm_Common ? dm_Common->GetNow() : QDateTime::currentDateTime();
    m_fields->Clear();
    // A new category is unsaved from the start, so it counts as modified even before the first
    // edit.
    m_modified = true;
}

void TExtraRecordCateEditor::LoadCategory(int id, const QString& itemText)
{
    // The editor is reset first. A negative id or a category whose row is gone therefore leaves it
    // empty, and edits not saved are dropped.
    m_category = TExtraRecordCategory();
    m_fields->Clear();
    m_modified = false;
    if (id == 0) {
        // The item text is "code:name"; only the name is taken over, and the code is drawn anew.
        startNewCategory(nameOfItem(itemText));
        return;
    }
    if (id < 0)
        return;

    QSqlDatabase db = commonConnection();
    TDAOQuery cate(db, QStringLiteral("select * from ExtraRecord_Category where intID=:intCateID"));
    cate.bind(QStringLiteral("intCateID"), id);
    cate.open();
    if (!cate.next())
        return;
    // The row is read into a local copy, and m_category is set only after the fields have been
    // read as well, so an error halfway leaves the editor empty and not half filled.
    TExtraRecordCategory c;
    c.intID = cate.value(QStringLiteral("intID")).toInt();
    c.vhrCode = cate.value(QStringLiteral("vhrCode")).toString();
    c.vhrName = cate.value(QStringLiteral("vhrName")).toString();
    c.dtmCreateTime = DbTime::fromText(cate.value(QStringLiteral("dtmCreateTime")).toString());
    c.intFormWidth = cate.value(QStringLiteral("intFormWidth")).toInt();
    c.intFormHeight = cate.value(QStringLiteral("intFormHeight")).toInt();
    c.intColNumber = cate.value(QStringLiteral("intColNumber")).toInt();
    c.intIsGlobal = cate.value(QStringLiteral("intIsGlobal")).toInt();
    // This program treats every category as local and modifiable.
    c.bitIsGlobal = false;
    // SaveCategory writes both values back, so saving a loaded category also stores it as local
    // and modifiable. intIsGlobal keeps the value that was read.
    c.intCanModify = 1;
    cate.close();

    TDAOQuery fields(db, QStringLiteral("select * from ExtraRecord_CateFields where intCateID=:intCateID"));
    fields.bind(QStringLiteral("intCateID"), id);
    fields.open();
    QList<TExtraRecordField> list;
    while (fields.next()) {
        TExtraRecordField f;
        f.intID = fields.value(QStringLiteral("intID")).toInt();
        f.intIndex = fields.value(QStringLiteral("intIndex")).toInt();
        f.intDataType = fields.value(QStringLiteral("intDataType")).toInt();
        f.vhrName = fields.value(QStringLiteral("vhrName")).toString();
        f.vhrLabelName = fields.value(QStringLiteral("vhrLabelName")).toString();
        f.vhrItems = fields.value(QStringLiteral("vhrItems")).toString();
        f.intListWidth = fields.value(QStringLiteral("intListWidth")).toInt();
        f.intImageWidth = fields.value(QStringLiteral("intImageWidth")).toInt();
        f.intImageHeight = fields.value(QStringLiteral("intImageHeight")).toInt();
        f.vhrUnit = fields.value(QStringLiteral("vhrUnit")).toString();
        f.bitListShow = fields.value(QStringLiteral("bitListShow")).toInt() != 0;
        f.intKeyMax = fields.value(QStringLiteral("intKeyMax")).toInt();
        list.append(f);
    }
    fields.close();
    m_category = c;
    m_fields->Load(list);
}

void TExtraRecordCateEditor::NewCategory(const QString& name, const TPickList& listed)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        RaiseError(QStringLiteral("尚未指定新种类的名称"));
    // Names are compared without the code in front, exactly and with regard to case: with
    // "03:Visits" in the list, "Visits" is refused and "visits" is not.
    for (int i = 0; i < listed.count(); ++i)
        if (nameOfItem(listed.textAt(i)) == trimmed)
            RaiseError(QStringLiteral("已存在同名的种类"));
    startNewCategory(trimmed);
}

// ---------------------------------------------------------------- category row

void TExtraRecordCateEditor::SetName(const QString& name)
{
    m_category.vhrName = name;
    markModified();
}

void TExtraRecordCateEditor::SetFormWidth(int width)
{
    m_category.intFormWidth = width;
    markModified();
}

void TExtraRecordCateEditor::SetFormHeight(int height)
{
    m_category.intFormHeight = height;
    markModified();
}

void TExtraRecordCateEditor::SetColNumber(int columns)
{
    m_category.intColNumber = columns;
    markModified();
}

QString TExtraRecordCateEditor::CheckCategory() const
{
    // The first rule broken gives the text of the refusal; an empty string means the category may
    // be saved. The limits themselves are allowed: a width of 300 passes, 299 does not.
    if (m_category.vhrName.trimmed().isEmpty())
        return QStringLiteral("种类名称不能为空");
    if (m_category.intFormWidth < 300)
        return QStringLiteral("编辑窗口的宽度不能小于 300");
    if (m_category.intFormHeight < 200)
        return QStringLiteral("编辑窗口的高度不能小于 200");
    if (m_category.intColNumber < 1)
        return QStringLiteral("编辑栏列数不能小于1");
    return QString();
}

// ---------------------------------------------------------------- save and delete

void TExtraRecordCateEditor::SaveCategory()
{
    if (!IsLoaded())
        return;
    // Checked before the transaction opens, so a refusal leaves database and memory as they were.
    const QString refusal = CheckCategory();
    if (!refusal.isEmpty())
        RaiseError(refusal);

    QSqlDatabase db = commonConnection();
    TransactionGuard unit(db);

    // The category row: appended when it is not stored (yet), else updated.
    int cateId = m_category.intID;
    // An id above 0 is no proof that the row still exists. If it is gone, the category is inserted
    // again and gets a new id.
    bool stored = false;
    if (cateId > 0) {
        TDAOQuery find(db, QStringLiteral("select intID from ExtraRecord_Category where intID=:intCateID"));
        find.bind(QStringLiteral("intCateID"), cateId);
        find.open();
        stored = find.next();
        find.close();
    }
    TDAOQuery cate(
        db, stored ? QStringLiteral("update ExtraRecord_Category set intKind=:intKind, vhrCode=:vhrCode,"
                                    " vhrName=:vhrName, dtmCreateTime=:dtmCreateTime,"
                                    " intFormWidth=:intFormWidth, intFormHeight=:intFormHeight,"
                                    " intColNumber=:intColNumber, intIsGlobal=:intIsGlobal,"
                                    " bitIsGlobal=:bitIsGlobal, intCanModify=:intCanModify"
                                    " where intID=:intID")
                   : QStringLiteral("insert into ExtraRecord_Category (intKind, vhrCode, vhrName,"
                                    " dtmCreateTime, intFormWidth, intFormHeight, intColNumber,"
                                    " intIsGlobal, bitIsGlobal, intCanModify) values (:intKind,"
                                    " :vhrCode, :vhrName, :dtmCreateTime, :intFormWidth,"
                                    " :intFormHeight, :intColNumber, :intIsGlobal, :bitIsGlobal,"
                                    " :intCanModify)"));
    // LoadCategory does not read intKind, so an update writes the kind this editor was made for.
    cate.bind(QStringLiteral("intKind"), m_ownerKind);
    cate.bind(QStringLiteral("vhrCode"), m_category.vhrCode);
    cate.bind(QStringLiteral("vhrName"), m_category.vhrName);
    // An invalid time is stored as null.
    cate.bind(QStringLiteral("dtmCreateTime"), m_category.dtmCreateTime.isValid()
                                                   ? QVariant(DbTime::toText(m_category.dtmCreateTime))
                                                   : QVariant());
    cate.bind(QStringLiteral("intFormWidth"), m_category.intFormWidth);
    cate.bind(QStringLiteral("intFormHeight"), m_category.intFormHeight);
    cate.bind(QStringLiteral("intColNumber"), m_category.intColNumber);
    cate.bind(QStringLiteral("intIsGlobal"), m_category.intIsGlobal);
    cate.bind(QStringLiteral("bitIsGlobal"), m_category.bitIsGlobal ? 1 : 0);
    cate.bind(QStringLiteral("intCanModify"), m_category.intCanModify);
    // The insert has no :intID placeholder; the database gives the id.
    if (stored)
        cate.bind(QStringLiteral("intID"), cateId);
    cate.execute();
    // The new id must be fetched before the field rows are written, because they refer to it
    // through intCateID.
    if (!stored)
        cateId = int(cate.lastInsertId());

    // The field rows: new ones appended, removed ones deleted, the others
    // updated; a field whose stored row is gone is passed over.
    QSet<int> storedFields;
    {
        // Only ids belonging to this category are collected, so the updates and deletions below
        // stay within its own fields.
        TDAOQuery rows(db,
                       QStringLiteral("select intID from ExtraRecord_CateFields where intCateID=:intCateID"));
        rows.bind(QStringLiteral("intCateID"), cateId);
        rows.open();
        while (rows.next())
            storedFields.insert(rows.value(0).toInt());
        rows.close();
    }
    // Maps the temporary negative id of each added field to the id the database gave it, for
    // instance -2 to 41. ApplySaved gets the map after the commit.
    QHash<int, int> newIds;
    for (const TExtraRecordField& f : m_fields->FieldsToSave()) {
        // The sign of the id tells new fields from stored ones, and an intIndex of 0 or less marks
        // a field as removed.
        if (f.intID < 0) {
            if (f.intIndex <= 0)
                continue; // added and removed before the save
            TDAOQuery ins(
                db, QStringLiteral("insert into ExtraRecord_CateFields (intCateID, intIndex, intDataType,"
                                   " vhrName, vhrLabelName, vhrItems, intListWidth, intImageWidth,"
                                   " intImageHeight, vhrUnit, bitListShow, intKeyMax) values"
                                   " (:intCateID, :intIndex, :intDataType, :vhrName, :vhrLabelName,"
                                   " :vhrItems, :intListWidth, :intImageWidth, :intImageHeight,"
                                   " :vhrUnit, :bitListShow, :intKeyMax)"));
            ins.bind(QStringLiteral("intCateID"), cateId);
            bindField(ins, f);
            ins.execute();
            newIds.insert(f.intID, int(ins.lastInsertId()));
            continue;
        }
        if (!storedFields.contains(f.intID))
            continue;
        // A removed field stays in the list until the save, as its id is needed here to delete the
        // stored row.
        if (f.intIndex <= 0) {
            TDAOQuery del(db, QStringLiteral("delete from ExtraRecord_CateFields where intID=:intID"));
            del.bind(QStringLiteral("intID"), f.intID);
            del.execute();
            continue;
        }
        TDAOQuery upd(
            db, QStringLiteral("update ExtraRecord_CateFields set intIndex=:intIndex,"
                               " intDataType=:intDataType, vhrName=:vhrName, vhrLabelName=:vhrLabelName,"
                               " vhrItems=:vhrItems, intListWidth=:intListWidth,"
                               " intImageWidth=:intImageWidth, intImageHeight=:intImageHeight,"
                               " vhrUnit=:vhrUnit, bitListShow=:bitListShow, intKeyMax=:intKeyMax"
                               " where intID=:intID"));
        bindField(upd, f);
        upd.bind(QStringLiteral("intID"), f.intID);
        upd.execute();
    }
    unit.commit();

    // The memory copy follows only what was committed.
    m_category.intID = cateId;
    m_fields->ApplySaved(newIds);
    m_changed = true;
    m_modified = false;
}

void TExtraRecordCateEditor::DeleteCategory()
{
    // A category not yet saved has no rows, so only the memory below is cleared and m_changed
    // stays as it was.
    if (m_category.intID > 0) {
        QSqlDatabase db = commonConnection();
        TransactionGuard unit(db);
        // The fields go before the category they refer to, and both deletions share one unit, so
        // no field row is left without its category.
        TDAOQuery fields(db, QStringLiteral("delete from ExtraRecord_CateFields where intCateID=:intCateID"));
        fields.bind(QStringLiteral("intCateID"), m_category.intID);
        fields.execute();
        TDAOQuery cate(db, QStringLiteral("delete from ExtraRecord_Category where intID=:intCateID"));
        cate.bind(QStringLiteral("intCateID"), m_category.intID);
        cate.execute();
        unit.commit();
        m_changed = true;
    }
    m_category = TExtraRecordCategory();
    m_fields->Clear();
    m_modified = false;
}

// ---------------------------------------------------------------- fields

void TExtraRecordCateEditor::RemoveCurrentField()
{
    m_fields->RemoveCurrent();
    markModified();
}

void TExtraRecordCateEditor::MoveCurrentField(int step)
{
    // Unlike a removal, a move counts as a change only when the field table reports that it took
    // place.
    if (m_fields->MoveCurrent(step))
        markModified();
}

// ---------------------------------------------------------------- controls

TExtraRecordCateEditor::TControls TExtraRecordCateEditor::Controls(bool categoriesListed) const
{
    // m stands for unsaved changes, c for a loaded category that may be modified. While m holds,
    // new, delete and the category box are off and only save or cancel lead on, because loading
    // another category would drop the edits.
    const bool m = m_modified;
    const bool c = IsLoaded() && m_category.CanModify();
    TControls s;
    s.newCategory = !m;
    s.deleteCategory = categoriesListed && !m && c;
    s.save = m && c;
    s.cancel = m;
    s.categoryBox = !m && IsLoaded();
    s.newField = m_category.intID != 0 && c;
    s.editField = m_fields->Count() > 0 && c;
    // CurrentIndex counts from 1, and moving needs a value above 0. With three fields, the first
    // can only go down, the third only up, and the second both ways.
    s.fieldUp = m_fields->CurrentIndex() > 1 && c;
    s.fieldDown = m_fields->CurrentIndex() > 0 && m_fields->CurrentIndex() < m_fields->Count() && c;
    s.categoryEdits = IsLoaded() && c;
    return s;
}
