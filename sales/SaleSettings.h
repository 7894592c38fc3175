/*
 * Lists settings as X-macros: a user defines X, expands a list and gets one piece of code per
 * setting, so several pieces of code can be generated from the same rows. The list a row stands in
 * decides its type: flag, whole number or real. Moving a row to another list therefore changes how
 * the generated code treats it. The numbers do not repeat across the three lists, so a new row
 * must take one that no list and none of the settings handled separately uses.
 */
#pragma once

// The Sale settings (category "Sale" of the settings table) that the sale
// data module loads and keeps with plain rules: X(id, key, default). The
// settings with rules of their own (202 to 205, 207, 209, 237, 247, 248)
// are written out in TDM_Sale.

#define KORVANE_SALE_FLAG_SETTINGS(X)                                                                        \
    X(201, IsPriceReadOnly, false)                                                                           \
    X(210, IsAutoLoadSaleList, true)                                                                         \
    X(211, NewSalePurviewEnabled, false)                                                                     \
    X(212, IsOnlySwipeCardOfSale, false)                                                                     \
    X(213, SaleBillDateIsReadOnly, false)                                                                    \
    X(214, MoneyTicketPayBeforeDiscount, true)                                                               \
    X(215, FixGainInBeforeCost, true)                                                                        \
    X(216, CanPrintSaleForNoAccount, false)                                                                  \
    X(217, CopyItemOptRateToPersTurnoverRate, false)                                                         \
    X(218, NeedVerifyAfterChangeARMoney, false)                                                              \
    X(220, AutoOpenCashdrawerOnAccount, false)                                                               \
    X(221, IsValidateAddCodeExist, false)                                                                    \
    X(224, ShowItemNote, false)                                                                              \
    X(225, SalePrintPCardTPMVisible, true)                                                                   \
    X(226, SalePrintPCardTRMVisible, true)                                                                   \
    X(227, IsItemCostCalcTurnover, false)                                                                    \
    X(230, CanShowGainParam, true)                                                                           \
    X(231, IsAutoAppendItem, false)                                                                          \
    X(232, IsItemAmountAtTimeChange, true)                                                                   \
    X(233, IsItemGainEmployeeAtTimeSet, true)                                                                \
    X(235, AutoShowConsumeItemInput, false)                                                                  \
    X(236, DefaultNewItemSameLastItem, false)                                                                \
    X(238, PCardItemSalePrintMoney, true)                                                                    \
    X(239, BuyerTelReadOnly, false)                                                                          \
    X(240, AutoIntGreaterThanRound, true)                                                                    \
    X(241, IsItemPriceAtTimeChange, false)                                                                   \
    X(242, ItemDiscountAtTimeChange, false)                                                                  \
    X(243, ItemAfterDiscountMoneyAtTimeChange, false)                                                        \
    X(244, IsItemNoteAtTimeChange, false)                                                                    \
    X(249, OpenCIIAfterSwipeCard, false)                                                                     \
    X(250, AfterAccountAutoLoad, false)                                                                      \
    X(251, AfterAccountAutoNew, false)                                                                       \
    X(252, SaleBillCardNONewPOS, false)                                                                      \
    X(254, UseBankPosMachine, false)

// The same scheme for settings that hold a whole number; the row numbered 229 yields
// SalePrintCopies with the default 1. Every row but the last must end in a backslash. Without it
// the macro stops there and the rows below become loose text the compiler rejects; with one on the
// last row the following line would be drawn into the list. A comment with two slashes cannot
// stand between the rows, because the lines are joined first and it would swallow all that follow.
#define KORVANE_SALE_INT_SETTINGS(X)                                                                         \
    X(206, AfterAccountSMS_SendMode, 0)                                                                      \
    X(208, AfterAccountPrint, 0)                                                                             \
    X(223, SalePrintPCBType, 0)                                                                              \
    X(228, CurPriceCate, 1)                                                                                  \
    X(229, SalePrintCopies, 1)                                                                               \
    X(234, DefaultItemInputMode, 1)                                                                          \
    X(245, AfterAccount_VisualCardPrintMode, 0)                                                              \
    X(246, SaleBillStartItemMode, 1)                                                                         \
    X(253, ConsumeItemInputKV, 109)

// A single row, yet it takes X like the other lists and can be expanded by the same kind of code.
// Written as 0.0 the default is a double even where the type is deduced from it; a plain 0 would
// be an int. A second real setting needs a backslash to continue the line.
#define KORVANE_SALE_REAL_SETTINGS(X) X(219, RoundMiddleMoney, 0.0)
