/*
 * Sets up the basic-service client with the default namespace and its time limits, plus two empty
 * tables owned by this object; the constructor leaves the DM_Basic pointer unset.
 */
#include "online/DM_Basic.h"

#include <QStandardItemModel>

TDM_Basic* DM_Basic = nullptr;

namespace {

TSoapEndpoint basicEndpoint()
{
    TSoapEndpoint e;
    e.Namespace = TOnlineServices::DefaultNamespace();
    e.SendTimeoutMs = TDM_Basic::SendTimeoutMs;
    e.ReceiveTimeoutMs = TDM_Basic::ReceiveTimeoutMs;
    return e;
}

} // namespace

TDM_Basic::TDM_Basic(QObject* parent) : QObject(parent), m_service(basicEndpoint())
{
    setObjectName(QStringLiteral("DM_Basic"));
    m_table1 = new QStandardItemModel(this);
    m_table2 = new QStandardItemModel(this);
}

// Clears the global pointer only if it refers to this object.
TDM_Basic::~TDM_Basic()
{
    if (DM_Basic == this)
        DM_Basic = nullptr;
}
