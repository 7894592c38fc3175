/*
 * Looks up a person by finger in a modal dialog fed by the global facade's status, image and
 * search-result callbacks. A result starts a short timer; AfterComplete then either closes the
 * dialog after a delay or, after a miss, resets the prompt and picture.
 */
#include "devices/ui/fm_EnrollSearch.h"

#include "devices/dm_Enroll.h"

#include <QTimer>

namespace {

class SearchReceivers
{
public:
    explicit SearchReceivers(Tdm_Enroll* facade)
        : m_facade(facade), m_status(facade->OnStatus), m_result(facade->OnSearchResult)
    {}
    ~SearchReceivers()
    {
        m_facade->AttachImageTarget(nullptr);
        m_facade->OnStatus = m_status;
        m_facade->OnSearchResult = m_result;
    }

private:
    Tdm_Enroll* m_facade;
    std::function<void(int)> m_status;
    std::function<void(int)> m_result;
};

} // namespace

Tfm_EnrollSearch::Tfm_EnrollSearch(int kind, QWidget* parent)
    : Tfm_EnrollDialog(QStringLiteral("指纹搜索"), 10, parent), m_kind(kind)
{
    setObjectName(QStringLiteral("fm_EnrollSearch"));
    Timer_AfterComplete->setSingleShot(true);
    connect(Timer_AfterComplete, &QTimer::timeout, this, &Tfm_EnrollSearch::AfterComplete);
}

int Tfm_EnrollSearch::SearchFingerprint(int kind)
{
    if (!dm_Enroll)
        return 0;
    // The dialog outlives the inner block, so the callbacks that refer to it are replaced before
    // it is destroyed.
    Tfm_EnrollSearch dialog(kind);
    {
        SearchReceivers receivers(dm_Enroll);
        dm_Enroll->OnStatus = [&dialog](int code) { dialog.ShowStatus(code); };
        dm_Enroll->AttachImageTarget([&dialog](int phase, QPaintDevice*& device, int& w, int& h) {
            dialog.ImageTarget(phase, device, w, h);
        });
        dm_Enroll->OnSearchResult = [&dialog](int id) { dialog.SearchResult(id); };
        dm_Enroll->BeginSearch(kind);
        dialog.exec();
    }
    // Both conditions count: Escape during the delay after a find leaves Found() true but the
    // result rejected, and 0 is returned.
    return dialog.Found() && dialog.result() == QDialog::Accepted ? dialog.IdentityId() : 0;
}

void Tfm_EnrollSearch::SearchResult(int identityId)
{
    // Once a person is found the dialog is closing: later presses change
    // nothing.
    if (m_closing)
        return;
    m_found = identityId > 0;
    m_identityId = m_found ? identityId : 0;
    // Starting a running timer restarts it, so of two results within its 10 ms only the later one
    // is handled.
    Timer_AfterComplete->start();
}

void Tfm_EnrollSearch::AfterComplete()
{
    Timer_AfterComplete->stop();
    if (m_found) {
        m_closing = true;
        QTimer::singleShot(CloseDelayMs, this, [this] { accept(); });
        return;
    }
    // A find can arrive during this wait; the m_closing check then keeps its status and picture
    // from being overwritten.
    QTimer::singleShot(RetryDelayMs, this, [this] {
        if (m_closing)
            return;
        ShowStatus(EnrollStatus::PressFinger);
        ClearImage();
    });
}
