#pragma once

#include <QString>
#include <functional>
#include <utility>

// What an opener is handed: the window id, the operator's right on it (1
// read and write, 2 read only: a window opened read only must not write),
// the message the caller shows afterwards (a reason or a completion text),
// and the number of the member card the caller is working on (empty for
// none): a card window opens on that card.
struct TWindowRequest
{
    explicit TWindowRequest(int id = 0, int right = 0, QString message = QString(),
                            QString cardNo = QString())
        : Id(id), Right(right), Message(std::move(message)), CardNo(std::move(cardNo))
    {}

    int Id = 0;
    int Right = 0;
    QString Message;
    QString CardNo;
};

// Opens the window of an id (modally; returns when it is closed) and answers
// true, or sets a reason text in the request and answers false.
using TWindowOpener = std::function<bool(TWindowRequest&)>;

// Where a subsystem's windows make their openers known: the start-up sequence
// hands each subsystem's Register…Windows function one of these, which adds
// the opener to the window dispatcher.
using TOpenerSink = std::function<void(int id, TWindowOpener opener)>;

// Opening a window by its id from another window, through the dispatcher
// (rights check included), as a menu command would.
namespace WindowDispatch {
// The dispatcher's entry: handed the request with its id and card number,
// it sets the operator's right, answers false when refused and sets the
// reason in the request's message.
using Dispatcher = std::function<bool(TWindowRequest& request)>;
void Install(Dispatcher dispatcher);
// Opens the window (on the card, for a card window) and shows the reason or
// the message it leaves; false when refused or when no dispatcher is
// installed.
bool Open(int id, const QString& cardNo = QString());
} // namespace WindowDispatch
