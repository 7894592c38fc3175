#pragma once

#include <QString>
#include <QStringList>

// Registers a run of card numbers at once: one card of one money or time
// card type per number, with no member and the default card password, each
// with its own account. The run is written whole or not at all.
class TBatchMemberCards
{
public:
    TBatchMemberCards() = delete;

    // The numbers from start to end (both trimmed): the start alone when the
    // end is empty; else both of one length, their longest common leading
    // part kept and the rest counted up as an integer padded with zeros.
    // Raises "未设置“起始卡号”", "“起始卡号”和“结束卡号”位数应该一致",
    // "给出的卡号可能格式不有问题" or, for a run counting down,
    // "“结束卡号”不能小于“起始卡号”".
    static QStringList Numbers(const QString& start, const QString& end);
    // Creates the cards of the run under the card type ("未选择“所属卡类型”"
    // without one) and answers how many. A number held by a card that was
    // not returned ("卡号：" + number + " 已存在") creates nothing. The
    // password is hashed once for the whole run.
    static int CreateBatch(int cardTypeId, const QString& start, const QString& end,
                           const QString& operatorName, const QString& defaultPassword);
    // "成功生成指定卡类型的 N 个会员卡".
    static QString ReportText(int count);
};
