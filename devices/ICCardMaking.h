#pragma once

#include "core/Errors.h"
#include "devices/CardRestoreResult.h"

#include <QByteArray>
#include <QString>

class Tdm_CardDevice;
class Tdm_DAO;

// The rules of the card-making window: blank chip cards become member cards
// with a number that was never made before, and member cards become blank
// again. Every made card is recorded (Card_MakeCardRecords) through the
// data-access object; all card access goes through the card-device facade.
class TICCardMaking
{
public:
    // The card was written but its record could not be: the card was erased
    // again (when the machine could), and the number is not made.
    class ENotRecorded : public EKorvaneError
    {
    public:
        using EKorvaneError::EKorvaneError;
    };

    static constexpr int MaxCardNoLength = 16;

    TICCardMaking(Tdm_CardDevice* device, Tdm_DAO* dao) : m_device(device), m_dao(dao) {}

    // Why the number cannot be made on the present card (empty when it can),
    // found before the card is touched.
    QString CheckBeforeMaking(const QString& cardNo) const;
    // Makes the present blank card into the card of the number and records
    // it; answers its card sign. Raises the reason, the machine's failure or
    // ENotRecorded.
    QString MakeCard(const QString& cardNo);
    // Erases the present card, first with the previous key (when there is
    // one), then with the configured key, and forgets the record of a
    // system card that was erased or found blank. Raises when both erases
    // fail (the record then stays).
    TCardRestoreResult RestoreBlankCard(const QByteArray& previousKey);

    // The number part after a made card: one more, written with leading
    // zeros to the width it had (the last digits when it grew longer); a
    // part that is not a 32-bit integer stays as it is.
    static QString NextNumberPart(const QString& part);

    // The state of the window's buttons.
    bool CanMake(bool autoMake) const;
    bool CanRestore() const;

private:
    Tdm_CardDevice* m_device;
    Tdm_DAO* m_dao;
};
