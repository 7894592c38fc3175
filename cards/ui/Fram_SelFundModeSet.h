#pragma once

#include "core/Money.h"

#include <QStringList>
#include <QWidget>
#include <functional>

class QComboBox;
class QPushButton;

// "存款模式": the deposit mode of a package card's top-up, or the type's
// default opening split, as deposit lines with their paid and total amounts.
// "模式" edits the split item by item. Hidden for other sale types.
class TFram_SelFundModeSet : public QWidget
{
    Q_OBJECT
public:
    explicit TFram_SelFundModeSet(QWidget* parent = nullptr);

    void Init(int cardId, int saleType, int cardTypeId);
    void SetReadOnly(bool readOnly);
    int SelectedFundModeId() const;
    // Chooses the list entry (0 the default) and takes its split.
    void Select(int index);
    // "模式": the split dialog; when it is saved the event follows.
    void EditSplit();

    const QStringList& Lines() const { return m_lines; }
    Money Paid() const { return m_paid; }
    Money Total() const { return m_total; }

    // (deposit mode id, paid, total)
    std::function<void(int, Money, Money)> OnFundModeChanged;
    // The operator may change the account money of the split's items.
    std::function<bool()> AdjustRight;

    QComboBox* C_SelFundModeSet = nullptr;
    QPushButton* btnSelFundModeSet = nullptr;

private:
    int m_cardId = 0;
    int m_saleType = 0;
    int m_cardTypeId = 0;
    QStringList m_lines;
    Money m_paid;
    Money m_total;
};
