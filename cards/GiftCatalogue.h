#pragma once

#include "core/Money.h"

#include <QList>
#include <QString>

// One gift offered for points.
struct TGiftRecord
{
    int id = 0;
    QString name;
    Money centPrice;   // points for one piece
    Money totalAmount; // pieces in stock
    // The stock as loaded: an edit stores the change typed (totalAmount -
    // loadedAmount) on the stock as it is stored then, so that exchanges
    // made meanwhile on another workstation stay counted.
    Money loadedAmount;
};

// The gift catalogue as the gift list and the gift dialog keep it: the
// offered gifts, and the store of one gift. A gift the dialog creates is
// offered (intStatus 1).
class TGiftCatalogue
{
public:
    TGiftCatalogue() = delete;

    // The offered gifts in the order they were created.
    static QList<TGiftRecord> ListGifts();
    // The offered gift of the id; false when there is none.
    static bool LoadGift(int giftId, TGiftRecord& gift);
    // Stores the gift (a new one when its id is 0) and answers its id.
    // Refuses an empty name ("礼品名称不能为空") and a negative stock
    // ("库存量不能小于0"); a points price of 0 is a free gift. Editing a
    // gift that is no longer offered raises "礼品不存在"; an edit whose
    // change would take the stock as stored now below 0 (exchanged on
    // another workstation meanwhile) raises EChangedElsewhere.
    static int SaveGift(const TGiftRecord& gift);
};
