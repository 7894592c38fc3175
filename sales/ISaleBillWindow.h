#pragma once

#include "core/Money.h"

#include <QString>
#include <functional>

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

    // The discount a line takes when an item fills it: the buyer's default
    // (the card's, the card type's for the item's category, or the walk-in
    // setting), as a swipe applies it to every line.
    virtual double DefaultItemDiscount(int itemId) const
    {
        (void)itemId;
        return 1;
    }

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
    // A write to the stored bill was refused because another workstation
    // changed or deleted it: the window shows the bill as it is now stored
    // (reads it again, or lets go of it when it is gone) and then tells the
    // cashier the message. False when it does not (the caller shows the
    // message).
    virtual bool ShowStoredBill(int billId, const QString& message)
    {
        (void)billId;
        (void)message;
        return false;
    }
    // Another window of this program changed the stored bill (its code, its
    // card's number) and the module took the change into the bill shown:
    // the window shows the bill's fields again.
    virtual void StoredBillFollowed() {}
};

// What only the cashier answers while a bill is settled. The front-desk
// window implements it and gives it to the bill's controller
// (TSaleBillController::SetCashier); a bill without one asks nothing, and
// every question is answered no.
class ISaleBillCashier
{
public:
    virtual ~ISaleBillCashier() = default;

    // Decides whether a typed password is right for the id chosen.
    using TChecker = std::function<bool(int id, const QString& password)>;
    // The password prompt: mode 1 system users (defaultId preselected,
    // purview the action text), mode 3 a card (defaultId the card); the
    // checker decides; true when it closed with OK.
    virtual bool AskPassword(int mode, int fingerprintOwnerId, TChecker checker, int defaultId,
                             const QString& caption, const QString& purview) = 0;
    // Whether the visual-card print command shows.
    virtual bool VisualCardPrintVisible() const { return false; }
};

// A cashier whose password answers come from a function (a headless run or
// a scripted one); no visual-card command.
class TSaleBillCashierFunction : public ISaleBillCashier
{
public:
    using TAsk = std::function<bool(int mode, int fingerprintOwnerId, TChecker checker, int defaultId,
                                    const QString& caption, const QString& purview)>;
    explicit TSaleBillCashierFunction(TAsk ask) : m_ask(std::move(ask)) {}

    bool AskPassword(int mode, int fingerprintOwnerId, TChecker checker, int defaultId,
                     const QString& caption, const QString& purview) override
    {
        return m_ask && m_ask(mode, fingerprintOwnerId, std::move(checker), defaultId, caption, purview);
    }

private:
    TAsk m_ask;
};
