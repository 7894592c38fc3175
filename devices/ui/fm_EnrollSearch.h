#pragma once

#include "devices/ui/fm_EnrollDialog.h"

// "指纹搜索": finds a person of one kind by finger. A find closes the dialog
// one second later; a miss shows "请按指纹" again two seconds later and the
// search stays armed. Escape gives up.
class Tfm_EnrollSearch : public Tfm_EnrollDialog
{
    Q_OBJECT
public:
    // The identity id found, 0 when the dialog closed without a find.
    static int SearchFingerprint(int kind);

    explicit Tfm_EnrollSearch(int kind, QWidget* parent = nullptr);

    // The facade's search-result event.
    void SearchResult(int identityId);
    bool Found() const { return m_found; }
    int IdentityId() const { return m_identityId; }

    int CloseDelayMs = 1000;
    int RetryDelayMs = 2000;

private:
    void AfterComplete();

    int m_kind;
    bool m_found = false;
    bool m_closing = false;
    int m_identityId = 0;
};
