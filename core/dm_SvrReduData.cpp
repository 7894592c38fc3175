/*
 * Clears the global pointer when the object it points to is destroyed, and passes on the common
 * module's connection name.
 */
#include "core/dm_SvrReduData.h"

#include "core/dm_Common.h"

Tdm_SvrReduData* dm_SvrReduData = nullptr;

Tdm_SvrReduData::Tdm_SvrReduData(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dm_SvrReduData"));
}

Tdm_SvrReduData::~Tdm_SvrReduData()
{
    if (dm_SvrReduData == this)
        dm_SvrReduData = nullptr;
}

QString Tdm_SvrReduData::ShareConnectionName()
{
    return Tdm_Common::ConnectionName();
}
