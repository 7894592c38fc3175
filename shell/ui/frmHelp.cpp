#include "shell/ui/frmHelp.h"

#include "core/DMSys.h"

#include <QDesktopServices>

namespace {

// The maker's web server; only the help path is fixed.
const char* kHelpServer = "https://www.norv.example";

} // namespace

std::function<bool(const QUrl&)>& TfrmHelp::UrlOpener()
{
    static std::function<bool(const QUrl&)> opener = [](const QUrl& url) {
        return QDesktopServices::openUrl(url);
    };
    return opener;
}

QUrl TfrmHelp::HelpUrl()
{
    return QUrl(QString::fromLatin1(kHelpServer) + QStringLiteral("/korvane/help/"));
}

bool TfrmHelp::ShowHelp()
{
    if (!DMSys || !DMSys->IsHelpVisible())
        return false;
    return UrlOpener()(HelpUrl());
}
