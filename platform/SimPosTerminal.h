#pragma once

#include "platform/PosTerminalLibrary.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>

// How the simulated terminal answers one request.
struct TSimPosAnswer
{
    enum Kind
    {
        Approve,     // answer code "00"
        Refuse,      // the answer code below
        WriteNothing // the response record is left as it was
    };
    Kind kind = Approve;
    QString answerCode = QStringLiteral("51"); // sent when refusing
    QString message;                           // empty: "交易成功" or "交易失败"
    QString echoCode;                          // empty: the request's own code
    QString cardType = QStringLiteral("01");
    QString cardNo = QStringLiteral("6222021234567890123");
    QString batchNo = QStringLiteral("000001");
    QString issCode = QStringLiteral("0102");
    QString sysRefNo = QStringLiteral("000000123456");
    QString txnDate;       // yyyyMMdd; null: the terminal's clock
    QString txnTime;       // HHmmss; null: the terminal's clock
    qint64 amountFen = -1; // -1: the request's amount (a balance query: balanceFen)
    qint64 balanceFen = 0;
    int delayMs = 0; // time the terminal takes before it answers
};

// A simulated bank POS terminal behind the library call. It records every
// request and answers as told: approve, refuse with an answer code and a
// message, echo another code than the request's, write nothing at all,
// answer at once or after a delay. Thread-safe: the program calls it on a
// worker thread while tests set its answers.
//
// Response layout it writes (the rest zero): 0-1 echo of the request code,
// 2-3 card type, 4-5 answer code, 6-45 message (GB2312), 61-72 amount in fen
// (12 digits), 73-78 batch number, 142-160 card number, 165-170 issuer code,
// 171-178 date yyyyMMdd, 179-184 time HHmmss, 191-202 reference number.
//
// A person trying the program without a terminal uses the answer file: with
// an answer file set (the program sets "SimPosTerminal.txt" in the program
// folder), every request reads the file afresh. No file: the terminal is
// switched off and writes nothing. Otherwise its lines name=value set the
// answer (an empty file approves everything):
//   answer=51         answer code; anything but 00 refuses
//   message=余额不足  the text the cashier sees
//   echo=40           echo this code instead of the request's
//   cardno=6222...    the card number
//   balance=100.00    the balance a balance query answers, in yuan
//   delay=3           seconds the terminal takes
//   silent=1          write nothing at all
class TSimPosTerminal : public IPosTerminalLibrary
{
public:
    static QString AnswerFileName() { return QStringLiteral("SimPosTerminal.txt"); }

    void card_trans(const char* request, char* response) override;

    // The answer to every request from now on (without an answer file).
    void SetAnswer(const TSimPosAnswer& answer);
    // An answer for the next request only, before the standing answer.
    void QueueAnswer(const TSimPosAnswer& answer);
    // The answer file read at every request (empty: none).
    void SetAnswerFile(const QString& path);

    // Every request received, oldest first.
    QList<QByteArray> Requests() const;
    QByteArray LastRequest() const;
    int Calls() const;

    // Reads an answer file; false when there is none.
    static bool ReadAnswerFile(const QString& path, TSimPosAnswer* answer);
    // Writes the answer to the request into the response record.
    static void WriteResponse(const TSimPosAnswer& answer, const char* request, char* response);

private:
    TSimPosAnswer nextAnswer();

    mutable QMutex m_mutex;
    TSimPosAnswer m_answer;
    QList<TSimPosAnswer> m_queue;
    QString m_answerFile;
    QList<QByteArray> m_requests;
};
