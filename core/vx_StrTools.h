#pragma once

#include "core/StringObjectList.h"

#include <QString>
#include <QStringList>
#include <QUuid>
#include <QtGlobal>

// Text handling shared by every part of the program: zero-filled numbers,
// splitting, id lists (",1,2,3,"), fitting texts to a width, URL coding, the
// argument texts (name=value pairs joined by ';', names and values URL-coded)
// that carry parameters between modules, threads and the server, two
// reversible scramblers, the short GUID text and hexadecimal parsing.
//
// Where an operation works on bytes (widths, URL coding, the scramblers) the
// bytes are those of the text in GB2312 (core/Gb2312.h): an ASCII character
// is one byte, a Chinese character two. Letter case is folded for the ASCII
// letters only. No operation keeps state; all may run on any thread.
class Tvx_StrTools
{
public:
    Tvx_StrTools() = delete;

    // The decimal number left-filled with '0' to the width; a longer number
    // keeps its last width characters (12345 at width 3 gives "345"); width 0
    // or less gives "".
    static QString ZeroPadInt(qint32 number, int width);

    // The text before the first separator. With cut the source keeps only what
    // follows the separator. Without a separator the head is the whole source
    // and the source becomes empty (with or without cut).
    static QString SplitAtChar(QString& source, char separator, bool cut);
    // The same on wide texts: the 8-bit separator is compared with each unit.
    static QString SplitAtCharW(QString& source, char separator, bool cut);
    // As SplitAtChar with a separator text (first occurrence, left to right).
    // An empty source or an empty separator gives "" and leaves the source.
    static QString SplitAtText(QString& source, const QString& separator, bool cut);

    // Takes the first element off an id list. False for an empty list (id
    // unchanged). A list that does not begin with ',', has no second ',' or
    // holds an element that is not a 32-bit integer raises "枚举字串有误 !" and
    // leaves list and id unchanged.
    static bool TakeIdFromList(QString& list, int& id);
    // Appends one element: "" becomes ",7,", ",7," becomes ",7,8,".
    static void AppendIdToList(QString& list, int id);

    // Index of the first item whose attached object equals the given one; -1 when none.
    static int IndexOfObject(const TStringObjectList& list, qintptr object);
    // Index of the first item equal to the text (case-sensitive); -1 when none.
    static int IndexOfText(const QStringList& list, const QString& text);
    static int IndexOfText(const TStringObjectList& list, const QString& text);

    // Fits a text to a width counted in GB2312 bytes. A longer text keeps its
    // first width bytes; a Chinese character that would be cut in half is
    // left out and its free byte filled like the rest. A shorter text is
    // filled with the fill character: mode 1 centres it (the odd character
    // goes after), mode 2 fills in front, any other mode fills after.
    static QString PadText(const QString& text, int width, int mode, char fill);

    // Appends an SQL condition, joined by " and " when the text is not empty;
    // an empty condition changes nothing.
    static void AppendAndCondition(QString& conditions, const QString& condition);

    // Unkeyed scrambler: two upper-case hexadecimal digits per byte.
    static QString EncodeText(const QString& text);
    // Raises a conversion error when a pair of digits is not hexadecimal; a
    // last odd digit is ignored.
    static QString DecodeText(const QString& scrambled);
    // Keyed scrambler; with an empty key the same as the unkeyed one.
    static QString EncodeTextWithKey(const QString& text, const QString& key);
    static QString DecodeTextWithKey(const QString& scrambled, const QString& key);

    // Value of a name in a plain parameter text ("a=1; b = x"): names compared
    // without regard to ASCII case, the value cut at the next ';' and trimmed
    // of spaces and control characters; "" when absent.
    static QString GetParamValue(const QString& text, const QString& name);

    // Argument texts: pairs name=value, both URL-coded (spaces as "%20"),
    // names in lower case, joined by single ';'. The reader compares names
    // without regard to ASCII case, skips empty pieces, pieces without '='
    // and pairs with an empty value, and the last matching pair wins.
    static QString GetEncodedParamValue(const QString& text, const QString& name);
    // Removes the name's pair (with one separator) and appends the new pair at the end.
    static void SetEncodedParamValue(QString& text, const QString& name, const QString& value);

    // 16 upper-case hexadecimal digits taken from a new GUID.
    static QString NewGuidHex();
    // The 16 digits NewGuidHex takes from a given GUID: of its registry form
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, the characters at positions 2, 5,
    // 6, 9, 11, 14, 16, 19, 21, 24, 26, 29, 30, 33, 34 and 37 (the brace is 1).
    static QString ShortGuidHex(const QUuid& guid);

    // URL coding of the text's bytes: ASCII letters and digits stay, a space
    // becomes "+" (plusForSpace) or "%20", every other byte "%" and two
    // upper-case hexadecimal digits.
    static QString UrlEncode(const QString& text, bool plusForSpace);
    // '%' takes the next two characters as a hexadecimal number (HexToInt64)
    // and gives its low byte (0 when they are not hexadecimal or missing);
    // '+' becomes a space; anything else is copied.
    static QString UrlDecode(const QString& text);

    // Hexadecimal text to a number: one trailing 'H' (any case) is dropped;
    // any other character than 0-9, A-F, a-f makes the result 0; more than 16
    // digits keep the low 64 bits; "" gives 0.
    static qint64 HexToInt64(const QString& text);

    static bool IsDigit(QChar c);
    // True for the character codes 20 to 127 (decimal).
    static bool IsPrintableChar(QChar c);

    // Replaces every occurrence, left to right, never searching inserted
    // text again; an empty search text leaves the text unchanged.
    static QString ReplaceAll(const QString& text, const QString& search, const QString& replacement);
};
