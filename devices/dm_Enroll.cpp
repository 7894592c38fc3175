/*
 * Feeds an attached fingerprint driver with stored templates and turns its callbacks into saved
 * enrolments and events for the open window. A Begin call sets the feed mode and prepares either a
 * list in memory or the data-access object's cursor, and the driver then pulls the candidates
 * through NextTemplate. A finished enrolment comes back through OnEnrolled, which stores it for
 * the kind and person noted by BeginEnroll. Verify and search results are parked in a tag and
 * reported by a timer.
 */
#include "devices/dm_Enroll.h"

#include "core/Errors.h"
#include "core/dm_DAO.h"
#include "platform/SystemBeep.h"

#include <QTimer>

Tdm_Enroll* dm_Enroll = nullptr;

Tdm_Enroll::Tdm_Enroll(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dm_Enroll"));
    Timer_Notify_AfterEnrollVerify = new QTimer(this);
    Timer_Notify_AfterEnrollVerify->setInterval(10);
    connect(Timer_Notify_AfterEnrollVerify, &QTimer::timeout, this, &Tdm_Enroll::VerifyTimer);
    Timer_Notify_AfterEnrollSearch = new QTimer(this);
    Timer_Notify_AfterEnrollSearch->setInterval(10);
    connect(Timer_Notify_AfterEnrollSearch, &QTimer::timeout, this, &Tdm_Enroll::SearchTimer);
}

Tdm_Enroll::~Tdm_Enroll()
{
    if (dm_Enroll == this)
        dm_Enroll = nullptr;
}

void Tdm_Enroll::EnsureInitialized()
{
    if (m_initialized || !m_driver)
        return;
    try {
        m_driver->Init();
    } catch (const std::exception&) {
        RaiseError(QStringLiteral("指纹设备初始化失败"));
    }
    m_initialized = true;
}

void Tdm_Enroll::SetDriver(std::shared_ptr<IEnrollDriver> driver)
{
    m_driver = std::move(driver);
    try {
        // The driver has to start before the callbacks are installed; a null driver passes through
        // here untouched and the function returns at the next check.
        EnsureInitialized();
        if (!m_driver)
            return;
        m_driver->SetOnStatus([this](int code) { DriverStatus(code); });
        m_driver->SetOnEnrolled([this](int& id, const QByteArray& t, const QByteArray& image, int kind) {
            OnEnrolled(id, t, image, kind);
        });
        m_driver->SetOnNextTemplate([this](int& id, QByteArray& t) { return NextTemplate(id, t); });
        m_driver->SetOnTemplateById([this](int id, QByteArray& t) { TemplateById(id, t); });
        m_driver->SetOnVerifyResult([this](int id) { DriverVerifyResult(id); });
        m_driver->SetOnSearchResult([this](int id) { DriverSearchResult(id); });
        m_driver->SetOnEnrollFinished([this](bool ok, int id) { DriverEnrollFinished(ok, id); });
    } catch (const std::exception& e) {
        m_driver.reset();
        RaiseError(ErrorText(e));
    }
}

void Tdm_Enroll::BeginEnroll(int kind, int identityId)
{
    if (!m_driver)
        return;
    EnsureInitialized();
    m_enrollKind = kind;
    m_enrollIdentity = identityId;
    // NextTemplate will read from the store's cursor; the call with a null record runs before the
    // driver starts, so that the cursor is set for this kind when the first template is asked for.
    m_feedMode = 2;
    dm_DAO->NextEnrollTemplate(kind, 0, nullptr);
    m_driver->BeginEnroll();
}

void Tdm_Enroll::EndEnroll()
{
    // Kind 0 is what OnEnrolled tests, so a template that comes late is discarded.
    m_enrollKind = 0;
    m_enrollIdentity = 0;
}

void Tdm_Enroll::BeginVerify(int kind, int identityId)
{
    if (!m_driver)
        return;
    EnsureInitialized();
    // A verification (or search) ends a pending enrolment: a template the
    // reader refines is never stored under the enrolment's person.
    EndEnroll();
    // The person's templates are loaded once per job; NextTemplate walks this copy and does not go
    // back to the store.
    m_verifyList.clear();
    dm_DAO->LoadEnrollTemplates(kind, identityId, m_verifyList);
    m_verifyPos = 0;
    m_driver->BeginVerify();
    m_feedMode = 1;
}

void Tdm_Enroll::BeginSearch(int kind)
{
    if (!m_driver)
        return;
    EnsureInitialized();
    EndEnroll();
    m_feedMode = 2;
    dm_DAO->NextEnrollTemplate(kind, 0, nullptr);
    m_driver->BeginSearch();
}

void Tdm_Enroll::AttachImageTarget(IEnrollDriver::ImageTarget target)
{
    if (m_driver)
        m_driver->SetImageTarget(std::move(target));
}

// ---------------------------------------------------------------- store

void Tdm_Enroll::DeleteIdentityTemplates(int kind, int identityId)
{
    dm_DAO->DeleteIdentityEnrollData(kind, identityId);
}

void Tdm_Enroll::DeleteTemplate(int kind, int enrollId)
{
    dm_DAO->DeleteEnrollData(kind, enrollId);
}

void Tdm_Enroll::AssignTemplateToIdentity(int kind, int enrollId, int identityId)
{
    dm_DAO->SetEnrollIdentity(kind, enrollId, identityId);
}

// ---------------------------------------------------------------- unsaved list

void Tdm_Enroll::BeginUnsavedList(int kind)
{
    m_unsavedKind = kind;
    m_unsaved.clear();
}

void Tdm_Enroll::AddUnsavedTemplate(int enrollId)
{
    // No duplicates go in, which is why RemoveUnsavedTemplate needs to take out just one match.
    if (!m_unsaved.contains(enrollId))
        m_unsaved.append(enrollId);
}

void Tdm_Enroll::RemoveUnsavedTemplate(int enrollId)
{
    m_unsaved.removeOne(enrollId);
}

void Tdm_Enroll::DeleteUnsavedTemplates()
{
    for (int id : std::as_const(m_unsaved))
        DeleteTemplate(m_unsavedKind, id);
}

// ---------------------------------------------------------------- driver callbacks

void Tdm_Enroll::DriverStatus(int code)
{
    if (code == EnrollStatus::FingerTouching) {
        SystemBeep();
        return;
    }
    if (code == EnrollStatus::FingerLeaving)
        return;
    if (OnStatus)
        OnStatus(code);
}

void Tdm_Enroll::OnEnrolled(int& enrollId, const QByteArray& templ, const QByteArray& image, int enrollKind)
{
    (void)image; // no image is kept
    if (m_enrollKind <= 0)
        return;
    // Old templates go only when the driver brings a new one (id 0) for a known person; for a
    // template that already has an id the others are kept.
    if (ReplaceOldTemplates && m_enrollIdentity > 0 && enrollId == 0)
        DeleteIdentityTemplates(m_enrollKind, m_enrollIdentity);
    enrollId = dm_DAO->SaveEnrollData(m_enrollKind, enrollKind, m_enrollIdentity, enrollId, templ);
    // One enrolment stores one template: with the kind back at 0, a second call returns at the
    // top.
    m_enrollKind = 0;
    m_enrollIdentity = 0;
}

bool Tdm_Enroll::NextTemplate(int& enrollId, QByteArray& templ)
{
    if (m_feedMode == 1) {
        // With two templates the calls answer true, true, false, and the position stays at the end
        // until VerifyTimer resets it.
        if (m_verifyPos >= m_verifyList.size())
            return false;
        const TEnrollData& d = m_verifyList.at(m_verifyPos++);
        enrollId = d.EnrollID;
        templ = d.Data;
        return true;
    }
    if (m_feedMode == 2) {
        TEnrollData d;
        if (!dm_DAO->NextEnrollTemplate(0, 0, &d))
            return false;
        enrollId = d.EnrollID;
        templ = d.Data;
        return true;
    }
    return false;
}

void Tdm_Enroll::TemplateById(int enrollId, QByteArray& templ)
{
    const std::optional<TEnrollData> d = dm_DAO->FindEnrollTemplate(enrollId);
    templ = d ? d->Data : QByteArray();
}

void Tdm_Enroll::DriverVerifyResult(int enrollId)
{
    m_verifyTag = enrollId;
    // Starting a timer that is already running restarts its 10 ms, so two quick results make one
    // event with the later id.
    Timer_Notify_AfterEnrollVerify->start();
}

void Tdm_Enroll::DriverSearchResult(int enrollId)
{
    m_searchTag = enrollId;
    Timer_Notify_AfterEnrollSearch->start();
}

void Tdm_Enroll::DriverEnrollFinished(bool success, int enrollId)
{
    // This event runs directly inside the driver's callback, unlike the verify and search results.
    if (OnEnrollFinished)
        OnEnrollFinished(success, enrollId);
}

void Tdm_Enroll::VerifyTimer()
{
    // The timer repeats by default, so it is stopped first to make one event per result.
    Timer_Notify_AfterEnrollVerify->stop();
    // The next press is compared with the whole list again.
    m_verifyPos = 0;
    if (OnVerifyResult)
        OnVerifyResult(m_verifyTag != 0);
}

void Tdm_Enroll::SearchTimer()
{
    Timer_Notify_AfterEnrollSearch->stop();
    const int tag = m_searchTag;
    if (tag > 0) {
        const int identity = dm_DAO->GetEnrollIdentity(tag);
        // Tag 12 owned by person 5 reports 5; a tag whose template has no person reports nothing,
        // while tag 0 reports 0 for no match.
        if (identity > 0 && OnSearchResult)
            OnSearchResult(identity);
    } else if (OnSearchResult) {
        OnSearchResult(0);
    }
}
