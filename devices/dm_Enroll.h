#pragma once

#include "core/EnrollData.h"
#include "devices/EnrollDriver.h"

#include <QList>
#include <QObject>
#include <functional>
#include <memory>

class QTimer;

// The fingerprint facade: enrols a finger of one person, verifies a finger
// against one person (1:1) and searches a finger among all people of one
// kind (1:N), through the attached driver, with the templates kept by the
// data-access object. Without a driver every job does nothing. Windows set
// the four events before they start a job and put the previous receivers
// back when they are done. Verify and search results reach them through
// 10 ms timers, never from inside the reader's event, so a receiver may
// close its window or start another job. Everything runs on the UI thread.
class Tdm_Enroll : public QObject
{
    Q_OBJECT
public:
    explicit Tdm_Enroll(QObject* parent = nullptr);
    ~Tdm_Enroll() override;

    // Keeps the driver, starts it and installs the facade's callbacks. On
    // failure the driver is dropped and the failure raised again
    // ("指纹设备初始化失败" when the reader does not start).
    void SetDriver(std::shared_ptr<IEnrollDriver> driver);
    bool HasDriver() const { return m_driver != nullptr; }
    bool Initialized() const { return m_initialized; }

    void BeginEnroll(int kind, int identityId);
    void BeginVerify(int kind, int identityId);
    void BeginSearch(int kind);
    // Ends an enrolment a window gave up: a finger pressed afterwards is no
    // longer stored for that person.
    void EndEnroll();
    void AttachImageTarget(IEnrollDriver::ImageTarget target);

    // ---- the template store ----
    void DeleteIdentityTemplates(int kind, int identityId);
    void DeleteTemplate(int kind, int enrollId);
    void AssignTemplateToIdentity(int kind, int enrollId, int identityId);

    // ---- templates of an open editing frame not saved yet ----
    void BeginUnsavedList(int kind);
    void AddUnsavedTemplate(int enrollId);
    void RemoveUnsavedTemplate(int enrollId);
    // Deletes every template on the list; the list stays as it is.
    void DeleteUnsavedTemplates();
    QList<int> UnsavedTemplates() const { return m_unsaved; }
    int UnsavedKind() const { return m_unsavedKind; }

    // Deletes an identity's templates before a new one of it is stored.
    bool ReplaceOldTemplates = true;

    // ---- events ----
    std::function<void(int code)> OnStatus;
    std::function<void(bool matched)> OnVerifyResult;
    std::function<void(int identityId)> OnSearchResult;
    std::function<void(bool success, int enrollId)> OnEnrollFinished;

    // ---- the driver's callbacks ----
    void DriverStatus(int code);
    void OnEnrolled(int& enrollId, const QByteArray& templ, const QByteArray& image, int enrollKind);
    bool NextTemplate(int& enrollId, QByteArray& templ);
    void TemplateById(int enrollId, QByteArray& templ);
    void DriverVerifyResult(int enrollId);
    void DriverSearchResult(int enrollId);
    void DriverEnrollFinished(bool success, int enrollId);

    QTimer* Timer_Notify_AfterEnrollVerify = nullptr;
    QTimer* Timer_Notify_AfterEnrollSearch = nullptr;

    int EnrollingKind() const { return m_enrollKind; }
    int EnrollingIdentity() const { return m_enrollIdentity; }

private:
    void EnsureInitialized();
    void VerifyTimer();
    void SearchTimer();

    std::shared_ptr<IEnrollDriver> m_driver;
    bool m_initialized = false;
    int m_enrollKind = 0;
    int m_enrollIdentity = 0;
    QList<TEnrollData> m_verifyList;
    int m_verifyPos = 0;
    int m_feedMode = 0; // 1 the verify list, 2 the store's cursor
    int m_unsavedKind = 0;
    QList<int> m_unsaved;
    int m_verifyTag = 0;
    int m_searchTag = 0;
};

extern Tdm_Enroll* dm_Enroll;
