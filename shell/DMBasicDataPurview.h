#pragma once

#include <QObject>

// The modules (window ids) this installation offers, and the ids every user
// may open without a rights row. Created once by the start-up sequence.
class TDMBasicDataPurview : public QObject
{
    Q_OBJECT
public:
    explicit TDMBasicDataPurview(QObject* parent = nullptr);
    ~TDMBasicDataPurview() override;

    // Whether the module is offered, by the display flag OnLineVisible and
    // the attendance setting 917 as the system data module holds them.
    static bool IsAvailable(int purviewId);
    // The same rule over given values of the two switches.
    static bool IsAvailable(int purviewId, bool onLineVisible, bool canNewAttendance);
    // 429, 430, 901 and 902: every user may open them without a rights row.
    static bool IsAlwaysAllowed(int purviewId);
};

extern TDMBasicDataPurview* DMBasicDataPurview;
