#pragma once

#include "devices/RCPV11_VCDL.h"
#include "devices/SMJVisualCard.h"
#include "platform/VisualCardFacePrinter.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QStringList>
#include <functional>
#include <memory>

// One line of a visual-card print format (VisualCard_PrintFmt).
struct TVisualCardFormatRow
{
    int Id = 0;
    int Category = 0;
    QString FieldName;
    QString DisplayLabel;
    QString Value;
    int Index = 0;
};

// The one entry point to the visual-card printer: reads the [VisualCard]
// settings of config.ini, opens the configured printer (kind 1 serial, kind 2
// library) at start, offers the card operations and keeps the print format
// lines. Device objects are made only by Initialize, so a changed kind takes
// effect at the next start; until then the operations go to the device that
// was opened.
class TDM_VisualCard : public QObject
{
    Q_OBJECT
public:
    // The windows the module opens; the devices' window layer installs them.
    struct Windows
    {
        using Reader = std::function<void(int cardKind, QString& number)>;
        using Writer = std::function<bool(int cardKind, const QString& number)>;
        // The reading dialog; true with the number after an OK close.
        std::function<bool(int cardKind, QString& number, const Reader& reader)> ReadNumber;
        std::function<void(const Writer& writer)> ShowMaking;
        std::function<void(int kind)> ShowOptions;
        std::function<void(int category)> ShowFormatEditor;
    };
    static Windows& WindowHooks();

    explicit TDM_VisualCard(QObject* parent = nullptr);
    ~TDM_VisualCard() override;

    // Reads every setting, opens the configured device and, with a usable
    // device and no format lines, writes the default lines. Raises.
    void Initialize();
    // Reads the settings without touching a device.
    void LoadSettings();

    // ---- settings ----
    int GetDeviceKind() const { return m_kind; }
    void SetDeviceKind(int kind);
    int GetComIndex() const { return m_comIndex; }
    void SetComIndex(int value);
    int GetBaudRate() const { return m_baudRate; }
    void SetBaudRate(int value);
    int GetByteSize() const { return m_byteSize; }
    void SetByteSize(int value);
    int GetParityIndex() const { return m_parityIndex; }
    void SetParityIndex(int value);
    int GetTimeOut() const { return m_timeOut; }
    void SetTimeOut(int value);
    bool GetDsrCheck() const { return m_dsrCheck; }
    void SetDsrCheck(bool on);
    int GetPrintMode() const { return m_printMode; }
    void SetPrintMode(int value);
    int GetPrintOriginX() const { return m_printOriginX; }
    void SetPrintOriginX(int value);
    int GetPrintOriginY() const { return m_printOriginY; }
    void SetPrintOriginY(int value);
    int GetPrintRowHeight() const { return m_printRowHeight; }
    void SetPrintRowHeight(int value);
    int GetTrackNO() const { return m_trackNO; }
    void SetTrackNO(int value);
    QString GetPrinter() const { return m_printer; }
    void SetPrinter(const QString& value);
    QString GetFontName() const { return m_fontName; }
    void SetFontName(const QString& value);
    int GetFontSize() const { return m_fontSize; }
    void SetFontSize(int value);
    bool GetUseRfidCard() const { return m_useRfidCard; }
    void SetUseRfidCard(bool on);
    bool GetPrintRowIfFieldNotValue() const;
    void SetPrintRowIfFieldNotValue(bool on);

    bool Usable() const { return m_usable; }
    // Kind 1: the control's window handle; kind 2: the library handle.
    qintptr DeviceHandle() const;
    // The card machine start-up opens: 5 when the kind-2 printer's
    // contactless reader serves as the member-card machine, else 0.
    int CardMachineType() const { return m_kind == 2 && m_useRfidCard ? 5 : 0; }

    // ---- card operations ----
    // Raises "设备不能使用" when the device is not usable.
    void RequireUsable() const;
    bool CardIn();
    bool CardOut();
    bool EraseCard();
    bool CleanDevice();
    // cardKind 0 the magnetic stripe, 1 the contactless chip.
    void ReadCardNumberRaw(int cardKind, QString& number);
    // Through the reading dialog; empty when it was left without a number.
    void ReadCardNumber(int cardKind, QString& number);
    bool WriteCardNumber(int cardKind, const QString& number);

    // The card number after a made card: its integer value (0 when it is
    // not a number) plus 1, padded with "0" on the left to its old length.
    // Raises "卡号自动递增错误" when that gives the same text.
    static QString NextCardNumber(const QString& number);

    // ---- printing on the card ----
    // The lines a sale bill prints with format category 1, in the format's
    // order: "caption:value" for a receipt field (the value alone without a
    // caption), the caption and fixed text for the other lines. A field with
    // no value or the value 0 leaves its line out unless setting 513 is on.
    // Empty for a bill that does not exist.
    QStringList SaleBillPrintLines(int billId) const;
    // Prints the sale bill's lines on the surface of the card in the printer
    // (laid out with the print settings of the device kind) and puts the card
    // out. Raises "设备不能使用" when the device is not usable; false when the
    // bill does not exist or the printer did not print.
    bool PrintSaleBill(int billId);

    void ShowVisualCardMaking();
    void ShowDeviceOptions(int kind);
    void ShowPrintFormatDialog(int category);

    // ---- print format ----
    static QStringList ReceiptFieldNames();
    void AvailableFieldNames(int category, bool excludeUsed, QStringList& list) const;
    void UsedFieldNames(int category, QStringList& list) const;
    int NextFormatIndex(int category) const;
    int MoveFormatRow(int position, int step);
    void WriteDefaultFormat();
    bool HasFormatRows() const;
    QList<TVisualCardFormatRow> FormatRows(int category) const;
    // The row; Id 0 when there is none.
    TVisualCardFormatRow FormatRow(int id) const;
    // Stores the row (Id 0 appends it) and sets its Id. A category of 0
    // becomes the given category, a position of 0 the next free one.
    void SaveFormatRow(TVisualCardFormatRow& row, int category);
    void DeleteFormatRow(int id);

    // ---- seams ----
    // The database; the main connection unless set.
    void SetConnection(const QSqlDatabase& db)
    {
        m_db = db;
        m_hasDb = true;
    }
    QSqlDatabase Connection() const;
    // The devices' platform; the workstation's unless set.
    TSMJVisualCard::ControlFactory ControlFactory;
    std::shared_ptr<IRcpVisualCardLibrary> RcpLibrary;
    // Prints a face on the card's surface; the workstation's printer unless
    // set.
    std::shared_ptr<IVisualCardFacePrinter> FacePrinter;
    // Makes a member card on the contactless chip with the number; the
    // card-device facade unless set.
    std::function<void(const QString& number)> MakeChipCard;

    TSMJVisualCard* SMJDevice() const { return m_smj.get(); }
    TRCPV11_VCDL* RCPDevice() const { return m_rcp.get(); }

private:
    int iniInt(const QString& key, int def) const;
    void setIni(const QString& key, const QString& value) const;
    void setIniInt(const QString& key, int value) const { setIni(key, QString::number(value)); }
    void setIniFlag(const QString& key, bool on) const
    {
        setIni(key, on ? QStringLiteral("1") : QStringLiteral("0"));
    }
    void FreeDevices();

    quint8 m_kind = 0;
    std::unique_ptr<TSMJVisualCard> m_smj;
    std::unique_ptr<TRCPV11_VCDL> m_rcp;
    bool m_usable = false;
    int m_comIndex = 1;
    int m_baudRate = 9600;
    int m_byteSize = 8;
    int m_parityIndex = 1;
    int m_timeOut = 8000;
    bool m_dsrCheck = true;
    int m_printMode = 0;
    int m_printOriginX = 8;
    int m_printOriginY = 25;
    int m_printRowHeight = 30;
    int m_trackNO = 1;
    QString m_printer = QStringLiteral("RDPrinter1.1");
    QString m_fontName = QStringLiteral("黑体");
    int m_fontSize = 10;
    bool m_useRfidCard = false;
    QSqlDatabase m_db;
    bool m_hasDb = false;
};

extern TDM_VisualCard* DM_VisualCard;
