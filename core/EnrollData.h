#pragma once

#include <QByteArray>

// One fingerprint template between the template store, the fingerprint
// facade and the driver: its enrol id and its bytes (a private copy).
struct TEnrollData
{
    int EnrollID = 0;
    QByteArray Data;
};
