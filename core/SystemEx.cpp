/*
 * Answers title and visibility questions from one settings text; each goes through GetValue, which
 * parses the text afresh, so nothing is cached between calls.
 */
#include "core/SystemEx.h"

#include <QStringList>

QString TSystemEx::GetValue(const QString& text, const QString& key)
{
    QString result;
    const QString wanted = key.trimmed();
    const QStringList pieces = text.split(QLatin1Char(';'));
    for (const QString& piece : pieces) {
        const QStringList parts = piece.split(QLatin1Char('='));
        // A value that holds '=' makes three parts: "Title=a=b" is skipped and an earlier Title
        // stands.
        if (parts.size() != 2)
            continue;
        // The loop runs on after a match, so a later "Title=" empties an earlier "Title=A".
        if (parts.at(0).trimmed() == wanted)
            result = parts.at(1).trimmed();
    }
    return result;
}

QString TSystemEx::GetTitle(const QString& text)
{
    return GetValue(text, QStringLiteral("Title"));
}

bool TSystemEx::IsTitle(const QString& text, const QString& title)
{
    // A text without a Title matches an empty title.
    return GetTitle(text) == title;
}

namespace {

bool visible(const QString& text, const char* key)
{
    // A missing key gives an empty string, which differs from "0", so it counts as visible; so
    // does "false".
    return TSystemEx::GetValue(text, QLatin1String(key)) != QLatin1String("0");
}

} // namespace

bool TSystemEx::IsLogoVisible(const QString& text)
{
    return visible(text, "LogoVisible");
}

bool TSystemEx::IsHelpVisible(const QString& text)
{
    return visible(text, "HelpVisible");
}

bool TSystemEx::IsOnLineVisible(const QString& text)
{
    return visible(text, "OnLineVisible");
}

bool TSystemEx::IsServerInfoVisible(const QString& text)
{
    return visible(text, "ServerInfoVisible");
}

bool TSystemEx::IsMemberWeightLossVisible(const QString& text)
{
    return visible(text, "MemberWeightLossVisible");
}
