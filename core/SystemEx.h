#pragma once

#include <QString>

// Reads the display-settings text: "key=value" pairs separated by ';', keys
// Title, LogoVisible, HelpVisible, OnLineVisible, ServerInfoVisible and
// MemberWeightLossVisible.
class TSystemEx
{
public:
    TSystemEx() = delete;

    // The trimmed value of the last piece "key=value" whose trimmed key equals
    // the trimmed key exactly; a piece that does not split into exactly two
    // parts is ignored. Empty when none.
    static QString GetValue(const QString& text, const QString& key);
    static QString GetTitle(const QString& text);
    static bool IsTitle(const QString& text, const QString& title);
    // False only when the key's value is exactly "0".
    static bool IsLogoVisible(const QString& text);
    static bool IsHelpVisible(const QString& text);
    static bool IsOnLineVisible(const QString& text);
    static bool IsServerInfoVisible(const QString& text);
    static bool IsMemberWeightLossVisible(const QString& text);
};
