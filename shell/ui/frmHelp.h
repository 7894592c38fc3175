#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// The online help. The help pages open in the system's web browser.
class TfrmHelp
{
public:
    TfrmHelp() = delete;

    // Opens the help page when the display flag HelpVisible is on; does
    // nothing otherwise. Answers whether the page was opened.
    static bool ShowHelp();
    static QUrl HelpUrl();
    // Opens a web page in the system's browser. When no browser can show it
    // the operator is told so, with the address to open by hand. Answers
    // whether the page was opened.
    static bool OpenWebPage(const QUrl& url);
    // Opens a web address; the system's browser unless replaced (tests).
    static std::function<bool(const QUrl&)>& UrlOpener();
};
