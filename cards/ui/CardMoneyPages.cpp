/*
 * Places the deposit and withdrawal frames on the card window's tabs and connects both sides
 * through callbacks. The frame sees the window only through TCardPageHost, and its operations come
 * back through Run into one routine that loads the card, shows the outcome and resets the window.
 * In the other direction, the window's prepared and cleared events are passed on to the frame.
 */
#include "cards/ui/CardMoneyPages.h"

#include "cards/ui/Fram_CardDeposit.h"
#include "cards/ui/fram_MemberCardNO.h"
#include "cards/ui/frmMemberCardManage.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/WriteChecks.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

namespace {

// The common frame of the window's operations; a money operation shows its
// own success text ("操作成功" when it has none).
void runMoneyOperation(TfrmMemberCardManage& window, QPushButton* button,
                       const std::function<bool(QString&)>& operation)
{
    if (window.ReadOnly())
        return;
    if (button)
        button->setEnabled(false);
    QString message;
    try {
        if (!window.EnsureCardLoaded(message)) {
            Messenger().showMessage(message);
        } else if (operation(message)) {
            Messenger().showMessage(message.isEmpty() ? QStringLiteral("操作成功") : message);
            // Reset only after success; a refused or failed operation keeps the input for another
            // try.
            window.ResetWindow();
        } else if (!message.isEmpty()) {
            // An operation that returns false without a text ends silently.
            Messenger().showMessage(message);
        }
    } catch (const EChangedElsewhere& e) {
        // Handled apart from the general case below, because the window has to react to the
        // changed card and not just show a text.
        window.ShowCardChangedElsewhere(ErrorText(e));
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
    }
    if (button)
        button->setEnabled(true);
}

template <typename Frame> void follow(TfrmMemberCardManage& window, Frame* frame)
{
    // Both pages hook into the same window events, so the earlier handler is kept and called
    // first. Plain assignment would cut off the page installed before.
    auto prepared = window.OnCardPrepared;
    window.OnCardPrepared = [prepared, frame] {
        if (prepared)
            prepared();
        // Resolved at compile time, so a frame type without PrepareLoadedCard() still compiles.
        if constexpr (std::is_same_v<Frame, TFram_CardDeposit>)
            frame->PrepareLoadedCard();
    };
    auto cleared = window.OnInputsCleared;
    window.OnInputsCleared = [cleared, frame] {
        if (cleared)
            cleared();
        frame->ClearInputs();
    };
}

} // namespace

void InstallCardMoneyPages()
{
    TfrmMemberCardManage::links().BuildPage = [](TfrmMemberCardManage& window, int page, QWidget* tab) {
        if (!tab ||
            (page != TfrmMemberCardManage::PageDeposit && page != TfrmMemberCardManage::PageWithdrawal))
            return;
        TCardPageHost host;
        host.Card = [&window]() -> const QStandardItemModel* {
            // A null table tells the frames that no card is loaded.
            return window.CardLoaded() ? window.CardTable() : nullptr;
        };
        host.TypedCardNo = [&window] { return window.CardNoFrame()->CardNO().trimmed(); };
        host.VerifyCard = [&window] { window.VerifyPassword(); };
        host.Run = [&window](QPushButton* button, const std::function<bool(QString&)>& operation) {
            runMoneyOperation(window, button, operation);
        };
        auto* layout = qobject_cast<QVBoxLayout*>(tab->layout());
        if (!layout)
            layout = new QVBoxLayout(tab);
        if (page == TfrmMemberCardManage::PageDeposit) {
            auto* frame = new TFram_CardDeposit(host, tab);
            layout->addWidget(frame);
            follow(window, frame);
        } else {
            auto* frame = new TFram_CardWithdrawal(host, tab);
            layout->addWidget(frame);
            follow(window, frame);
        }
    };
}
