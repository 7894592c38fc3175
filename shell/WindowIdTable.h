#pragma once

#include <QList>
#include <QString>

// One item of the main-menu template: a window id with its caption, or a
// separator (id 0, caption "-"), with the items below it.
struct TMenuTemplateItem
{
    int Id = 0;
    QString Caption;
    bool DesignHidden = false;
    QList<TMenuTemplateItem> Items;

    bool IsSeparator() const { return Id <= 0; }
};

// A stock report shown in the generic query list: the entry query (detail
// lists) or the total query (statistics lists) of the stock module, with
// its caption, the labels of the owner and employee columns and the fixed
// condition.
struct TStockReportList
{
    int Id = 0;
    bool Totals = false;
    QString Caption;
    QString OwnerLabel;
    QString EmployeeLabel;
    QString Condition;
};

// The window ids of the program: their places and captions in the main menu,
// which id's right guards an id, and the reasons that keep an id from
// opening in the present settings.
class TWindowIdTable
{
public:
    // The top items of the main menu in order, each with its items.
    static const QList<TMenuTemplateItem>& MainMenu();
    // The ids the dispatcher knows (every menu command and the two stock
    // bills reached without a menu item), in menu order.
    static const QList<int>& Ids();
    static bool Contains(int id);
    // The menu caption of an id; empty for an id without a menu item.
    static QString Caption(int id);

    // The id whose right decides: 508 follows the right of 501 unless Sale
    // setting 211 NewSalePurviewEnabled is on; every other id its own.
    static int RightIdFor(int id);
    // The text that keeps the id from opening in the present settings
    // (empty when it may open): 209 needs Employee setting 109; 604 and 606
    // belong to the old attendance mode, 608 to the new one (setting 917);
    // 429 needs the stock module's product-stock upload option.
    static QString ReasonFor(int id);

    // The stock report list of 411 to 422, 426 and 427; nullptr for others.
    static const TStockReportList* StockReportList(int id);

    static QString NoRightText() { return QStringLiteral("没有操作权限"); }
    // What an id without a window in this build answers.
    static QString NotProvidedText() { return QStringLiteral("该功能尚未提供"); }
};
