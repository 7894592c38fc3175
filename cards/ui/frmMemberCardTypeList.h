#pragma once

#include "cards/CardTypes.h"

#include <QDialog>
#include <QList>

class QAction;
class QTableWidget;

// "会员卡类型" (window 308): the card types in use, or the stopped ones, with
// the commands to add money, time and package types, edit, delete and stop
// or resume the current type.
class TfrmMemberCardTypeList : public QDialog
{
    Q_OBJECT
public:
    enum
    {
        WindowId = 308
    };

    explicit TfrmMemberCardTypeList(QWidget* parent = nullptr);
    static bool CardTypeInUse(int cardTypeId) { return TCardTypes::CardTypeInUse(cardTypeId); }

    void Reload(int selectId = 0, bool toLast = false);
    void AddCardType(int saleType);
    void EditCurrent();
    void DeleteCurrent();
    void ToggleStopCurrent();
    int CurrentId() const;

    QTableWidget* Grid = nullptr;
    QAction* actShowStopped = nullptr;
    QAction* actStop = nullptr;
    QAction* actStopTool = nullptr;
    const QList<TCardTypeRecord>& Rows() const { return m_rows; }

private:
    void refreshStopCaption();
    void runCommand(const std::function<void()>& command);

    QList<TCardTypeRecord> m_rows;
};

// Opens the card type list modally.
void ShowMemberCardTypeList();
