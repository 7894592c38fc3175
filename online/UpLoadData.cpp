/*
 * Counts the rows still waiting in UpLoadData and runs the installed batch function under one busy
 * flag for the whole process.
 */
#include "online/UpLoadData.h"

#include "core/DAOQuery.h"
#include "core/DMSys.h"

#include <atomic>

namespace {

std::atomic<bool> g_uploadBusy{false};
std::function<QString()> g_uploadBatch;

} // namespace

void TUpLoadData::UploadBackOutBill(int billId)
{
    Q_UNUSED(billId);
}

int TUpLoadData::PrepareUpload()
{
    return 0;
}

int TUpLoadData::WaitingCount()
{
    TDAOQuery q(DMSys->Connection(),
                QStringLiteral("select count(*) as nCount from UpLoadData where (bitIsUpLoad=0)"));
    q.open();
    return q.next() ? q.value(0).toInt() : 0;
}

QString TUpLoadData::RunBatch()
{
    bool expected = false;
    // Tests and sets the flag in one atomic step, so of two simultaneous callers just one goes on.
    if (!g_uploadBusy.compare_exchange_strong(expected, true))
        return QStringLiteral("正在上传数据，请稍等... ...");
    // Declared after the flag is won, so a refused call cannot clear it; a throwing batch still
    // does.
    struct TBusyEnd
    {
        ~TBusyEnd() { g_uploadBusy = false; }
    } busyEnd;
    return g_uploadBatch ? g_uploadBatch() : QString();
}

bool TUpLoadData::IsBusy()
{
    return g_uploadBusy;
}

void TUpLoadData::SetBatch(std::function<QString()> batch)
{
    g_uploadBatch = std::move(batch);
}
