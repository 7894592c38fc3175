/*
 * Carries out bank terminal transactions: Run packs the arguments on the UI thread, a worker sends
 * a fixed-layout request through the terminal library, and the outcome comes back in a shared
 * Exchange. Meanwhile the UI thread sits in the wait view's event loop, where the worker's posted
 * calls and the time-out reach it. Answer and time-out compete for one atomic state, and the
 * winner decides what the caller is told; a sale approved too late is taken back by the worker.
 * The module's lock covers the request and response buffers for a whole exchange. Sales, voids,
 * balance queries and settlements require SignIn first.
 */
#include "devices/dm_BankPosMachine.h"

#include "core/BankCardNo.h"
#include "core/DAOQuery.h"
#include "core/DBHelper.h"
#include "core/Errors.h"
#include "core/Gb2312.h"
#include "core/IniFile.h"
#include "core/Messenger.h"
#include "core/SingleThreadTask.h"
#include "core/vx_StrTools.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>
#include <cstring>

Tdm_BankPosMachine* dm_BankPosMachine = nullptr;

namespace {

Q_LOGGING_CATEGORY(lcPos, "korvane.pos")

// The wait without a window: an event loop that the close ends.
class THeadlessPosWait : public IBankPosWaitView
{
public:
    void ShowWait(const QString&) override
    {
        // Quitting a loop that has not started has no effect, so a close that came earlier is
        // remembered in the flag; without it this loop would wait for a close that is already
        // past.
        if (!m_closed)
            m_loop.exec();
    }
    void SetInfo(int, const QString&) override {}
    void CloseWait() override
    {
        m_closed = true;
        m_loop.quit();
    }

private:
    QEventLoop m_loop;
    bool m_closed = false;
};

QString waitMessage(int transType)
{
    switch (transType) {
    case Tdm_BankPosMachine::Sale:
        return QStringLiteral("POS消费 请根据设备提示进行操作...");
    case Tdm_BankPosMachine::SaleVoid:
        return QStringLiteral("POS消费撤销 请根据设备提示进行操作...");
    case Tdm_BankPosMachine::Balance:
        return QStringLiteral("POS查看余额 请根据设备提示进行操作...");
    case Tdm_BankPosMachine::SignInType:
        return QStringLiteral("POS设备正在签到...");
    default:
        return QStringLiteral("POS账户结算 请根据设备提示进行操作...");
    }
}

// The default is the settlement text, so a new transaction type needs its own case here. Sign-in
// has none because SignIn does not ask for a failure text.
QString failureMessage(int transType)
{
    switch (transType) {
    case Tdm_BankPosMachine::Sale:
        return QStringLiteral("Pos机消费失败");
    case Tdm_BankPosMachine::SaleVoid:
        return QStringLiteral("Pos机撤销消费失败");
    case Tdm_BankPosMachine::Balance:
        return QStringLiteral("Pos机提取卡余额失败");
    default:
        return QStringLiteral("Pos机结算失败");
    }
}

bool isBlankOrControl(QChar c)
{
    return c.unicode() <= 0x20 || c.unicode() == 0x7f;
}

// A whole number of fen from 12 digits; -1 for anything else.
qint64 fenOfField(const QString& text)
{
    // Shorter fields are accepted too: "1234" is 1234 fen. Signs, spaces and an empty field give
    // -1, and the limit of 12 digits keeps the number well inside 64 bits.
    if (text.isEmpty() || text.size() > 12)
        return -1;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    return text.toLongLong();
}

// "#.##": at most two decimals, no trailing zeros.
QString plainAmount(double value)
{
    // "12.50" becomes "12.5" and "12.00" becomes "12". Zeros are chopped only when there is a
    // decimal point, otherwise "100" would shrink to "1".
    QString text = Money::fromDouble(value).toString(2);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

} // namespace

// The record text of an approved sale, void or settlement from the answer;
// an unreadable amount is what was asked for (0 for a settlement).
static QString posRecordTextOf(const char* r, int type, const QString& bill, qint64 fen)
{
    qint64 answered = fenOfField(Tdm_BankPosMachine::ReadResponseField(r, 61, 72));
    if (answered < 0)
        answered = type == Tdm_BankPosMachine::Settlement ? 0 : fen;
    QString rec;
    auto put = [&rec](const char* name, const QString& value) {
        Tvx_StrTools::SetEncodedParamValue(rec, QLatin1String(name), value);
    };
    put("BillCode", bill);
    put("TransType", QString::number(type));
    put("CardType", Tdm_BankPosMachine::ReadResponseField(r, 2, 3));
    // The number is masked before it enters the record text, so neither OnSaveRecord nor a queued
    // late record gets the full one from here.
    put("CardNo", MaskBankCardNo(Tdm_BankPosMachine::ReadResponseField(r, 142, 160)));
    put("BatchNo", Tdm_BankPosMachine::ReadResponseField(r, 73, 78));
    // Money counts ten-thousandths of a yuan, so fen are multiplied by 100: 1234 fen become raw
    // 123400, written as 12.34.
    put("Money", Money::fromRaw(answered * 100).toString(2));
    put("IssCode", Tdm_BankPosMachine::ReadResponseField(r, 165, 170));
    put("SysRefNo", Tdm_BankPosMachine::ReadResponseField(r, 191, 202));
    put("TxnDate", Tdm_BankPosMachine::ReadResponseField(r, 171, 178));
    put("TxnTime", Tdm_BankPosMachine::ReadResponseField(r, 179, 184));
    return rec;
}

// One exchange as the UI thread started it: its arguments, its dialog, and
// what the worker found out.
struct Tdm_BankPosMachine::Exchange
{
    QString args;
    std::unique_ptr<IBankPosWaitView> view; // UI thread only
    bool closed = false;                    // UI thread only
    // Who came first: the terminal's answer or the time-out.
    enum State
    {
        Waiting,
        Answered,
        TimedOut
    };
    // Moves away from Waiting once at most, through a compare-and-exchange on either side. The
    // side that fails the exchange must leave the outcome to the other.
    std::atomic<int> state{Waiting};
    // Written by the worker under the module's lock.
    bool approved = false;
    QString refusal;
    QString recordText;
    Money balance;
};

Tdm_BankPosMachine::Tdm_BankPosMachine(QObject* parent, std::shared_ptr<IPosTerminalLibrary> library)
    : QObject(parent),
      m_lib(library ? std::move(library) : CreatePosTerminalLibrary(TDBHelper::GetAppPath())),
      m_request(IPosTerminalLibrary::RequestSize, '\0'), m_response(IPosTerminalLibrary::ResponseSize, '\0'),
      m_answerTimeoutMs(ConfiguredAnswerTimeout() * 1000)
{}

// The wait is bounded at twice the answer time-out plus one second: 121 seconds with the default
// of 60.
Tdm_BankPosMachine::~Tdm_BankPosMachine()
{
    // A worker still talking to a late terminal finishes first (for a
    // while: a terminal that never returns does not hold the program).
    if (m_lock.tryLock(2 * m_answerTimeoutMs + 1000))
        m_lock.unlock();
}

int Tdm_BankPosMachine::ConfiguredAnswerTimeout()
{
    // The setting is in whole seconds. A missing key, text that is no number, zero or a negative
    // value all give 60.
    bool ok = false;
    const int seconds = IniFile(TDBHelper::GetConfigFileName())
                            .value(QStringLiteral("BankPos"), QStringLiteral("AnswerTimeOut"))
                            .value_or(QString())
                            .trimmed()
                            .toInt(&ok);
    return ok && seconds > 0 ? seconds : 60;
}

QString Tdm_BankPosMachine::TimeoutText(int seconds)
{
    return QStringLiteral("POS设备%1秒内没有应答，操作未完成").arg(seconds);
}

void Tdm_BankPosMachine::SetAnswerTimeout(int ms)
{
    m_answerTimeoutMs = qMax(1, ms);
}

void Tdm_BankPosMachine::SetMessageTimes(int approvedMs, int refusedMs)
{
    // Milliseconds a message stays on screen before the wait ends; negative values count as 0,
    // which means no pause. The worker sleeps for this time while it holds the lock, so long
    // values also delay the next exchange.
    m_approvedMs = qMax(0, approvedMs);
    m_refusedMs = qMax(0, refusedMs);
}

// ---------------------------------------------------------------- records

QString Tdm_BankPosMachine::RequestCode(int transType)
{
    switch (transType) {
    case Sale:
        return QStringLiteral("30");
    case SaleVoid:
        return QStringLiteral("40");
    case Balance:
        return QStringLiteral("80");
    case SignInType:
        return QStringLiteral("91");
    case Settlement:
        return QStringLiteral("92");
    default:
        return QString();
    }
}

qint64 Tdm_BankPosMachine::AmountInFen(Money amount)
{
    if (amount.isNegative())
        return -1;
    // Rounds halves to the even fen: 1.0050 yuan is raw 10050, giving 100 with rest 50, and stays
    // 100; 1.0150 gives 101 with rest 50 and becomes 102. The result is -1 for a negative amount
    // or one that needs more than 12 digits, the width of the request's amount field.
    const std::int64_t raw = amount.raw(); // ten-thousandths of a yuan
    qint64 fen = raw / 100;
    const std::int64_t rest = raw % 100;
    if (rest > 50 || (rest == 50 && (fen % 2) != 0))
        ++fen;
    return fen > 999999999999LL ? -1 : fen;
}

void Tdm_BankPosMachine::WriteRequest(char* request, int transType, const QString& billCode, qint64 fen)
{
    // The type must be one RequestCode knows, because two bytes are copied without a check;
    // RunTransaction refuses other types before it gets here.
    std::memcpy(request, RequestCode(transType).toLatin1().constData(), 2);
    // The bill code, zero-terminated; the amount written next leaves 15
    // bytes of it. A double-byte character is never cut in half.
    const QByteArray code = Gb2312::encode(billCode.trimmed());
    int end = 0;
    while (end < code.size()) {
        const int step = quint8(code.at(end)) >= 0x80 ? 2 : 1;
        if (end + step > 15)
            break;
        end += step;
    }
    std::memcpy(request + 2, code.constData(), size_t(end));
    // Must come before the amount is written. With a code of 15 bytes this zero lands on byte 17,
    // the amount's first digit, and the copy below overwrites it; in the other order it would wipe
    // that digit.
    request[2 + end] = '\0';
    // Padded with zeros on the left to exactly 12 bytes: 1234 fen become "000000001234" in bytes
    // 17 to 28.
    const QByteArray amount = QByteArray::number(qMax<qint64>(0, fen)).rightJustified(12, '0');
    std::memcpy(request + 17, amount.constData(), 12);
    request[29] = '\0';
}

QString Tdm_BankPosMachine::ReadResponseField(const char* response, int first, int last)
{
    // Both positions are counted from 0 and inclusive, so 61 to 72 is a field of 12 bytes. The
    // text ends at the first zero byte inside the field, or at its last byte when there is none;
    // the search does not run into the next field.
    const char* begin = response + first;
    const void* zero = std::memchr(begin, 0, size_t(last - first + 1));
    const int length = zero ? int(static_cast<const char*>(zero) - begin) : last - first + 1;
    QString text = Gb2312::decode(QByteArray(begin, length));
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isBlankOrControl(text.at(from)))
        ++from;
    while (to > from && isBlankOrControl(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

// ---------------------------------------------------------------- operations

void Tdm_BankPosMachine::RequireSignedIn() const
{
    if (!m_signedIn)
        RaiseError(QStringLiteral("Pos设备尚未签到"));
}

// Has three outcomes: false when SignIn was never called, an error when it was called but did not
// complete, and true otherwise. Callers must expect the error as well as the answer.
bool Tdm_BankPosMachine::IsEnabled() const
{
    if (!m_inUse)
        return false;
    if (!m_signedIn)
        RaiseError(QStringLiteral("Pos设备尚未签到"));
    return true;
}

void Tdm_BankPosMachine::SignIn()
{
    // Set before the exchange, so that after a sign-in that raised an error IsEnabled raises its
    // message instead of quietly returning false.
    m_inUse = true;
    try {
        Run(SignInType, QString(), Money());
        m_signedIn = true;
    } catch (const std::exception& e) {
        qCWarning(lcPos).noquote() << "POS签到出错:" << ErrorText(e);
    }
}

int Tdm_BankPosMachine::Consume(const QString& billCode, Money amount)
{
    RequireSignedIn();
    // Checked before Run so that an amount the request cannot hold never reaches the terminal. The
    // -1 covers both negative and too large amounts, and the sign picks the message.
    if (AmountInFen(amount) < 0)
        RaiseError(amount.isNegative() ? QStringLiteral("消费金额不能小于 0")
                                       : QStringLiteral("消费金额数值有误"));
    Run(Sale, billCode, amount);
    if (!m_approved)
        RaiseError(failureMessage(Sale));
    // Can be 0 for an approved sale: when no save handler is set, or when storing the record
    // failed. Zero therefore does not mean that the card was not charged.
    return m_recordId;
}

void Tdm_BankPosMachine::CancelConsume(const QString& billCode, Money amount)
{
    RequireSignedIn();
    if (AmountInFen(amount) < 0)
        RaiseError(amount.isNegative() ? QStringLiteral("消费撤销金额不能小于 0")
                                       : QStringLiteral("消费撤销金额数值有误"));
    Run(SaleVoid, billCode, amount);
    if (!m_approved)
        RaiseError(failureMessage(SaleVoid));
}

Money Tdm_BankPosMachine::QueryBalance()
{
    RequireSignedIn();
    Run(Balance, QString(), Money());
    // An approval flag left false covers refusal, time-out and worker errors alike; the specific
    // reason is in m_lastRefusal.
    if (!m_approved)
        RaiseError(failureMessage(Balance));
    return m_balance;
}

void Tdm_BankPosMachine::Settle()
{
    RequireSignedIn();
    Run(Settlement, QString(), Money());
    if (!m_approved)
        RaiseError(failureMessage(Settlement));
}

void Tdm_BankPosMachine::Run(int transType, const QString& billCode, Money amount)
{
    m_args.clear();
    Tvx_StrTools::SetEncodedParamValue(m_args, QStringLiteral("TransType"), QString::number(transType));
    const bool withAmount = transType == Sale || transType == SaleVoid;
    if (withAmount)
        Tvx_StrTools::SetEncodedParamValue(m_args, QStringLiteral("BillCode"), billCode);
    // Four decimals keep the amount exact in the text, so the worker rounds the same value that
    // the caller checked. Types without an amount send 0.
    Tvx_StrTools::SetEncodedParamValue(m_args, QStringLiteral("Money"),
                                       withAmount ? amount.toString(4) : QStringLiteral("0"));
    // Cleared up front because the time-out path returns without setting them; otherwise a caller
    // could take the previous exchange's approval for this one.
    m_approved = false;
    m_lastRefusal.clear();
    m_recordId = 0;

    // The dialog exists before the worker can report to it; a close that
    // comes before the dialog runs its modal loop ends the wait all the same.
    auto ex = std::make_shared<Exchange>();
    ex->args = m_args;
    ex->view = CreateWaitView ? CreateWaitView() : nullptr;
    if (!ex->view)
        ex->view = std::make_unique<THeadlessPosWait>();
    // The task holds its own reference to the exchange, since after a time-out Run returns while
    // the worker may still be using it.
    TSingleThreadTask::RunMethod([this, ex] { RunTransaction(ex); });

    // A terminal that does not answer in time: the message stays on screen
    // as a refusal does, then the wait ends.
    QTimer timeout;
    timeout.setSingleShot(true);
    // Rounded up to whole seconds for the message: 1500 ms are reported as 2.
    const int waitedSeconds = (m_answerTimeoutMs + 999) / 1000;
    connect(&timeout, &QTimer::timeout, this, [this, ex, waitedSeconds] {
        // If the worker has already answered, the exchange fails and the timer does nothing; the
        // worker's own message and close then end the wait. That also holds while the worker is
        // pausing on its message.
        int waiting = Exchange::Waiting;
        if (!ex->state.compare_exchange_strong(waiting, Exchange::TimedOut) || ex->closed)
            return;
        qCWarning(lcPos).noquote() << "POS设备没有应答:" << ex->args;
        if (ex->view)
            ex->view->SetInfo(IBankPosWaitView::Error, TimeoutText(waitedSeconds));
        QTimer::singleShot(m_refusedMs, this, [ex] {
            if (ex->closed)
                return;
            ex->closed = true;
            if (ex->view)
                ex->view->CloseWait();
        });
    });
    timeout.start(m_answerTimeoutMs);

    // Blocks here while events keep running, which is what lets the time-out and the worker's
    // posted calls arrive.
    ex->view->ShowWait(waitMessage(transType));
    timeout.stop();

    if (ex->state.load() == Exchange::TimedOut) {
        // The worker may still be waiting for the terminal and holds the
        // lock: nothing of this exchange is read.
        m_lastRefusal = TimeoutText(waitedSeconds);
        // Destroyed here on the UI thread. Calls that are delivered later check the pointer before
        // they use the view.
        ex->view.reset();
        return;
    }

    // The worker posted the close while still holding the lock: taking the
    // lock waits for the rest of its exchange.
    {
        QMutexLocker lock(&m_lock);
        m_approved = ex->approved;
        m_lastRefusal = ex->approved ? QString() : ex->refusal;
        // Only an approved balance query changes the stored balance; other transactions leave the
        // earlier value in place.
        if (transType == Balance && ex->approved)
            m_balance = ex->balance;
    }
    ex->view.reset();

    // The record is stored on this thread's connection. An approved payment
    // stays approved when its record cannot be stored (the card was
    // charged); the cashier is told.
    if (m_approved && !ex->recordText.isEmpty() && OnSaveRecord) {
        try {
            m_recordId = OnSaveRecord(ex->recordText);
        } catch (const std::exception& e) {
            m_recordId = 0;
            Messenger().showMessage(QStringLiteral("POS交易已成功，但交易记录保存失败：") + ErrorText(e),
                                    IMessenger::Warning);
        }
    }
}

void Tdm_BankPosMachine::RunTransaction(const std::shared_ptr<Exchange>& ex)
{
    // Held until the function returns, pauses included, because the request and response buffers
    // belong to the module and not to the exchange.
    QMutexLocker lock(&m_lock);
    Exchange& x = *ex;
    x.approved = false;
    // Stays the reason when the terminal refuses without a message or something other than a
    // standard exception is thrown.
    x.refusal = QStringLiteral("操作失败");
    x.recordText.clear();
    // Errors must not leave this block: the close posted at the end is what ends the wait, and an
    // invalid type or amount raised here becomes a refusal.
    try {
        const QString args = x.args;
        const int type = Tvx_StrTools::GetEncodedParamValue(args, QStringLiteral("TransType")).toInt();
        const QString code = RequestCode(type);
        if (code.isEmpty())
            RaiseError(QStringLiteral("无效的调用"));
        const QString bill = Tvx_StrTools::GetEncodedParamValue(args, QStringLiteral("BillCode"));
        Money money;
        Money::parse(Tvx_StrTools::GetEncodedParamValue(args, QStringLiteral("Money")), &money);
        const qint64 fen = AmountInFen(money);
        if (fen < 0)
            RaiseError(QStringLiteral("无效的调用"));

        m_request.fill('\0');
        m_response.fill('\0');
        WriteRequest(m_request.data(), type, bill, fen);
        m_lib->card_trans(m_request.constData(), m_response.data());
        // When the time-out came first, the caller has already been told of a failure. The late
        // answer is dealt with separately, and no close is posted because the time-out ends the
        // wait itself.
        int waiting = Exchange::Waiting;
        if (!x.state.compare_exchange_strong(waiting, Exchange::Answered)) {
            HandleLateAnswer(type, bill, fen);
            m_response.fill('\0');
            return;
        }

        const char* r = m_response.constData();
        // An answer counts only if bytes 0 and 1 repeat the request's code; otherwise it belongs
        // to another transaction and its result is not looked at. After that, "00" in bytes 4 and
        // 5 means approved.
        const QString echo = ReadResponseField(r, 0, 1);
        const QString answer = ReadResponseField(r, 4, 5);
        const QString message = ReadResponseField(r, 6, 45);
        if (echo != code) {
            x.refusal = QStringLiteral("交易次序出错，操作失败");
            PostInfo(ex, IBankPosWaitView::Error, x.refusal);
            QThread::msleep(ulong(m_refusedMs));
        } else if (answer != QLatin1String("00")) {
            if (!message.isEmpty())
                x.refusal = message;
            PostInfo(ex, IBankPosWaitView::Error, QStringLiteral("操作失败：") + message);
            QThread::msleep(ulong(m_refusedMs));
        } else {
            PostInfo(ex, IBankPosWaitView::Info, message);
            QThread::msleep(ulong(m_approvedMs));
            x.approved = true;
            if (type == Balance) {
                const qint64 answered = fenOfField(ReadResponseField(r, 61, 72));
                // An unreadable balance, -1 from the field, is shown as 0. A field of
                // "000000012345" is 12345 fen, or 123.45 yuan.
                x.balance = Money::fromRaw(qMax<qint64>(0, answered) * 100);
            } else if (type == Sale || type == SaleVoid || type == Settlement) {
                x.recordText = posRecordTextOf(r, type, bill, fen);
            }
        }
    } catch (const std::exception& e) {
        x.refusal = ErrorText(e);
        qCWarning(lcPos).noquote() << "POS交易出错:" << ErrorText(e);
    } catch (...) {
        qCWarning(lcPos) << "POS交易出错";
    }
    // The answer (with the full card number) is not kept.
    m_response.fill('\0');
    // Queued after any message posted above, and Qt delivers them in that order, so the message is
    // shown before the view closes.
    PostClose(ex);
}

void Tdm_BankPosMachine::HandleLateAnswer(int type, const QString& bill, qint64 fen)
{
    const QString code = RequestCode(type);
    // Reads the response buffer as it is at the moment of the call, so the same function serves
    // the late answer and then the answer to the void. An empty text means not approved.
    auto approvedRecord = [&](int recordType, const QString& recordCode) {
        const char* r = m_response.constData();
        if (ReadResponseField(r, 0, 1) != recordCode || ReadResponseField(r, 4, 5) != QLatin1String("00"))
            return QString();
        return posRecordTextOf(r, recordType, bill, fen);
    };
    QStringList records;
    QString told;
    const QString amount = Money::fromRaw(fen * 100).toString(2);
    if (type == Sale || type == SaleVoid || type == Settlement) {
        // Taken before the buffers are cleared for the void, which overwrites the sale's answer.
        const QString late = approvedRecord(type, code);
        if (!late.isEmpty())
            records << late;
        if (type == Sale && !late.isEmpty()) {
            // The cashier was told the sale failed: it is taken back.
            m_request.fill('\0');
            m_response.fill('\0');
            WriteRequest(m_request.data(), SaleVoid, bill, fen);
            m_lib->card_trans(m_request.constData(), m_response.data());
            const QString voided = approvedRecord(SaleVoid, RequestCode(SaleVoid));
            if (!voided.isEmpty()) {
                // Both the sale and its void are stored, so the history shows the charge and its
                // return. If the void is not approved, only the sale is stored and the cashier is
                // asked to void it by hand.
                records << voided;
                told = QStringLiteral("POS设备超时后才完成了单据%1的银行卡消费%2元，该笔消费已自动撤销")
                           .arg(bill, amount);
            } else {
                told = QStringLiteral("POS设备超时后才完成了单据%1的银行卡消费%2元，自动撤销失败，"
                                      "请在POS设备操作中撤销该笔消费")
                           .arg(bill, amount);
            }
        } else if (type == SaleVoid && !late.isEmpty()) {
            told = QStringLiteral("POS设备超时后才完成了单据%1的消费撤销%2元").arg(bill, amount);
        }
    }
    qCWarning(lcPos).noquote() << "POS设备超时后应答:" << code << bill << (told.isEmpty() ? "-" : told);
    // A late balance or sign-in answer, or one that was not approved, ends here with only the log
    // entry.
    if (records.isEmpty() && told.isEmpty())
        return;
    // Saving and messages belong to the UI thread, so they are queued there; the worker does not
    // wait for them and releases the lock.
    QMetaObject::invokeMethod(
        this,
        [this, records, told] {
            QString failed;
            for (const QString& record : records) {
                // Each record has its own try, so a sale that cannot be stored does not keep its
                // void from being stored.
                try {
                    if (OnSaveRecord)
                        OnSaveRecord(record);
                } catch (const std::exception& e) {
                    failed = QStringLiteral("\n交易记录保存失败：") + ErrorText(e);
                }
            }
            if (!told.isEmpty() || !failed.isEmpty())
                Messenger().showMessage(told + failed, IMessenger::Warning);
        },
        Qt::QueuedConnection);
}

void Tdm_BankPosMachine::PostInfo(const std::shared_ptr<Exchange>& ex, int kind, const QString& message)
{
    // The view is touched on the UI thread only, so the call is queued. By the time it runs the
    // wait may be over, hence the check for a closed or destroyed view.
    QMetaObject::invokeMethod(
        this,
        [ex, kind, message] {
            if (ex->view && !ex->closed)
                ex->view->SetInfo(kind, message);
        },
        Qt::QueuedConnection);
}

void Tdm_BankPosMachine::PostClose(const std::shared_ptr<Exchange>& ex)
{
    QMetaObject::invokeMethod(
        this,
        [ex] {
            // Set before the view is closed, so a time-out or delayed close that fires afterwards
            // finds the wait finished and leaves the view alone.
            ex->closed = true;
            if (ex->view)
                ex->view->CloseWait();
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------- history

QList<TPosHistoryRow> Tdm_BankPosMachine::ReadHistory(const QSqlDatabase& db)
{
    // Newest first; records with the same time are ordered by descending id.
    TDAOQuery q(
        db, QStringLiteral("select * from Dev_PosMachineOperateRecord order by dtmTime desc, intID desc"));
    q.open();
    QList<TPosHistoryRow> rows;
    while (q.next()) {
        TPosHistoryRow row;
        row.id = q.value(QStringLiteral("intID")).toInt();
        row.transType = q.value(QStringLiteral("intTransType")).toInt();
        // A null amount stays an empty text and is not shown as 0.
        const QString amount = q.isNull(QStringLiteral("decMoney"))
                                   ? QString()
                                   : plainAmount(q.value(QStringLiteral("decMoney")).toDouble());
        // The type decides the column: a sale's amount is money received, a void's is money paid
        // out. A settlement shows no amount, and an unknown type is listed without a kind.
        switch (row.transType) {
        case Sale:
            row.kindText = QStringLiteral("银行卡消费");
            row.received = amount;
            break;
        case SaleVoid:
            row.kindText = QStringLiteral("消费撤销");
            row.paidOut = amount;
            break;
        case Settlement:
            row.kindText = QStringLiteral("账户结算");
            break;
        default:
            break;
        }
        row.billCode = q.value(QStringLiteral("vhrBillCode")).toString();
        // Masked on reading too, whatever form the table holds.
        row.cardNo = MaskBankCardNo(q.value(QStringLiteral("vhrCardNo")).toString());
        row.issCode = q.value(QStringLiteral("vhrIssCode")).toString();
        row.txnTime = q.value(QStringLiteral("dtmTxnTime")).toString();
        row.time = q.value(QStringLiteral("dtmTime")).toString();
        rows.append(row);
    }
    q.close();
    return rows;
}
