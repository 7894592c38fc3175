#pragma once

#include "platform/FingerprintEngine.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>

class QTimer;

// A simulated fingerprint engine. A finger is named by a byte string; its
// template is that name. Two templates match when their names are equal
// (a refined template carries "#n" after the name, which does not count).
// An enrolment takes EnrollCount good presses of one finger; a poor press
// (quality not 0) does not count; a failing press ends the enrolment as
// failed. Outside an enrolment every press is captured (a poor or failing
// one with an empty template). A one-to-many search in a cache answers the
// first cached template, in the order they were added, that matches the
// press or that the engine takes for it (a look-alike); the one-to-one
// comparison accepts only a real match, so a look-alike can be refuted.
//
// Tests press fingers with Press. A person trying the program uses the press
// file: while the engine runs it looks every 300 ms for the file
// "SimFingerprint.txt" in the program folder; each time the file is there
// it counts as one press of the finger named on its first line, and the
// engine deletes it. A second line "poor" makes the press a poor one,
// "fail" a failing one. So three times
//     echo 张三右手食指 > SimFingerprint.txt
// enrols a finger, and once more finds it again.
class TSimFingerprintEngine : public IFingerprintEngine
{
    Q_OBJECT
public:
    static QString PressFileName() { return QStringLiteral("SimFingerprint.txt"); }

    explicit TSimFingerprintEngine(QObject* parent = nullptr);
    ~TSimFingerprintEngine() override;

    // ---- the sensor (tests and the press file) ----
    // One press of the finger: touching, the image, the features, the
    // enrolment or capture event, leaving. Ignored while the engine is not
    // started.
    void Press(const QByteArray& finger, int quality = 0, bool fail = false);
    // The engine takes the two fingers for each other in a cache search.
    void AddLookAlike(const QByteArray& a, const QByteArray& b);
    // A one-to-one comparison with learning refines the stored template.
    void SetRefineOnVerify(bool on) { m_refine = on; }
    // What InitEngine answers (0 starts the engine).
    void SetInitResult(int result) { m_initResult = result; }
    void SetPressFile(const QString& path);

    // ---- what the engine was asked (tests) ----
    bool Started() const { return m_started; }
    int SetupValue() const { return m_setupValue; }
    int InitCalls() const { return m_initCalls; }
    // The ids in a cache, in the order they were added; empty for none.
    QList<int> CacheIds(int handle) const;
    int CacheCount() const { return int(m_caches.size()); }
    QByteArray LastImageFinger() const { return m_imageFinger; }

    static QByteArray FingerOf(const QByteArray& templ);

    int EnrollCount() const override { return m_enrollCount; }
    void SetEnrollCount(int count) override { m_enrollCount = count; }
    bool IsRegister() const override { return m_registering; }
    int EnrollIndex() const override { return m_enrollCount - int(m_enrollPresses.size()); }

    void Setup(int value) override { m_setupValue = value; }
    int InitEngine() override;
    void EndEngine() override;
    void BeginEnroll() override;
    void CancelEnroll() override;
    int CreateCache() override;
    void FreeCache(int handle) override;
    void AddToCache(int handle, int id, const QByteArray& templ) override;
    void RemoveFromCache(int handle, int id) override;
    int IdentifyInCache(int handle, const QByteArray& capture, int* score, int* processed) override;
    bool VerifyTemplate(QByteArray& stored, const QByteArray& capture, bool learn, bool* refined) override;
    void PrepareTemplate(QByteArray& templ, bool flag) override;
    void DrawImage(QPaintDevice* device, int x, int y, int width, int height) override;

private:
    void pollPressFile();
    bool lookAlike(const QByteArray& a, const QByteArray& b) const;

    int m_enrollCount = 3;
    bool m_registering = false;
    QList<QByteArray> m_enrollPresses;
    bool m_started = false;
    int m_initResult = 0;
    int m_initCalls = 0;
    int m_setupValue = -1;
    bool m_refine = false;
    int m_refinements = 0;
    int m_nextCache = 0;
    QMap<int, QList<QPair<int, QByteArray>>> m_caches;
    QSet<QPair<QByteArray, QByteArray>> m_lookAlikes;
    QByteArray m_imageFinger;
    QString m_pressFile;
    QTimer* m_pressTimer = nullptr;
};
