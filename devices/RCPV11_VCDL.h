#pragma once

#include "platform/RcpVisualCardLibrary.h"

#include <QString>
#include <QStringList>
#include <memory>

// The visual-card printer of kind 2, driven through its library on one
// connection handle that stays open while the program runs (its contactless
// reader can use the same handle). Operations report false on failure.
class TRCPV11_VCDL
{
public:
    // Without a library the workstation's library is used.
    explicit TRCPV11_VCDL(std::shared_ptr<IRcpVisualCardLibrary> library = {});
    ~TRCPV11_VCDL();

    bool Open(int port, int baudRate);
    void Close();
    bool Opened() const { return m_opened; }
    int Handle() const { return m_handle; }

    int GetStatus(QString& text);
    static QString StatusText(int status);

    bool CardIn();
    bool CardOut();
    bool Erase();
    bool Clean();
    // 0 or the library's error code.
    int ReadTracks(bool jis, QString& track1, QString& track2, QString& track3);
    // The first non-empty track; the text is left as it was when the read
    // failed.
    void ReadCardNumber(bool jis, QString& text);
    // Write mode 1: up to three lines, each cut to 69 bytes.
    bool WriteTracks(int writeMode, const QStringList& lines);
    bool WriteTracks(int writeMode, const QString& line) { return WriteTracks(writeMode, QStringList{line}); }

    QString PrinterName = QStringLiteral("RDPrinter1.1");
    int PrintMode = 1;
    int PrintOriginX = 0;
    int PrintOriginY = 0;
    QString FontName = QStringLiteral("黑体");
    int FontSize = 10;

    int Port() const { return m_port; }
    int BaudRate() const { return m_baudRate; }

private:
    void RequireOpened() const;

    std::shared_ptr<IRcpVisualCardLibrary> m_lib;
    int m_handle = 0;
    bool m_opened = false;
    int m_port = 0;
    int m_baudRate = 0;
};
