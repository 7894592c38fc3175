#pragma once

#include "devices/EnrollDriver.h"
#include "platform/FingerprintEngine.h"

#include <QPointer>

// The fingerprint driver over the reader's fingerprint engine. Enrolment
// takes the engine's press count; a new finger is first searched among the
// stored templates of its kind and refused when it is there already.
// Verification compares a press with the templates the facade hands out;
// a search identifies a press in a cache of all templates of a kind and
// confirms the candidate one-to-one. Runs on the engine's (UI) thread.
class TEnrollDriver_Biokey : public IEnrollDriver
{
public:
    // The engine is not owned; when it is gone every call does nothing.
    explicit TEnrollDriver_Biokey(IFingerprintEngine* engine);
    ~TEnrollDriver_Biokey() override;

    void Init() override;
    void Close() override;
    void BeginEnroll() override;
    void BeginVerify() override;
    void BeginSearch() override;
    void SetOnStatus(StatusCallback callback) override { m_onStatus = std::move(callback); }
    void SetOnEnrolled(EnrolledCallback callback) override { m_onEnrolled = std::move(callback); }
    void SetOnNextTemplate(NextTemplateProvider provider) override { m_nextTemplate = std::move(provider); }
    void SetOnTemplateById(TemplateByIdProvider provider) override { m_templateById = std::move(provider); }
    void SetOnVerifyResult(ResultCallback callback) override { m_onVerifyResult = std::move(callback); }
    void SetOnSearchResult(ResultCallback callback) override { m_onSearchResult = std::move(callback); }
    void SetOnEnrollFinished(EnrollFinishedCallback callback) override
    {
        m_onEnrollFinished = std::move(callback);
    }
    void SetImageTarget(ImageTarget target) override { m_imageTarget = std::move(target); }

    // The cached candidate confirmed one-to-one, or the next one; 0 for none.
    int Identify(const QByteArray& capture);

    int Mode() const { return m_mode; }
    int PressCount() const { return m_pressCount; }
    int CacheHandle() const { return m_cache; }

private:
    void status(int code);
    void rebuildCache();
    void onFeatureInfo(int quality);
    void onEnroll(bool actionResult, const QByteArray& templ);
    void onCapture(bool actionResult, const QByteArray& templ);
    void onImageReceived(bool valid);

    QPointer<IFingerprintEngine> m_engine;
    int m_pressCount = 3;
    int m_mode = 1; // 1 verify, 2 search
    int m_cache = 0;
    bool m_learnOnVerify = true;
    StatusCallback m_onStatus;
    EnrolledCallback m_onEnrolled;
    NextTemplateProvider m_nextTemplate;
    TemplateByIdProvider m_templateById;
    ResultCallback m_onVerifyResult;
    ResultCallback m_onSearchResult;
    EnrollFinishedCallback m_onEnrollFinished;
    ImageTarget m_imageTarget;
};
