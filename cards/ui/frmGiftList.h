#pragma once

#include "cards/GiftCatalogue.h"

#include <QDialog>

class QTableWidget;
class QToolBar;

// "礼品管理" (window 801): the offered gifts. Mode 0 manages them (new,
// edit, delete); mode 1 picks one (no toolbar; a double click takes the
// current gift).
class TfrmGiftList : public QDialog
{
    Q_OBJECT
public:
    enum
    {
        WindowId = 801
    };
    enum Mode
    {
        Manage = 0,
        Pick = 1
    };

    // readOnly: the operator may only look (no new, edit or delete).
    explicit TfrmGiftList(int mode, bool readOnly = false, QWidget* parent = nullptr);

    // Shows the list modally; the current gift's id when it closed with OK,
    // else 0.
    static int ShowGifts(int mode, bool readOnly = false);

    void LoadGifts(int selectId = 0);
    void NewGift();
    void EditCurrent();
    void DeleteCurrent();
    int CurrentID() const;

    QToolBar* Toolbar = nullptr;
    QTableWidget* DBGEh_GiftList = nullptr;

private:
    void doubleClicked();

    int m_mode;
    bool m_readOnly;
};
