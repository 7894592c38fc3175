#pragma once

#include <QObject>

// A small module created at start-up whose one shared query runs on the
// common module's second connection. Nothing uses it yet.
class Tdm_SvrReduData : public QObject
{
    Q_OBJECT
public:
    explicit Tdm_SvrReduData(QObject* parent = nullptr);
    ~Tdm_SvrReduData() override;

    // The connection of the shared query (the common module's).
    static QString ShareConnectionName();
};

extern Tdm_SvrReduData* dm_SvrReduData;
