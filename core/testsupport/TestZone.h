#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

// Runs a test in another local time zone (the TZ variable) and brings the
// previous one back when it goes.
class TestZone
{
public:
    explicit TestZone(const char* zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TestZone()
    {
        if (m_had)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }
    TestZone(const TestZone&) = delete;
    TestZone& operator=(const TestZone&) = delete;

private:
    bool m_had;
    QByteArray m_previous;
};
