#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// One item of a string list that carries an attached object, as pick lists
// do: the display text and a row id (or a pointer held as a number).
struct TStringObjectItem
{
    QString text;
    qintptr object = 0;
};

using TStringObjectList = QList<TStringObjectItem>;
