#pragma once

#include "cards/CentConvertGift.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

// The exchange of a card's points for a quantity of one gift, as a page of
// the card management window shows it: disabled until a card is loaded,
// then one exchange the page commits with its own button.
class TFram_CentConvertGift : public QWidget
{
    Q_OBJECT
public:
    explicit TFram_CentConvertGift(QWidget* parent = nullptr);

    // Empties the gift box and the edits and disables the frame; a card id
    // above 0 then binds the frame to the card and offers the gifts.
    void LoadCard(int cardId, const QString& cardNo, const QString& memberName, const QString& cardTypeName,
                  Money pointsBalance);
    void Clear();
    // Validates and books the exchange (see TCentConvertGiftExchange);
    // refusals are raised with their message for the caller to show. The
    // exchange id, 0 when nothing was booked.
    int CommitExchange();

    // Chooses the gift of the id in the box, as the user would.
    void SelectGift(int giftId);
    const TCentConvertGiftExchange& Exchange() const { return m_exchange; }

    // "礼品列表": the gift chooser; TfrmGiftList in pick mode unless set.
    std::function<int()> OnPickGift;

    QComboBox* C_Gift = nullptr;
    QPushButton* btnGiftList = nullptr;
    QLineEdit* C_TotalAmount = nullptr;
    QLineEdit* C_Amount = nullptr;
    QLineEdit* C_CentPrice = nullptr;
    QLineEdit* C_TotalCent = nullptr;

private:
    void giftChosen();
    void amountEdited(const QString& text);
    void showValues(bool withAmount);

    TCentConvertGiftExchange m_exchange;
    bool m_filling = false;
};
