/*
 * Converts a font description to and from one line of text, and turns it into Qt's font and colour
 * objects. The text holds six comma-separated fields followed by four style flags in brackets, and
 * the writer and the reader must keep the same field order. Colours are stored as plain integers,
 * whose sign decides whether they are a fixed colour or a system colour looked up in the
 * application's palette.
 */
#include "core/vx_FontTools.h"

#include "core/Errors.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

// Spaces around the number are accepted, but an empty field raises an error, which quotes the
// field untrimmed.
int toInteger(const QString& field)
{
    bool ok = false;
    const int v = field.trimmed().toInt(&ok);
    if (!ok)
        RaiseError(QStringLiteral("'%1' is not a valid integer value").arg(field));
    return v;
}

} // namespace

QFont TFontSpec::ToQFont() const
{
    // Starts from the application's default font, so an empty name keeps the default family, and
    // with size and height both 0 the default size stays.
    QFont f;
    if (!Name.isEmpty())
        f.setFamily(Name);
    // A negative height is the character height in pixels; a size in points
    // takes precedence when there is one.
    if (Size > 0)
        f.setPointSize(Size);
    else if (Height != 0)
        f.setPixelSize(qAbs(Height));
    f.setBold(Bold);
    f.setItalic(Italic);
    f.setUnderline(Underline);
    f.setStrikeOut(StrikeOut);
    if (Pitch == 2)
        f.setFixedPitch(true);
    return f;
}

QColor TFontSpec::ToQColor() const
{
    return Tvx_FontTools::ColorFromValue(Color);
}

QColor Tvx_FontTools::ColorFromValue(int value)
{
    // Red is in the lowest byte: 255 is pure red and 0xFF0000 pure blue.
    if (value >= 0)
        return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
    // System colours: the low byte is the system colour index.
    const QPalette palette = QGuiApplication::palette();
    // For example -16777201 is 0xFF00000F, whose low byte 15 selects the button face.
    switch (value & 0xFF) {
    case 5: // window
        return palette.color(QPalette::Base);
    case 8: // window text
        return palette.color(QPalette::Text);
    case 13: // highlight
        return palette.color(QPalette::Highlight);
    case 14: // highlight text
        return palette.color(QPalette::HighlightedText);
    case 15: // button face
        return palette.color(QPalette::Button);
    case 17: // grey text
        return palette.color(QPalette::PlaceholderText);
    case 18: // button text
        return palette.color(QPalette::ButtonText);
    case 23: // info text
        return palette.color(QPalette::ToolTipText);
    case 24: // info background
        return palette.color(QPalette::ToolTipBase);
    default:
        return palette.color(QPalette::WindowText);
    }
}

QString Tvx_FontTools::FontToText(const TFontSpec& font)
{
    auto flag = [](bool on) { return on ? QLatin1Char('1') : QLatin1Char('0'); };
    // A bold 9-point Arial with the other numbers 0 is written as "0,0,0,Arial,0,9,[1000]".
    return QStringLiteral("%1,%2,%3,%4,%5,%6,[")
               .arg(font.Charset)
               .arg(font.Color)
               .arg(font.Height)
               .arg(font.Name)
               .arg(font.Pitch)
               .arg(font.Size) +
           flag(font.Bold) + flag(font.Italic) + flag(font.Underline) + flag(font.StrikeOut) +
           QLatin1Char(']');
}

void Tvx_FontTools::TextToFont(const QString& text, TFontSpec& font)
{
    QString rest = text;
    // Cuts the next field off the front of rest. Once the text is used up it returns empty fields,
    // so a missing number raises an error in toInteger.
    auto next = [&rest]() {
        const int comma = int(rest.indexOf(QLatin1Char(',')));
        QString field;
        if (comma < 0) {
            field = rest;
            rest.clear();
        } else {
            field = rest.left(comma);
            rest = rest.mid(comma + 1);
        }
        return field;
    };
    // Fields are assigned as they are read, so when a later number is bad the font already holds
    // the earlier ones.
    font.Charset = toInteger(next()) & 0xFF; // a byte
    font.Color = toInteger(next());
    font.Height = toInteger(next());
    font.Name = next();
    font.Pitch = toInteger(next());
    font.Size = toInteger(next());
    // "[BIUS]": the four characters after the first.
    const QString flags = rest.mid(1, 4);
    if (flags.size() > 0 && flags.at(0) == QLatin1Char('1'))
        font.Bold = true;
    if (flags.size() > 1 && flags.at(1) == QLatin1Char('1'))
        font.Italic = true;
    if (flags.size() > 2 && flags.at(2) == QLatin1Char('1'))
        font.Underline = true;
    if (flags.size() > 3 && flags.at(3) == QLatin1Char('1'))
        font.StrikeOut = true;
}
