/*
 * Runs the printer for rewritable member cards: settings, card movement, card numbers and the sale
 * receipt printed on the card face. Initialize reads the settings and creates one of two drivers,
 * m_smj for kind 1 or m_rcp for kind 2; card commands check m_usable and go to whichever exists.
 * Setters save to config.ini and, where the driver holds the option, update it too. For a receipt,
 * ReceiptValues reads the bill, the rows of VisualCard_PrintFmt choose and label the lines, and
 * FacePrinter puts them on the card. Windows are reached only through WindowHooks.
 */
#include "devices/DM_VisualCard.h"

#include "core/DAOQuery.h"
#include "core/DBHelper.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Model_BasicData_SystemProfile.h"
#include "core/TransactionGuard.h"
#include "devices/VisualCardFace.h"
#include "devices/dm_CardDevice.h"

#include <QDateTime>
#include <QMap>
#include <QRegularExpression>
#include <limits>

TDM_VisualCard* DM_VisualCard = nullptr;

namespace {

const QString Section = QStringLiteral("VisualCard");
constexpr int PrintRowIfFieldNotValueId = 513;

// The receipt's fields in the order its query produces them.
const QStringList& ReceiptFields()
{
    // Position and name both matter here. ReceiptValues formats by position and WriteDefaultFormat
    // takes the first ten, while format rows in the database store the name, so a renamed field no
    // longer finds its value for rows saved earlier.
    static const QStringList fields = {
        QStringLiteral("会员卡号"),   QStringLiteral("顾客姓名"), QStringLiteral("可用余额"),
        QStringLiteral("本次消费"),   QStringLiteral("现金支付"), QStringLiteral("存款支付"),
        QStringLiteral("银行卡支付"), QStringLiteral("积分支付"), QStringLiteral("优惠券支付"),
        QStringLiteral("免单支付"),   QStringLiteral("挂账支付"), QStringLiteral("本次积分"),
        QStringLiteral("单据号"),     QStringLiteral("消费日期"), QStringLiteral("单位名称"),
        QStringLiteral("地址"),       QStringLiteral("联系人"),   QStringLiteral("联系电话"),
    };
    return fields;
}

// Empty texts are stored as empty texts, not as nulls.
QString Text(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

TVisualCardFormatRow RowOf(const TDAOQuery& q)
{
    // Read by column name, so the column order behind "select *" doesn't matter.
    TVisualCardFormatRow row;
    row.Id = q.value(QStringLiteral("intID")).toInt();
    row.Category = q.value(QStringLiteral("intCategory")).toInt();
    row.FieldName = q.value(QStringLiteral("vhrFieldName")).toString();
    row.DisplayLabel = q.value(QStringLiteral("vhrDisplayLabel")).toString();
    row.Value = q.value(QStringLiteral("vhrValue")).toString();
    row.Index = q.value(QStringLiteral("intIndex")).toInt();
    return row;
}

} // namespace

TDM_VisualCard::Windows& TDM_VisualCard::WindowHooks()
{
    // One set for the whole program, shared by all instances. An empty hook means that there is no
    // such window, and the callers test for that.
    static Windows windows;
    return windows;
}

TDM_VisualCard::TDM_VisualCard(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DM_VisualCard"));
    // The card device is looked up when a card is made, not here, so it may be created after this
    // module.
    MakeChipCard = [](const QString& number) {
        if (!dm_CardDevice)
            RaiseError(QStringLiteral("卡机没有初始化"));
        dm_CardDevice->MakeCard(QString(), number);
    };
}

TDM_VisualCard::~TDM_VisualCard()
{
    FreeDevices();
}

void TDM_VisualCard::FreeDevices()
{
    m_smj.reset();
    m_rcp.reset(); // closes the library's connection
}

QSqlDatabase TDM_VisualCard::Connection() const
{
    // The false keeps Qt from opening the main connection as a side effect of looking it up.
    return m_hasDb ? m_db : QSqlDatabase::database(TDMSys::MainConnectionName(), false);
}

// ---------------------------------------------------------------- settings

int TDM_VisualCard::iniInt(const QString& key, int def) const
{
    // A text that isn't a whole number counts as absent: an empty or "abc" BaudRate gives the
    // default 9600.
    bool ok = false;
    const int v = TDMSys::ReadIniString(TDMSys::GetConfigFileName(), Section, key, QString::number(def))
                      .trimmed()
                      .toInt(&ok);
    return ok ? v : def;
}

void TDM_VisualCard::setIni(const QString& key, const QString& value) const
{
    TDMSys::WriteIniString(TDMSys::GetConfigFileName(), Section, key, value);
}

void TDM_VisualCard::LoadSettings()
{
    // Limited before the narrowing to 8 bits. Without that, 300 would wrap to 44; it becomes 255,
    // for which Initialize creates no driver.
    m_kind = quint8(qBound(0, iniInt(QStringLiteral("Device"), 0), 255));
    m_comIndex = iniInt(QStringLiteral("ComIndex"), 1);
    m_baudRate = iniInt(QStringLiteral("BaudRate"), 9600);
    m_byteSize = iniInt(QStringLiteral("ByteSize"), 8);
    m_parityIndex = iniInt(QStringLiteral("ParityIndex"), 1);
    m_timeOut = iniInt(QStringLiteral("TimeOut"), 8000);
    m_dsrCheck = iniInt(QStringLiteral("DsrCheck"), 1) != 0;
    m_printMode = iniInt(QStringLiteral("PrintMode"), 0);
    m_printOriginX = iniInt(QStringLiteral("PrintOriginX"), 8);
    m_printOriginY = iniInt(QStringLiteral("PrintOriginY"), 25);
    m_printRowHeight = iniInt(QStringLiteral("PrintRowHeight"), 30);
    m_trackNO = iniInt(QStringLiteral("TrackNO"), 1);
    const QString file = TDMSys::GetConfigFileName();
    m_printer = TDMSys::ReadIniString(file, Section, QStringLiteral("Printer"), QString());
    // An entry that is present but empty gets the default too, the same rule as in SetPrinter and
    // SetFontName.
    if (m_printer.isEmpty())
        m_printer = QStringLiteral("RDPrinter1.1");
    m_fontName = TDMSys::ReadIniString(file, Section, QStringLiteral("FontName"), QString());
    if (m_fontName.isEmpty())
        m_fontName = QStringLiteral("黑体");
    m_fontSize = iniInt(QStringLiteral("FontSize"), 10);
    m_useRfidCard = iniInt(QStringLiteral("UseRfidCard"), 0) != 0;
}

void TDM_VisualCard::SetDeviceKind(int kind)
{
    setIniInt(QStringLiteral("Device"), kind);
    m_kind = quint8(kind);
    // Kind 0 blocks the card commands at once. Any other change of kind leaves the present driver
    // in place until Initialize runs again.
    if (kind == 0)
        m_usable = false;
}

// The port, baud rate, byte size and parity are only stored by their setters. An open driver keeps
// the values it was opened with until the next Initialize.
void TDM_VisualCard::SetComIndex(int value)
{
    setIniInt(QStringLiteral("ComIndex"), value);
    m_comIndex = value;
}

void TDM_VisualCard::SetBaudRate(int value)
{
    setIniInt(QStringLiteral("BaudRate"), value);
    m_baudRate = value;
}

void TDM_VisualCard::SetByteSize(int value)
{
    setIniInt(QStringLiteral("ByteSize"), value);
    m_byteSize = value;
}

void TDM_VisualCard::SetParityIndex(int value)
{
    setIniInt(QStringLiteral("ParityIndex"), value);
    m_parityIndex = value;
}

void TDM_VisualCard::SetTimeOut(int value)
{
    setIniInt(QStringLiteral("TimeOut"), value);
    m_timeOut = value;
    // The driver holds its own copy of this option, so the change must be passed on to take effect
    // without a new Initialize.
    if (m_smj)
        m_smj->TimeOut = value;
}

void TDM_VisualCard::SetDsrCheck(bool on)
{
    setIniFlag(QStringLiteral("DsrCheck"), on);
    m_dsrCheck = on;
    if (m_smj)
        m_smj->DsrCheck = on;
}

void TDM_VisualCard::SetPrintMode(int value)
{
    setIniInt(QStringLiteral("PrintMode"), value);
    m_printMode = value;
    // At most one of the two drivers exists, as Initialize frees both before it creates one.
    // Options known to both are offered to each.
    if (m_smj)
        m_smj->PrintMode = value;
    if (m_rcp)
        m_rcp->PrintMode = value;
}

void TDM_VisualCard::SetPrintOriginX(int value)
{
    setIniInt(QStringLiteral("PrintOriginX"), value);
    m_printOriginX = value;
    if (m_smj)
        m_smj->PrintOriginX = value;
    if (m_rcp)
        m_rcp->PrintOriginX = value;
}

void TDM_VisualCard::SetPrintOriginY(int value)
{
    setIniInt(QStringLiteral("PrintOriginY"), value);
    m_printOriginY = value;
    if (m_smj)
        m_smj->PrintOriginY = value;
    if (m_rcp)
        m_rcp->PrintOriginY = value;
}

void TDM_VisualCard::SetPrintRowHeight(int value)
{
    setIniInt(QStringLiteral("PrintRowHeight"), value);
    m_printRowHeight = value;
    if (m_smj)
        m_smj->PrintRowHeight = value;
}

void TDM_VisualCard::SetTrackNO(int value)
{
    setIniInt(QStringLiteral("TrackNO"), value);
    // No driver needs telling: the track is passed along with each read and write.
    m_trackNO = value;
}

void TDM_VisualCard::SetPrinter(const QString& value)
{
    setIni(QStringLiteral("Printer"), value);
    // The file keeps the empty text while the member takes the default, so the running program
    // behaves as it will after the next LoadSettings.
    m_printer = value.isEmpty() ? QStringLiteral("RDPrinter1.1") : value;
    if (m_rcp)
        m_rcp->PrinterName = m_printer;
}

void TDM_VisualCard::SetFontName(const QString& value)
{
    setIni(QStringLiteral("FontName"), value);
    m_fontName = value.isEmpty() ? QStringLiteral("黑体") : value;
    if (m_rcp)
        m_rcp->FontName = m_fontName;
}

void TDM_VisualCard::SetFontSize(int value)
{
    setIniInt(QStringLiteral("FontSize"), value);
    m_fontSize = value;
    if (m_rcp)
        m_rcp->FontSize = value;
}

void TDM_VisualCard::SetUseRfidCard(bool on)
{
    setIniFlag(QStringLiteral("UseRfidCard"), on);
    m_useRfidCard = on;
}

bool TDM_VisualCard::GetPrintRowIfFieldNotValue() const
{
    // Kept in the settings store and not in config.ini. There is no copy in a member, so each
    // receipt uses the value of that moment.
    return SettingsStore().GetBool(PrintRowIfFieldNotValueId, false);
}

void TDM_VisualCard::SetPrintRowIfFieldNotValue(bool on)
{
    SettingsStore().SetBool(PrintRowIfFieldNotValueId, QStringLiteral("Print"),
                            QStringLiteral("PrintRowIfFieldNotValue"), on);
}

// ---------------------------------------------------------------- device

void TDM_VisualCard::Initialize()
{
    // The settings come first because they decide which driver is created and on which port. The
    // old drivers are freed before a new one opens, as it may want the same port.
    LoadSettings();
    FreeDevices();
    m_usable = false;
    if (m_kind == 1) {
        m_smj = std::make_unique<TSMJVisualCard>(ControlFactory);
        m_usable = m_smj->Open(m_comIndex, m_baudRate, m_parityIndex, m_byteSize);
        // The options are set even when Open failed. The driver object then still exists, but
        // m_usable is false and RequireUsable stops the card commands.
        m_smj->TimeOut = m_timeOut;
        m_smj->DsrCheck = m_dsrCheck;
        m_smj->PrintMode = m_printMode;
        m_smj->PrintOriginX = m_printOriginX;
        m_smj->PrintOriginY = m_printOriginY;
        m_smj->PrintRowHeight = m_printRowHeight;
    } else if (m_kind == 2) {
        m_rcp = std::make_unique<TRCPV11_VCDL>(RcpLibrary);
        m_usable = m_rcp->Open(m_comIndex, m_baudRate);
        m_rcp->PrinterName = m_printer;
        m_rcp->PrintMode = m_printMode;
        m_rcp->PrintOriginX = m_printOriginX;
        m_rcp->PrintOriginY = m_printOriginY;
        m_rcp->FontName = m_fontName;
        m_rcp->FontSize = m_fontSize;
    }
    // Only an empty layout is filled, so an edited one survives every start. A layout whose rows
    // were all deleted comes back as the default the next time a device opens.
    if (m_usable && !HasFormatRows())
        WriteDefaultFormat();
}

qintptr TDM_VisualCard::DeviceHandle() const
{
    if (m_smj)
        return qintptr(m_smj->Handle());
    if (m_rcp)
        return m_rcp->Handle();
    return 0;
}

void TDM_VisualCard::RequireUsable() const
{
    // Raises instead of answering false, which leaves false to mean that the command itself did
    // not succeed.
    if (!m_usable)
        RaiseError(QStringLiteral("设备不能使用"));
}

bool TDM_VisualCard::CardIn()
{
    RequireUsable();
    return m_smj ? m_smj->CardIn() : m_rcp ? m_rcp->CardIn() : false;
}

bool TDM_VisualCard::CardOut()
{
    RequireUsable();
    return m_smj ? m_smj->CardOut() : m_rcp ? m_rcp->CardOut() : false;
}

bool TDM_VisualCard::EraseCard()
{
    RequireUsable();
    return m_smj ? m_smj->Erase() : m_rcp ? m_rcp->Erase() : false;
}

bool TDM_VisualCard::CleanDevice()
{
    RequireUsable();
    return m_smj ? m_smj->Clean() : m_rcp ? m_rcp->Clean() : false;
}

namespace {

// Runs a track operation of the kind-1 printer and always ends it; an error
// of the ending does not hide the operation's own.
template <class F> void WithTrackOperation(TSMJVisualCard& device, F operation)
{
    try {
        operation();
    } catch (...) {
        // An error thrown here would replace the one being handled, so it is dropped and the first
        // one goes on to the caller. After a successful operation the ending on the last line may
        // raise normally.
        try {
            device.EndTrackOperation();
        } catch (...) {
        }
        throw;
    }
    device.EndTrackOperation();
}

} // namespace

void TDM_VisualCard::ReadCardNumberRaw(int cardKind, QString& number)
{
    // Card kind 0 is the only one read here. For other kinds the first driver leaves the number
    // empty without an error, while the second raises, as for any empty result.
    number.clear();
    RequireUsable();
    if (m_smj) {
        if (cardKind == 0)
            WithTrackOperation(*m_smj, [&] { number = m_smj->ReadTrack(m_trackNO); });
    } else if (m_rcp) {
        if (cardKind == 0)
            m_rcp->ReadCardNumber(true, number);
        if (number.isEmpty()) {
            QString text;
            // The read itself gives no reason for an empty number, so the driver's status text
            // becomes the error message.
            m_rcp->GetStatus(text);
            RaiseError(text);
        }
    }
}

void TDM_VisualCard::ReadCardNumber(int cardKind, QString& number)
{
    number.clear();
    RequireUsable();
    const auto& dialog = WindowHooks().ReadNumber;
    if (!dialog)
        return;
    // The dialog fills a local text, so a number read before the user cancels doesn't reach the
    // caller. The dialog reads through the function passed to it and needs no knowledge of the
    // drivers.
    QString read;
    if (dialog(cardKind, read, [this](int kind, QString& n) { ReadCardNumberRaw(kind, n); }))
        number = read;
}

bool TDM_VisualCard::WriteCardNumber(int cardKind, const QString& number)
{
    RequireUsable();
    if (m_smj) {
        if (cardKind != 0)
            return false;
        // WriteTracks takes a set with one bit per track, unlike ReadTrack, which takes the track
        // number: track 1 is 1, track 2 is 2, track 3 is 4. A setting outside 1 to 3 writes track
        // 1.
        const int trackSet = m_trackNO == 2 ? 2 : m_trackNO == 3 ? 4 : 1;
        WithTrackOperation(*m_smj, [&] { m_smj->WriteTracks(trackSet, number); });
        return true;
    }
    if (m_rcp) {
        bool done = false;
        if (cardKind == 0) {
            // This driver gets a fixed 1 here; the TrackNO setting isn't used for it.
            done = m_rcp->WriteTracks(1, number);
        } else if (cardKind == 1) {
            // MakeChipCard has no result and reports failure by raising. Reaching the next line
            // therefore means success, and after an error the card isn't moved out.
            MakeChipCard(number);
            done = true;
        }
        // The card leaves the machine only after a successful write. The first driver's branch
        // above doesn't move the card at all.
        if (done)
            m_rcp->CardOut();
        return done;
    }
    return false;
}

QString TDM_VisualCard::NextCardNumber(const QString& number)
{
    bool ok = false;
    qint64 value = number.toLongLong(&ok);
    // A text that isn't a number, or one too large for 64 bits, starts again from 1. The largest
    // value does too, since adding 1 to it would overflow.
    if (!ok || value == std::numeric_limits<qint64>::max())
        value = 0;
    // Padding keeps the width and never shortens: "0099" gives "0100", "9999" gives "10000", "ABC"
    // gives "001".
    const QString next = QString::number(value + 1).rightJustified(number.size(), QLatin1Char('0'));
    if (next == number)
        RaiseError(QStringLiteral("卡号自动递增错误"));
    return next;
}

void TDM_VisualCard::ShowVisualCardMaking()
{
    RequireUsable();
    // The window gets WriteCardNumber as a function, so the module doesn't depend on the window's
    // class.
    if (const auto& show = WindowHooks().ShowMaking)
        show([this](int kind, const QString& number) { return WriteCardNumber(kind, number); });
}

void TDM_VisualCard::ShowDeviceOptions(int kind)
{
    if ((kind == 1 || kind == 2) && WindowHooks().ShowOptions)
        WindowHooks().ShowOptions(kind);
}

void TDM_VisualCard::ShowPrintFormatDialog(int category)
{
    if (const auto& show = WindowHooks().ShowFormatEditor)
        show(category);
}

// ---------------------------------------------------------------- format

namespace {

// The receipt fields of one sale bill by name, as printed; none when the
// bill does not exist. Pay lines are the bill's sale payments. The columns
// come in the order of ReceiptFields().
QMap<QString, QString> ReceiptValues(const QSqlDatabase& db, int billId)
{
    // Payments are summed per bill inside the subquery, so the join adds no rows and a bill gives
    // a single one. The left joins keep a bill that has no payments or no company record; those
    // columns are then null. The points come from the bill when it has any, else from the sum of
    // its payments. When columns are added or moved, ReceiptFields and the positions tested below
    // must change with them.
    TDAOQuery q(db, QStringLiteral(
                        "select b.vhrBuyerCardCode, case when b.intBuyerType = 3 then b.vhrBuyerName end, "
                        "p.decSurplus, b.decAccountReceivable, p.decCash, p.decDeposit, p.decBank, "
                        "p.decCent, p.decTicket, p.decFree, p.decCredit, "
                        "case when b.decJF > 0 then b.decJF else p.decAddCent end, "
                        "b.vhrBillCode, b.dtmFillDate, u.vhrName, u.vhrAddress, u.vhrLinkMan, u.vhrLinkTel "
                        "from Sale_Bill b "
                        "left join (select intBillID, min(decMoneyCardSurplus) as decSurplus, "
                        "  sum(case when intPayMode = 1 then decPayMoney end) as decCash, "
                        "  sum(case when intPayMode = 2 then decPayMoney end) as decDeposit, "
                        "  sum(case when intPayMode = 6 then decPayMoney end) as decBank, "
                        "  sum(case when intPayMode = 3 then decCentDesc end) as decCent, "
                        "  sum(case when intPayMode = 5 then decPayMoney end) as decTicket, "
                        "  sum(case when intPayMode = 8 then decPayMoney end) as decFree, "
                        "  sum(case when intPayMode = 10 then decPayMoney end) as decCredit, "
                        "  sum(decAddCent) as decAddCent "
                        "  from Sale_BillPayDetails where intType = 1 and intBillID = :nBillId "
                        "  group by intBillID) p on p.intBillID = b.intID "
                        "left join (select * from UseCompany order by intID limit 1) u on 1 = 1 "
                        "where b.intID = :nBillId"));
    q.bind(QStringLiteral("nBillId"), billId);
    q.open();
    QMap<QString, QString> values;
    // The empty map is how SaleBillPrintLines recognizes a missing bill. An existing bill gets an
    // entry for every field, if only an empty text.
    if (!q.next())
        return values;
    const QStringList& fields = ReceiptFields();
    for (int i = 0; i < fields.size(); ++i) {
        const QVariant v = q.value(i);
        QString text;
        // Null stays an empty text, different from a stored 0, which prints as "0" or "0.00" if
        // empty rows are wanted. Position 7 also lies within the money range, so the points must
        // be tested before it.
        if (v.isNull()) {
        } else if (i == 7 || i == 11) { // points
            // Two decimals are written first so that there is always a point, which protects the
            // zeros of whole numbers: 100 becomes "100.00" and then "100", 12.5 becomes "12.50"
            // and then "12.5".
            text = QString::number(v.toDouble(), 'f', 2);
            text.remove(QRegularExpression(QStringLiteral("\\.?0+$")));
        } else if (i >= 2 && i <= 10) { // money
            text = QString::number(v.toDouble(), 'f', 2);
        } else if (i == 13) { // the bill's date and time
            const QDateTime at = QDateTime::fromString(v.toString(), Qt::ISODate);
            // A date that can't be parsed is printed as the database gave it.
            text = at.isValid() ? at.toString(QStringLiteral("yyyy-MM-dd hh:mm")) : v.toString();
        } else {
            text = v.toString();
        }
        values.insert(fields.at(i), text);
    }
    return values;
}

// No value, or a value that reads as the number 0.
bool IsNoValue(const QString& text)
{
    bool number = false;
    const double value = text.trimmed().toDouble(&number);
    // "", "0" and "0.00" count as no value; a name doesn't, because it fails to read as a number.
    return text.trimmed().isEmpty() || (number && value == 0);
}

} // namespace

QStringList TDM_VisualCard::SaleBillPrintLines(int billId) const
{
    const QMap<QString, QString> values = ReceiptValues(Connection(), billId);
    if (values.isEmpty())
        return {};
    const bool printEmpty = GetPrintRowIfFieldNotValue();
    QStringList lines;
    for (const TVisualCardFormatRow& row : FormatRows(1)) {
        // A row without a field name is fixed text, such as the closing greeting, and is printed
        // whatever the bill holds. The skipping of empty values applies to field rows only.
        QString text = row.Value;
        if (!row.FieldName.isEmpty()) {
            // A name that isn't among the receipt fields gives an empty text, and the row is then
            // treated like one without a value.
            text = values.value(row.FieldName);
            if (!printEmpty && IsNoValue(text))
                continue;
        }
        // Label and value are joined by a colon, as in "现金支付:25.00". With one of them empty the
        // other stands alone, without the colon.
        lines << (row.DisplayLabel.isEmpty() ? text
                  : text.isEmpty()           ? row.DisplayLabel
                                             : row.DisplayLabel + QLatin1Char(':') + text);
    }
    return lines;
}

bool TDM_VisualCard::PrintSaleBill(int billId)
{
    RequireUsable();
    if (!m_smj && !m_rcp)
        return false;
    const QStringList lines = SaleBillPrintLines(billId);
    // No lines means that the bill doesn't exist or that every row was skipped. The card is then
    // neither printed nor moved out.
    if (lines.isEmpty())
        return false;
    // Kind 1: print modes 0 and 2 stand the card upright, 2 and 3 print over
    // what the card shows; the letters fit the row height. Kind 2: mode 1
    // stands it upright, in the chosen font.
    TVisualCardFaceStyle style;
    bool overPrint = false;
    // The style is read from the driver's own options, which Initialize and the setters keep equal
    // to the members.
    if (m_smj) {
        style.Portrait = m_smj->PrintMode == 0 || m_smj->PrintMode == 2;
        overPrint = m_smj->PrintMode >= 2;
        style.OriginX = m_smj->PrintOriginX;
        style.OriginY = m_smj->PrintOriginY;
        style.RowHeight = m_smj->PrintRowHeight;
        style.FontSize = 0;
    } else {
        style.Portrait = m_rcp->PrintMode == 1;
        style.OriginX = m_rcp->PrintOriginX;
        style.OriginY = m_rcp->PrintOriginY;
        style.FontName = m_rcp->FontName;
        style.FontSize = m_rcp->FontSize;
    }
    // Created at the first print and kept. A printer that was assigned beforehand is used instead.
    if (!FacePrinter)
        FacePrinter = CreateVisualCardFacePrinter(TDBHelper::GetAppPath());
    // After a failed print the card stays where it is. After a good one the result is true even if
    // moving the card out answers false.
    if (!FacePrinter->PrintFace(DrawVisualCardFace(lines, style), lines, overPrint))
        return false;
    CardOut();
    return true;
}

QStringList TDM_VisualCard::ReceiptFieldNames()
{
    return ReceiptFields();
}

void TDM_VisualCard::AvailableFieldNames(int category, bool excludeUsed, QStringList& list) const
{
    // Category 1, the sale receipt, is the only one with fields. The names are appended to the
    // list, which isn't cleared first.
    if (category != 1)
        return;
    QStringList used;
    if (excludeUsed)
        UsedFieldNames(category, used);
    for (const QString& name : ReceiptFields())
        if (!used.contains(name))
            list.append(name);
}

void TDM_VisualCard::UsedFieldNames(int category, QStringList& list) const
{
    if (category != 1)
        return;
    // Fixed-text rows have no field name and are left out, so they never hide a field in
    // AvailableFieldNames.
    for (const TVisualCardFormatRow& row : FormatRows(category))
        if (!row.FieldName.isEmpty())
            list.append(row.FieldName);
}

int TDM_VisualCard::NextFormatIndex(int category) const
{
    if (category != 1)
        return 0;
    TDAOQuery q(Connection(), QStringLiteral("select max(intIndex) from VisualCard_PrintFmt "
                                             "where intCategory = :nCategory"));
    q.bind(QStringLiteral("nCategory"), category);
    q.open();
    // max() over no rows still returns one row, holding null, so an empty layout starts at 1. With
    // 14 as the highest index the answer is 15.
    return q.next() && !q.value(0).isNull() ? q.value(0).toInt() + 1 : 1;
}

int TDM_VisualCard::MoveFormatRow(int position, int step)
{
    if (step == 0)
        return 0;
    // The range covers the row's old and new place in either direction. Moving 5 by -2 takes 3 to
    // 5: row 5 becomes 3, 3 becomes 4 and 4 becomes 5.
    const int first = qMin(position, position + step);
    const int last = qMax(position, position + step);
    TransactionGuard guard(Connection());
    TDAOQuery q(Connection(), QStringLiteral("select intID, intIndex from VisualCard_PrintFmt "
                                             "where intCategory = 1 and intIndex between :nFirst and :nLast "
                                             "order by intIndex, intID"));
    q.bind(QStringLiteral("nFirst"), first);
    q.bind(QStringLiteral("nLast"), last);
    q.open();
    // All rows are collected and the query closed before the first update, so the changes can't
    // affect what is still being read.
    QList<QPair<int, int>> rows;
    while (q.next())
        rows.append({q.value(0).toInt(), q.value(1).toInt()});
    q.close();
    // Fewer than two rows means that there is nothing to change places with, as when the first row
    // is moved up. 0 tells the caller that nothing moved, and the transaction is left without a
    // commit.
    if (rows.size() < 2)
        return 0;
    const int target = position + step;
    TDAOQuery update(Connection(), QStringLiteral("update VisualCard_PrintFmt set intIndex = :nIndex "
                                                  "where intID = :nId"));
    for (const auto& [id, index] : rows) {
        // The moved row takes the far end; every other row of the range
        // shifts one place towards where it came from.
        const int newIndex = index == position ? target : index + (step < 0 ? 1 : -1);
        update.bind(QStringLiteral("nIndex"), newIndex);
        update.bind(QStringLiteral("nId"), id);
        update.execute();
    }
    guard.commit();
    // The new position, so that the caller can follow the row with its next move.
    return target;
}

void TDM_VisualCard::WriteDefaultFormat()
{
    // The first ten fields plus two more make twelve rows, numbered 1 to 12.
    QStringList fields = ReceiptFields().mid(0, 10);
    fields << QStringLiteral("本次积分") << QStringLiteral("消费日期");
    // Deleting and inserting belong to one transaction, so an error part way doesn't leave half a
    // layout.
    TransactionGuard guard(Connection());
    TDAOQuery del(Connection(), QStringLiteral("delete from VisualCard_PrintFmt where intCategory = 1"));
    del.execute();
    TDAOQuery ins(Connection(),
                  QStringLiteral("insert into VisualCard_PrintFmt "
                                 "(intCategory, vhrFieldName, vhrDisplayLabel, vhrValue, intIndex) "
                                 "values (1, :sField, :sLabel, :sValue, :nIndex)"));
    auto add = [&](const QString& field, const QString& value, int index) {
        ins.bind(QStringLiteral("sField"), Text(field));
        // The field name also serves as the label at first; the label can be edited later without
        // losing the link to the value.
        ins.bind(QStringLiteral("sLabel"), Text(field));
        ins.bind(QStringLiteral("sValue"), Text(value));
        ins.bind(QStringLiteral("nIndex"), index);
        ins.execute();
    };
    for (int i = 0; i < fields.size(); ++i)
        add(fields.at(i), QString(), i + 1);
    // 13 and 14 continue after the twelve fields above and must be raised if that list grows.
    add(QString(), QString(21, QLatin1Char('-')), 13);
    add(QString(), QStringLiteral("谢谢惠顾,欢迎再次光临!"), 14);
    guard.commit();
}

bool TDM_VisualCard::HasFormatRows() const
{
    TDAOQuery q(Connection(),
                QStringLiteral("select count(*) from VisualCard_PrintFmt where intCategory = 1"));
    q.open();
    return q.next() && q.value(0).toInt() > 0;
}

QList<TVisualCardFormatRow> TDM_VisualCard::FormatRows(int category) const
{
    // intID settles the order of rows that share an intIndex, so the lines don't change places
    // between prints.
    TDAOQuery q(Connection(), QStringLiteral("select * from VisualCard_PrintFmt "
                                             "where intCategory = :nCategory order by intIndex, intID"));
    q.bind(QStringLiteral("nCategory"), category);
    q.open();
    QList<TVisualCardFormatRow> rows;
    while (q.next())
        rows.append(RowOf(q));
    return rows;
}

TVisualCardFormatRow TDM_VisualCard::FormatRow(int id) const
{
    TDAOQuery q(Connection(), QStringLiteral("select * from VisualCard_PrintFmt where intID = :nId"));
    q.bind(QStringLiteral("nId"), id);
    q.open();
    // An unknown id gives a default row and no error.
    return q.next() ? RowOf(q) : TVisualCardFormatRow{};
}

void TDM_VisualCard::SaveFormatRow(TVisualCardFormatRow& row, int category)
{
    // The category must be settled before the index, because NextFormatIndex counts within a
    // category.
    if (row.Category == 0)
        row.Category = category;
    if (row.Index == 0)
        row.Index = NextFormatIndex(row.Category);
    TDAOQuery q(Connection());
    if (row.Id == 0)
        q.setSql(QStringLiteral("insert into VisualCard_PrintFmt "
                                "(intCategory, vhrFieldName, vhrDisplayLabel, vhrValue, intIndex) "
                                "values (:nCategory, :sField, :sLabel, :sValue, :nIndex)"));
    else
        q.setSql(QStringLiteral("update VisualCard_PrintFmt set intCategory = :nCategory, "
                                "vhrFieldName = :sField, vhrDisplayLabel = :sLabel, vhrValue = :sValue, "
                                "intIndex = :nIndex where intID = :nId"));
    q.bind(QStringLiteral("nCategory"), row.Category);
    q.bind(QStringLiteral("sField"), Text(row.FieldName));
    q.bind(QStringLiteral("sLabel"), Text(row.DisplayLabel));
    q.bind(QStringLiteral("sValue"), Text(row.Value));
    q.bind(QStringLiteral("nIndex"), row.Index);
    // Only the update statement has this parameter.
    if (row.Id != 0)
        q.bind(QStringLiteral("nId"), row.Id);
    q.execute();
    if (row.Id == 0)
        row.Id = int(q.lastInsertId());
}

void TDM_VisualCard::DeleteFormatRow(int id)
{
    // The remaining rows keep their intIndex, which may leave a gap. FormatRows only sorts by it,
    // so the printed order stays the same.
    TDAOQuery q(Connection(), QStringLiteral("delete from VisualCard_PrintFmt where intID = :nId"));
    q.bind(QStringLiteral("nId"), id);
    q.execute();
}
