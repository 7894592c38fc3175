#pragma once

#include <QDate>
#include <QString>

class QSqlQueryModel;

// What a customer bought: the entries of the settled, not reversed sale
// bills of a card number or a buyer name, narrowed by the ticked filters.
class TMemberCardSaleLog
{
public:
    TMemberCardSaleLog() = delete;

    struct Filter
    {
        QString CardNo; // as typed; counts for "anything typed" even unticked
        bool ByCard = false;
        QString Name;
        bool ByName = false;
        int ItemId = 0;
        QString ItemName;
        bool ByItem = false;
        QDate Start, End;
        QString StartText, EndText; // the dates as the window shows them
        bool ByDate = false;
    };

    // Fills the model with the columns 会员卡号, 顾客姓名, 消费日期, 单据号,
    // 项目名称, 数量, 折扣金额, 服务员工, 单据指定客 ("是"/"否"), 项目备注,
    // newest first per card. When neither a card number nor a name is typed
    // the model is left empty and false is returned. conditionText gets the
    // filters in words.
    static bool Load(QSqlQueryModel* model, const Filter& filter, QString& conditionText);
};
