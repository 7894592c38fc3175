/*
 * Answers each payment request with a fixed-layout record built from a TSimPosAnswer. card_trans
 * records the request, picks the answer through nextAnswer, waits for its delay and lets
 * WriteResponse fill the caller's buffer. A queued answer comes before the answer file, and the
 * file before the standing answer. The mutex covers the request list and the answer sources but is
 * not held during the delay, so other threads can still look at requests or set answers.
 */
#include "platform/SimPosTerminal.h"

#include <QDateTime>
#include <QFile>
#include <QMutexLocker>
#include <QStringEncoder>
#include <QThread>
#include <cstring>

std::shared_ptr<IPosTerminalLibrary> CreatePosTerminalLibrary(const QString& programFolder)
{
    auto terminal = std::make_shared<TSimPosTerminal>();
    terminal->SetAnswerFile(programFolder + TSimPosTerminal::AnswerFileName());
    return terminal;
}

namespace {

// Copies the bytes into the field first..last, cut to the field's width.
void putField(char* response, int first, int last, const QByteArray& bytes)
{
    // Both ends count: 6 to 45 is 40 bytes. Shorter data leaves the rest of the field as it was,
    // which is zero after WriteResponse has cleared the record.
    const int width = last - first + 1;
    std::memcpy(response + first, bytes.constData(), size_t(qMin(width, int(bytes.size()))));
}

// The GB2312 bytes of the text, cut to at most maxBytes without splitting a
// double-byte character.
QByteArray gbText(const QString& text, int maxBytes)
{
    QStringEncoder encoder("GB2312");
    const QByteArray all = encoder.encode(text);
    int end = 0;
    while (end < all.size()) {
        // A byte from 0x80 up starts a two-byte character. With a limit of 40, one ASCII letter
        // and 20 Chinese characters take 41 bytes; the loop stops at 39, because the last
        // character would end at 41.
        const int step = (quint8(all.at(end)) >= 0x80) ? 2 : 1;
        if (end + step > maxBytes)
            break;
        end += step;
    }
    return all.left(end);
}

QByteArray digits(qint64 value, int width)
{
    // Pads with zeros on the left: 1234 at width 12 becomes 000000001234.
    return QByteArray::number(value).rightJustified(width, '0', true);
}

} // namespace

void TSimPosTerminal::WriteResponse(const TSimPosAnswer& answer, const char* request, char* response)
{
    // Must come before the clearing below, so that the caller's record keeps its old bytes.
    if (answer.kind == TSimPosAnswer::WriteNothing)
        return;
    std::memset(response, 0, ResponseSize);

    // The request is a plain byte record, so lengths are given explicitly instead of relying on a
    // terminating zero.
    const QByteArray code(request, 2);
    const bool approve = answer.kind == TSimPosAnswer::Approve;
    qint64 amount = answer.amountFen;
    // A negative amount means none was set. Code 80 then answers the balance; other codes repeat
    // the 12 digits at request bytes 17 to 28, so 000000012345 gives 12345 fen. Digits that do not
    // parse give 0.
    if (amount < 0) {
        if (code == "80")
            amount = answer.balanceFen;
        else
            amount = QByteArray(request + 17, 12).toLongLong();
    }
    // The clock is read once, so date and time belong to the same moment even around midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QString date = answer.txnDate.isNull() ? now.toString(QStringLiteral("yyyyMMdd")) : answer.txnDate;
    const QString time = answer.txnTime.isNull() ? now.toString(QStringLiteral("HHmmss")) : answer.txnTime;
    QString message = answer.message;
    if (message.isEmpty())
        message = approve ? QStringLiteral("交易成功") : QStringLiteral("交易失败");

    putField(response, 0, 1, answer.echoCode.isEmpty() ? code : answer.echoCode.toLatin1());
    putField(response, 2, 3, answer.cardType.toLatin1());
    // An approval sends 00 whatever answerCode holds, so the default of 51 does no harm there.
    putField(response, 4, 5, approve ? QByteArray("00") : answer.answerCode.toLatin1());
    putField(response, 6, 45, gbText(message, 40));
    putField(response, 61, 72, digits(amount, 12));
    putField(response, 73, 78, answer.batchNo.toLatin1());
    putField(response, 142, 160, answer.cardNo.toLatin1());
    putField(response, 165, 170, answer.issCode.toLatin1());
    putField(response, 171, 178, date.toLatin1());
    putField(response, 179, 184, time.toLatin1());
    putField(response, 191, 202, answer.sysRefNo.toLatin1());
}

bool TSimPosTerminal::ReadAnswerFile(const QString& path, TSimPosAnswer* answer)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Starts from the defaults, so an empty file approves and names not given keep their default
    // values. The caller's answer is replaced only after the whole file has been read.
    TSimPosAnswer a;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // The first '=' splits the line, so a message may contain more of them. Lines without one,
        // or with nothing before it, are skipped.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (line.startsWith(QLatin1Char('#')) || eq <= 0)
            continue;
        const QString name = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        if (name == QLatin1String("answer")) {
            a.kind = value == QLatin1String("00") ? TSimPosAnswer::Approve : TSimPosAnswer::Refuse;
            a.answerCode = value;
        } else if (name == QLatin1String("message")) {
            a.message = value;
        } else if (name == QLatin1String("echo")) {
            a.echoCode = value;
        } else if (name == QLatin1String("cardno")) {
            a.cardNo = value;
        } else if (name == QLatin1String("balance")) {
            // Rounding is needed because 19.99 * 100 comes out just below 1999 in floating point
            // and would be cut to 1998.
            a.balanceFen = qRound64(value.toDouble() * 100);
        } else if (name == QLatin1String("delay")) {
            // The limit is applied in seconds before multiplying, which keeps the product in
            // range: 3 gives 3000 ms, 900 gives 600000, and text that is no number gives 0.
            a.delayMs = qBound(0, value.toInt(), 600) * 1000;
        } else if (name == QLatin1String("silent")) {
            // Both silent and answer set the kind, so the later line decides: answer=00 after
            // silent=1 approves again.
            if (value == QLatin1String("1"))
                a.kind = TSimPosAnswer::WriteNothing;
        }
    }
    *answer = a;
    return true;
}

TSimPosAnswer TSimPosTerminal::nextAnswer()
{
    QMutexLocker lock(&m_mutex);
    // A queued answer is used up by one request and wins even when an answer file is set.
    if (!m_queue.isEmpty())
        return m_queue.takeFirst();
    if (!m_answerFile.isEmpty()) {
        TSimPosAnswer fromFile;
        if (!ReadAnswerFile(m_answerFile, &fromFile))
            fromFile.kind = TSimPosAnswer::WriteNothing; // switched off
        return fromFile;
    }
    return m_answer;
}

void TSimPosTerminal::card_trans(const char* request, char* response)
{
    {
        QMutexLocker lock(&m_mutex);
        // Recorded before the delay, so a test can see the request while the caller is still
        // waiting. The request must hold RequestSize bytes.
        m_requests.append(QByteArray(request, RequestSize));
    }
    const TSimPosAnswer answer = nextAnswer();
    // The delay applies to a silent answer too: the call returns late with the record unchanged.
    if (answer.delayMs > 0)
        QThread::msleep(ulong(answer.delayMs));
    WriteResponse(answer, request, response);
}

void TSimPosTerminal::SetAnswer(const TSimPosAnswer& answer)
{
    QMutexLocker lock(&m_mutex);
    m_answer = answer;
}

void TSimPosTerminal::QueueAnswer(const TSimPosAnswer& answer)
{
    QMutexLocker lock(&m_mutex);
    m_queue.append(answer);
}

void TSimPosTerminal::SetAnswerFile(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    m_answerFile = path;
}

QList<QByteArray> TSimPosTerminal::Requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

QByteArray TSimPosTerminal::LastRequest() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests.isEmpty() ? QByteArray() : m_requests.last();
}

int TSimPosTerminal::Calls() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_requests.size());
}
