#pragma once

#include <QByteArray>
#include <functional>

class QPaintDevice;

// Fingerprint status codes, raised by a driver.
namespace EnrollStatus {
enum : int
{
    EnrollStarted = 0,   // first press expected
    SecondPress = 1,     // second press expected
    ThirdPress = 2,      // third press expected
    EnrollFailed = 3,    // the device reports the enrolment failed
    Enrolled = 4,        // the new template was stored
    AlreadyEnrolled = 5, // the finger is enrolled for this identity kind
    PoorImage = 6,       // a poor image
    PressFinger = 7,     // verification or search is armed
    VerifyFailed = 8,
    VerifyMatched = 9,
    SearchFailed = 10,
    SearchFound = 11,
    FingerTouching = 12,
    FingerLeaving = 13,
};
}

// Identity kinds of fingerprint templates.
namespace EnrollIdentityType {
enum : int
{
    SystemUser = 1,
    Employee = 2,
    Member = 3,
};
}

// A fingerprint driver as the fingerprint facade uses it: three jobs and
// the callbacks through which it reports and asks for templates. An unset
// callback is skipped. Drivers are shared (reference counted) objects.
class IEnrollDriver
{
public:
    using StatusCallback = std::function<void(int code)>;
    // Stores a template: in, the enrol id (0 for a new one); out, the enrol
    // id it was stored under.
    using EnrolledCallback =
        std::function<void(int& enrollId, const QByteArray& templ, const QByteArray& image, int enrollKind)>;
    // The next template to compare with; false when there are no more.
    using NextTemplateProvider = std::function<bool(int& enrollId, QByteArray& templ)>;
    // The stored template of an enrol id (empty when there is none).
    using TemplateByIdProvider = std::function<void(int enrollId, QByteArray& templ)>;
    // The matched (verify) or found (search) enrol id, 0 for none.
    using ResultCallback = std::function<void(int enrollId)>;
    using EnrollFinishedCallback = std::function<void(bool success, int enrollId)>;
    // Phase 0: where to draw the image (device, width, height; a null device
    // for none); phase 1: the image was drawn.
    using ImageTarget = std::function<void(int phase, QPaintDevice*& device, int& width, int& height)>;

    virtual ~IEnrollDriver() = default;

    // Raises on failure.
    virtual void Init() = 0;
    virtual void Close() = 0;
    virtual void BeginEnroll() = 0;
    virtual void BeginVerify() = 0;
    virtual void BeginSearch() = 0;
    virtual void SetOnStatus(StatusCallback callback) = 0;
    virtual void SetOnEnrolled(EnrolledCallback callback) = 0;
    virtual void SetOnNextTemplate(NextTemplateProvider provider) = 0;
    virtual void SetOnTemplateById(TemplateByIdProvider provider) = 0;
    virtual void SetOnVerifyResult(ResultCallback callback) = 0;
    virtual void SetOnSearchResult(ResultCallback callback) = 0;
    virtual void SetOnEnrollFinished(EnrollFinishedCallback callback) = 0;
    virtual void SetImageTarget(ImageTarget target) = 0;
};
