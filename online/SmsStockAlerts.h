#pragma once

#include <QList>
#include <QString>

// The stock room's share of the reminder messages: the phone the stock
// alerts go to and the items under their lower limit. The reminder queue
// sits below the stock room, so the stock room installs its source when its
// material module is created; without a source no stock alert is due.
struct TSmsStockAlertLine
{
    QString Name;
    double Amount = 0;
    double LowerLimit = 0;
};

class ISmsStockAlertSource
{
public:
    virtual ~ISmsStockAlertSource() = default;
    // The phone the alerts go to, as set (empty: no alerts are sent).
    virtual QString AlertPhone() const = 0;
    // The items under their lower limit, by code.
    virtual QList<TSmsStockAlertLine> AlertLines() const = 0;
};

// The source the reminder queue asks; null takes it away.
void SetSmsStockAlertSource(ISmsStockAlertSource* source);
ISmsStockAlertSource* SmsStockAlertSource();
