#pragma once

#include <functional>

// The receipts of the card money windows: a top-up bill (kind 1) or a
// withdrawal record (kind 2) printed in a print mode of System settings 915
// and 923 (0 none, 1 ask first, 2 preview, 3 print). The bill printer lives
// with the sales module: the start-up installs the printing.
namespace CardReceipts {

enum Kind
{
    TopUpBill = 1,
    WithdrawalRecord = 2
};

struct THooks
{
    std::function<void(int kind, int id, int mode)> Print;
};
THooks& Hooks();

// Nothing for mode 0, an id not above 0 or without a printer.
void Print(int kind, int id, int mode);

} // namespace CardReceipts
