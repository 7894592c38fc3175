#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// A font as the program stores it in settings: character set, colour (the
// platform colour value, negative for a system colour), height in pixels
// (negative for a character height), face name, pitch (0 default,
// 1 variable, 2 fixed), size in points and the four styles. The numbers are
// kept as they are and mapped to a QFont and a QColor for drawing.
struct TFontSpec
{
    int Charset = 1;
    int Color = 0;
    int Height = 0;
    QString Name;
    int Pitch = 0;
    int Size = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;

    QFont ToQFont() const;
    QColor ToQColor() const;
    bool operator==(const TFontSpec&) const = default;
};

class Tvx_FontTools
{
public:
    Tvx_FontTools() = delete;

    // "charset,colour,height,name,pitch,size,[BIUS]" with the flags '1' or
    // '0', e.g. "134,0,-12,宋体,0,9,[1000]".
    static QString FontToText(const TFontSpec& font);
    // Sets the font from such a text, field by field; a '1' flag adds its
    // style, a '0' removes none. A number field that is not an integer
    // raises the conversion error and the fields before it stay set.
    static void TextToFont(const QString& text, TFontSpec& font);
    // A platform colour value as a colour: red in the low byte; negative
    // values are system colours, mapped to the palette's nearest role.
    static QColor ColorFromValue(int value);
};
