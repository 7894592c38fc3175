#pragma once

#include "core/QueryCondition.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

class QSqlQueryModel;

// The item catalogue: service items (data type 0) and products (1) in
// ProductItem, their list with its one current condition, the record of one
// item with its operation steps, and the maintenance commands. Typed keys
// and filter values are bound, never written into the SQL text. Failures
// raise EKorvaneError in the system's words.
class TProductItemCatalogue
{
public:
    enum DataType
    {
        Service = 0,
        Product = 1
    };

    // One current condition of the list: its text (with placeholders) and
    // the values of the placeholders.
    struct Condition
    {
        QString Text;
        QList<QPair<QString, QVariant>> Params;
    };

    // One operation step of a service item.
    struct Step
    {
        int Id = 0; // 0 for a new step
        QString Code;
        QString Name;
        QString Rate; // as typed
        bool BeforeCostGain = false;
    };
    using Steps = QList<Step>;

    explicit TProductItemCatalogue(const QSqlDatabase& db);

    // This edition is not linked to a chain server: no global item codes
    // are edited. (A saved, stopped or restarted item is queued for upload
    // in the unit of its change while the upload switch is on: SalesUpload.)
    static constexpr bool ConnectedEdition = false;

    // The window id whose right guards the items of a data type: 104
    // services, 402 products.
    static int RightId(int dataType) { return dataType == Product ? 402 : 104; }
    // Raises "没有操作权限" unless the operator may change items of the data
    // type (a read-only right changes nothing).
    static void CheckWriteRight(int dataType);

    // ---- the list ----
    static QString Caption(int dataType);
    // Every column of the items of the data type with the names of their
    // category, unit and commission mode (products: also purchase unit,
    // maker and supplier).
    static QString BaseQuery(int dataType);
    static Condition CategoryCondition(int categoryId);
    // Contains on code, name and short code, equals on the bar code; an
    // empty key gives no condition.
    static Condition QuickSearchCondition(const QString& key);
    static Condition FilterCondition(const TQueryWhere& where);
    static QString ListSql(int dataType, bool showStopped, const Condition& condition);
    // Loads the list into the model; raises on a database error.
    void LoadList(QSqlQueryModel* model, int dataType, bool showStopped, const Condition& condition) const;

    // ---- one item ----
    // A new item: data type, category, a new GUID, not stopped, cost not a
    // percentage, and the next code of the data type's numbering rule.
    QVariantMap NewItem(int dataType, int categoryId) const;
    // The stored row; raises "编辑时，未找到相应的数据对象！" when there is none.
    QVariantMap LoadItem(int itemId) const;
    // Checks code and name (and, for a service item, every step), then
    // stores the item and its steps in one unit; answers the item id. Nothing
    // is written when a check fails.
    int SaveItem(QVariantMap& item, const Steps& steps);
    // Inverts the item's stop flag.
    void StopOrStart(int itemId);
    bool IsStopped(int itemId) const;

    // ---- steps ----
    Steps LoadSteps(int itemId) const;
    static QString NextStepCode(int stepCount);
    // The stored form of a typed step code: two digits ("7" is "07"); a
    // code longer than two characters becomes empty.
    static QString StoredStepCode(const QString& code);
    // The message that refuses a step, empty when it may be stored.
    static QString CheckStep(const Step& step);

    // ---- lists of the windows ----
    struct Choice
    {
        int Id = 0;
        QString Code;
        QString Name;
        QString Value;
    };
    // The categories of the data type for the tree (active ones, in display
    // order, with a name).
    QList<Choice> Categories(int dataType) const;
    // The active children of a dictionary root ("单位", "提成方式",
    // "服务项目分类", "产品项目分类").
    QList<Choice> Children(const QString& rootName) const;
    QList<Choice> Companies() const;
    // The sizes (false) or models (true) already used.
    QStringList UsedTexts(bool models) const;

    // Setting 411: in multi-pick mode the list stays open after each pick.
    static bool ProductMultiSelect();
    static void SetProductMultiSelect(bool on);

    // ---- maintenance ----
    // Renumbers every item of the data type from the start of its rule, in
    // one unit (all codes stay as they were when it fails).
    void RecalcCodes(int dataType);
    void RecalcShortCodes(int dataType);

    // The columns the edit window reads and writes.
    static const QStringList& ItemColumns();

private:
    void saveSteps(int itemId, const Steps& steps);

    QSqlDatabase m_db;
};
