#pragma once

#include <QString>
#include <memory>

// The one call the program makes to the bank POS terminal's library: the
// whole exchange with the terminal (the card, the PIN, the bank's answer) in
// one blocking call. The request record is RequestSize bytes, the response
// record ResponseSize bytes; their layouts belong to the terminal module of
// the program. The library writes the response (or, when the terminal does
// not answer at all, may leave it untouched) and returns when the terminal
// has finished. It may block for a long time and is called on a worker
// thread.
class IPosTerminalLibrary
{
public:
    static constexpr int RequestSize = 85;
    static constexpr int ResponseSize = 259;

    virtual ~IPosTerminalLibrary() = default;
    virtual void card_trans(const char* request, char* response) = 0;
};

// The library of this workstation. No terminal library exists here: this is
// a simulated terminal whose answers come from the file "SimPosTerminal.txt"
// in the given program folder (see SimPosTerminal.h).
std::shared_ptr<IPosTerminalLibrary> CreatePosTerminalLibrary(const QString& programFolder);
