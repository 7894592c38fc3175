#pragma once

#include <QString>
#include <QStringList>

class QStandardItemModel;

// What the top-up and withdrawal bill history windows list: the cards that
// hold a number now (any status), and the top-up bills or withdrawal records
// of one card, found by its id (so an exchanged card's bills show under its
// new number). Values are bound; database errors are raised.
class TCardBillHistory
{
public:
    // ID, CardNO, MemberID, MemberName, CardTypeID, CardTypeName, Sex,
    // MobilePhone, Discount.
    static QStringList CardFields();
    // Empties the table; nothing more for an empty number.
    static void LoadCards(const QString& cardNo, QStandardItemModel* table);

    // The member model's top-up bill fields (with intPayMode of the first
    // top-up pay line and its name vhrPayMode, empty without one).
    static QStringList TopUpBillFields();
    // The card's top-up bills by code; none for a card id not above 0.
    static void LoadTopUpBills(int cardId, QStandardItemModel* table);

    static QStringList WithdrawalFields();
    static void LoadWithdrawals(int cardId, QStandardItemModel* table);
};
