#pragma once

#include <QByteArray>
#include <QString>

// A reversible scrambler of short texts under a key. Every scrambling starts
// from a random seed byte, so one text scrambles differently each time and
// still unscrambles to itself. The scrambled form is upper-case hexadecimal,
// two digits a byte: the seed, then one byte per plain byte (the texts are
// scrambled as their GB2312 bytes, as config.ini values have always held
// them).
//
// Both routines swallow every error and then leave the result as it was; an
// empty input also leaves it unchanged.

// The key used when a caller passes an empty one: config.ini [System]
// SeededScrambleKey when it holds a value, else the long-standing default.
QByteArray SeededScrambleDefaultKey();

void ScrambleSeeded(const QString& plain, const QString& key, QString& result);
void UnscrambleSeeded(const QString& scrambled, const QString& key, QString& result);
