#pragma once

#include <QByteArray>
#include <QObject>
#include <functional>

class QPaintDevice;

// The fingerprint engine of the reader, as the fingerprint driver uses it:
// three properties, six events and the engine's operations by role. A
// template is an opaque byte string of the engine. The engine raises its
// events on the thread that owns it (the UI thread), while it is handling a
// press on the sensor.
class IFingerprintEngine : public QObject
{
    Q_OBJECT
public:
    struct Events
    {
        // The features of a press were read; quality 0 is a good image.
        std::function<void(int quality)> OnFeatureInfo;
        // An enrolment ended (after EnrollCount good presses, or failed).
        std::function<void(bool actionResult, const QByteArray& templ)> OnEnroll;
        // A press outside an enrolment was captured.
        std::function<void(bool actionResult, const QByteArray& templ)> OnCapture;
        // A new image of the finger is ready for DrawImage.
        std::function<void(bool imageValid)> OnImageReceived;
        std::function<void()> OnFingerTouching;
        std::function<void()> OnFingerLeaving;
    };

    using QObject::QObject;
    ~IFingerprintEngine() override = default;

    Events& events() { return m_events; }

    // ---- properties ----
    virtual int EnrollCount() const = 0;
    virtual void SetEnrollCount(int count) = 0;
    // An enrolment is running.
    virtual bool IsRegister() const = 0;
    // Presses of the running enrolment still to come, this one included.
    virtual int EnrollIndex() const = 0;

    // ---- operations ----
    // Set-up before the engine starts (the driver passes 0).
    virtual void Setup(int value) = 0;
    // Starts the engine; 0 on success.
    virtual int InitEngine() = 0;
    virtual void EndEngine() = 0;
    virtual void BeginEnroll() = 0;
    virtual void CancelEnroll() = 0;
    // Template caches for one-to-many identification; a handle above 0.
    virtual int CreateCache() = 0;
    virtual void FreeCache(int handle) = 0;
    virtual void AddToCache(int handle, int id, const QByteArray& templ) = 0;
    virtual void RemoveFromCache(int handle, int id) = 0;
    // The id of the cached template the capture matches best; 0 or less for
    // none. Score and processed count are for information.
    virtual int IdentifyInCache(int handle, const QByteArray& capture, int* score, int* processed) = 0;
    // One-to-one comparison of a stored template with a capture. With learn
    // on the engine may refine the stored template (refined tells).
    virtual bool VerifyTemplate(QByteArray& stored, const QByteArray& capture, bool learn, bool* refined) = 0;
    // Prepares a template before it enters a cache (the driver passes false).
    virtual void PrepareTemplate(QByteArray& templ, bool flag) = 0;
    // Draws the last image at (x, y) in the given size.
    virtual void DrawImage(QPaintDevice* device, int x, int y, int width, int height) = 0;

private:
    Events m_events;
};

// The engine of this workstation, owned by the given object. No reader
// library exists here: this is the simulated engine, which takes presses
// from the file "SimFingerprint.txt" in the program folder (see
// SimFingerprintEngine.h).
IFingerprintEngine* CreateFingerprintEngine(const QString& programFolder, QObject* owner);
