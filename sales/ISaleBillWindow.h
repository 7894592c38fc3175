#pragma once

#include "core/Money.h"

#include <QString>

// What the sale data module reads of the front-desk sale bill window and
// sets in it. The window implements it and registers itself with the module
// (TDM_Sale::SetSaleBillWindow) while it is open.
class ISaleBillWindow
{
public:
    virtual ~ISaleBillWindow() = default;

    // The window's copy of the entry mode: false classic, true new.
    virtual bool IsNewMode() const = 0;
    // The bill's member card and its card type (0 when none).
    virtual int GetCardID() const = 0;
    virtual int GetCardTypeID() const = 0;
    // The buyer-type box's key text, "1" to "4".
    virtual QString GetBuyerTypeKey() const = 0;
    // New mode: the item frame's sale total and after-discount total.
    virtual Money GetItemSaleTotal() const = 0;
    virtual Money GetItemDiscountTotal() const = 0;
    // New mode: writes the item frame's lines for the bill, inside the
    // bill's unit of work (raises on failure, which rolls the bill back).
    virtual void SaveItemEntries(int billId) { (void)billId; }

    // Edit state: 0 browse, 1 new, 2 edited, 3 saved.
    enum
    {
        Browse = 0,
        New = 1,
        Edited = 2,
        Saved = 3
    };
    virtual int GetEditState() const = 0;
    virtual void SetEditState(int state) = 0;
    // Locks (false) or unlocks the bill's controls.
    virtual void SetEditable(bool editable) = 0;
};
