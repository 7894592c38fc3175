#pragma once

#include "sales/DM_Sale.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimer;
class Tfrm_SvrItemInput;
class TEntryOperations;
class TSvrItemEntryModel;

// The window in which the cashier types the services and products of a
// new-way sale bill from the keyboard, item after item: the item by its
// short code or a scanned bar code, then amount, price, discount, money
// after discount and note as far as the options ask, then the employees of
// up to five steps. It owns no data: everything goes into the entries and
// operation rows of the entry frame it is bound to.
class Tfm_ConsumeItemInput : public QDialog
{
    Q_OBJECT
public:
    using TOptions = TDM_Sale::TItemInputOptions;
    static constexpr int SlotCount = 5;

    explicit Tfm_ConsumeItemInput(QWidget* parent = nullptr);
    ~Tfm_ConsumeItemInput() override;

    // Binds the window to the entry frame (when it loads a bill): the item
    // lists, the bar-code list and the employee lists are read again.
    void BindEntryFrame(Tfrm_SvrItemInput* frame);
    Tfrm_SvrItemInput* BoundFrame() const { return m_frame; }
    bool IsBound() const { return m_bound; }
    // Selects services (1) or products (2), starts a new entry and shows the
    // window modally.
    void ShowForItemType(int itemType);
    // The same without waiting: the window shows and the call returns.
    void OpenForItemType(int itemType);
    // The entry frame rebuilt its operation rows.
    void RefreshEmployeeSlots();
    // Whether the current entry's item is of another kind than the type.
    bool ItemTypeDiffers(int itemType) const;

    // ---- options ----
    void SetAutoAppend(bool on);
    bool GetAutoAppend() const;
    void SetEditAmountPerItem(bool on);
    bool GetEditAmountPerItem() const;
    void SetEditEmployeePerItem(bool on);
    bool GetEditEmployeePerItem() const;
    // 1 short code, 2 bar code; other values are ignored.
    void SetItemInputMode(int mode);
    int GetItemInputMode() const;
    void SetNewItemSameAsLast(bool on);
    bool GetNewItemSameAsLast() const;
    void SetEditPricePerItem(bool on);
    bool GetEditPricePerItem() const;
    void SetEditDiscountPerItem(bool on);
    bool GetEditDiscountPerItem() const;
    void SetEditAfterDiscountMoneyPerItem(bool on);
    bool GetEditAfterDiscountMoneyPerItem() const;
    void SetEditNotePerItem(bool on);
    bool GetEditNotePerItem() const;
    void SetOptions(const TOptions& options);
    TOptions Options() const;
    // Space confirms the window as F2 does.
    void SetSpaceConfirms(bool on) { m_spaceConfirms = on; }
    bool SpaceConfirms() const { return m_spaceConfirms; }
    // Raised when an option or the input mode is clicked while bound.
    std::function<void()> OnOptionsChanged;

    // ---- steps of the window ----
    void StartNewEntry();
    void ApplyLayout();
    void LoadEmployeeSlots();
    void ApplyBarCode(const QString& code);
    void AppendClick();
    void OkClick();
    void CancelClick();
    void DeletePriorClick();
    // The controls the Tab key runs through, in order.
    QList<QWidget*> TabChain() const;
    void FocusNext();

    // ---- controls (for the owner and tests) ----
    QComboBox* ServiceCombo() const { return m_serviceCombo; }
    QComboBox* ProductCombo() const { return m_productCombo; }
    QLineEdit* BarCodeItem() const { return m_barItem; }
    QLineEdit* AmountEdit() const { return m_amount; }
    QLineEdit* PriceEdit() const { return m_price; }
    QLineEdit* DiscountEdit() const { return m_discount; }
    QLineEdit* TotalEdit() const { return m_total; }
    QLineEdit* AfterDiscountEdit() const { return m_afterDiscount; }
    QPlainTextEdit* NoteEdit() const { return m_note; }
    QLabel* BarCodeLabel() const { return m_barCodeLabel; }
    QComboBox* SlotCombo(int i) const { return m_slotCombos.at(i); }
    QCheckBox* SlotAssigner(int i) const { return m_slotChecks.at(i); }
    QLabel* SlotLabel(int i) const { return m_slotLabels.at(i); }
    QPushButton* AppendButton() const { return m_appendButton; }
    QRadioButton* ServiceRadio() const { return m_serviceRadio; }
    QRadioButton* ProductRadio() const { return m_productRadio; }
    QWidget* ItemControl() const;
    bool BarCodeTimerActive() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void done(int result) override;

private:
    TSvrItemEntryModel* entries() const;
    TEntryOperations* operations() const;
    int itemType() const;
    bool handleKey(QObject* watched, QKeyEvent* key);
    void barCodeDigit(QChar digit);
    void barCodeTimeout();
    void itemTypeClicked(QRadioButton* radio);
    void modeClicked();
    void optionClicked();
    void showEntry();
    void writeField(QLineEdit* edit);
    void writeNote();
    void chooseItem(int itemId);
    void pickItem(QChar letter);
    void slotEmployeeChosen(int slot);
    void slotAssignerClicked(int slot);
    int operationRowOfSlot(int slot) const;
    bool anyListDropped() const;
    void run(const std::function<void()>& step);
    void postPending();
    void commitFocusedField();

    Tfrm_SvrItemInput* m_frame = nullptr;
    bool m_bound = false;
    bool m_loadingSlots = false;
    bool m_picking = false;
    bool m_showingEntry = false;
    bool m_spaceConfirms = false;
    QString m_barCode;
    QElapsedTimer m_barCodeClock;
    QTimer* m_barCodeTimer = nullptr;
    QTimer* m_autoAppendTimer = nullptr;
    QHash<QString, QPair<int, int>> m_barCodes; // code -> item id, item kind

    QStackedWidget* m_modePages = nullptr;
    QComboBox* m_serviceCombo = nullptr;
    QComboBox* m_productCombo = nullptr;
    QLineEdit* m_barItem = nullptr;
    QLineEdit* m_price = nullptr;
    QLineEdit* m_discount = nullptr;
    QLineEdit* m_amount = nullptr;
    QLineEdit* m_total = nullptr;
    QLineEdit* m_afterDiscount = nullptr;
    QLineEdit* m_unit = nullptr;
    QPlainTextEdit* m_note = nullptr;
    QStackedWidget* m_typePages = nullptr;
    QRadioButton* m_serviceRadio = nullptr;
    QRadioButton* m_productRadio = nullptr;
    QLabel* m_barCodeLabel = nullptr;
    QList<QLabel*> m_slotLabels;
    QList<QComboBox*> m_slotCombos;
    QList<QCheckBox*> m_slotChecks;
    QCheckBox* m_optAutoAppend = nullptr;
    QCheckBox* m_optEmployee = nullptr;
    QCheckBox* m_optAmount = nullptr;
    QCheckBox* m_optPrice = nullptr;
    QCheckBox* m_optDiscount = nullptr;
    QCheckBox* m_optAfterDiscount = nullptr;
    QCheckBox* m_optNote = nullptr;
    QCheckBox* m_optSameAsLast = nullptr;
    QRadioButton* m_modeShortCode = nullptr;
    QRadioButton* m_modeBarCode = nullptr;
    QPushButton* m_appendButton = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
};

// The item input window of the running program (none until start-up
// creates it).
extern Tfm_ConsumeItemInput* fm_ConsumeItemInput;
