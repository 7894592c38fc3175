#pragma once

#include "online/WebServices.h"

#include <QDomDocument>
#include <QObject>

class QStandardItemModel;

// A holder of a basic-service client kept for the run: its calls are sent
// within 15 seconds and wait up to 30 seconds for the answer. Nothing in the
// program calls it; the server link has a client of its own.
class TDM_Basic : public QObject
{
    Q_OBJECT
public:
    explicit TDM_Basic(QObject* parent = nullptr);
    ~TDM_Basic() override;

    TWSBasicSoap& Service() { return m_service; }
    QDomDocument& Document() { return m_document; }
    QStandardItemModel* Table1() const { return m_table1; }
    QStandardItemModel* Table2() const { return m_table2; }

    static constexpr int SendTimeoutMs = 15000;
    static constexpr int ReceiveTimeoutMs = 30000;

private:
    TWSBasicSoap m_service;
    QDomDocument m_document;
    QStandardItemModel* m_table1 = nullptr;
    QStandardItemModel* m_table2 = nullptr;
};

extern TDM_Basic* DM_Basic;
