#pragma once

#include <QString>
#include <functional>

// The manual upload of the rows waiting in UpLoadData, and the hooks the
// sales module calls around it. None of them moves data in this system: the
// hooks do nothing and a batch sends nothing.
class TUpLoadData
{
public:
    TUpLoadData() = delete;

    // After a sale bill has been backed out.
    static void UploadBackOutBill(int billId);
    // When the sales module has loaded its settings; answers 0.
    static int PrepareUpload();

    // Rows of UpLoadData not uploaded yet.
    static int WaitingCount();
    // One upload batch: "正在上传数据，请稍等... ..." while another batch
    // runs, else the batch's result ("上传成功" when it went through; empty
    // here). The busy flag is set for the batch only.
    static QString RunBatch();
    static bool IsBusy();

    // The batch itself; unset in the running program (a batch then sends
    // nothing and gives no result). For tests and a future transfer.
    static void SetBatch(std::function<QString()> batch);
};
