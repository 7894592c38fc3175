#pragma once

#include "cards/CardTypeDiscounts.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <optional>

class QLabel;
class QTabBar;
class QTableWidget;

// "会员卡类型折扣设置" (window 313): the discount of each card type per
// service or product category.
class TfrmMemberCardTypeDiscountSet : public QDialog
{
    Q_OBJECT
public:
    enum
    {
        WindowId = 313
    };

    // Without a list every card type in use; with one, only the types its
    // entries name (name=value texts with intID, vhrCode, vhrName, intSaleType).
    explicit TfrmMemberCardTypeDiscountSet(const QStringList* cardTypes = nullptr, QWidget* parent = nullptr);
    static void ShowDiscounts(const std::optional<QStringList>& cardTypes = std::nullopt);

    static bool FindCategoryDiscount(int cardTypeId, int cardId, int categoryId, int itemId, double& discount)
    {
        return TCardTypeDiscounts::FindCategoryDiscount(cardTypeId, cardId, categoryId, itemId, discount);
    }
    static int StoreCategoryDiscount(int cardTypeId, TCategoryDiscountLine& line)
    {
        return TCardTypeDiscounts::StoreCategoryDiscount(cardTypeId, line);
    }

    void SelectCardType(int row);
    void SelectTab(int tab);
    // Types the discount of the line as the cell would take it and posts it.
    void SetDiscountText(int line, const QString& text);
    // "清除设置" on the line (asks first).
    void ClearLine(int line);

    QTableWidget* gridTypes = nullptr;
    QLabel* lblTypesCount = nullptr;
    QTabBar* tabs = nullptr;
    QLabel* lblTitle = nullptr;
    QTableWidget* gridLines = nullptr;
    const QList<TCategoryDiscountLine>& Lines() const { return m_lines; }

private:
    void showLines();
    void lineEdited(int row, int column);
    int currentTypeId() const;

    QList<int> m_typeIds;
    QList<TCategoryDiscountLine> m_lines;
    bool m_loading = false;
};
