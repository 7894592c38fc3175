/*
 * Opens the online help or another web page in the system's browser and tells the operator the
 * address when that fails.
 */
#include "shell/ui/frmHelp.h"

#include "core/DMSys.h"
#include "core/Messenger.h"

#include <QDesktopServices>

namespace {

// The maker's web server; only the help path is fixed.
const char* kHelpServer = "https://www.norv.example";

} // namespace

// Returns a reference to one static function, so assigning to the result replaces the opener for
// all later OpenWebPage() calls.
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
    return OpenWebPage(HelpUrl());
}

bool TfrmHelp::OpenWebPage(const QUrl& url)
{
    if (UrlOpener()(url))
        return true;
    Messenger().showMessage(QStringLiteral("无法打开网页：本机没有可以显示它的浏览器。\n请在浏览器中打开：%1")
                                .arg(url.toString()),
                            IMessenger::Warning);
    return false;
}
