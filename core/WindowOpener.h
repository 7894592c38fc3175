#pragma once

#include <QString>
#include <functional>

// What an opener is handed: the window id, the operator's right on it (1
// read and write, 2 read only: a window opened read only must not write),
// and the message the caller shows afterwards (a reason or a completion
// text).
struct TWindowRequest
{
    int Id = 0;
    int Right = 0;
    QString Message;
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
// The dispatcher's entry: answers false when refused and sets the reason.
using Dispatcher = std::function<bool(int id, QString& message)>;
void Install(Dispatcher dispatcher);
// Opens the window and shows the reason or the message it leaves; false when
// refused or when no dispatcher is installed.
bool Open(int id);
} // namespace WindowDispatch
