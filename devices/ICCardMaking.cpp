/*
 * Making a card runs the checks, writes the chip and then stores the record; restoring erases the
 * chip and then removes the record. The chip and the database share no transaction, so MakeCard
 * undoes the card itself when the record fails.
 */
#include "devices/ICCardMaking.h"

#include "core/dm_DAO.h"
#include "core/vx_StrTools.h"
#include "devices/dm_CardDevice.h"

#include <limits>

QString TICCardMaking::CheckBeforeMaking(const QString& cardNo) const
{
    if (m_device->IsCardPresent() && m_device->IsSystemCard())
        return QStringLiteral("该卡已被制作过，如要重新制作需首先恢复为白卡");
    if (cardNo.isEmpty())
        return QStringLiteral("尚未设置卡号");
    if (cardNo.size() > MaxCardNoLength)
        return QStringLiteral("卡号不能长于16的字符");
    // The card holds one byte a character: a number the card cannot hold
    // would be read back as another number.
    for (QChar c : cardNo)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F)
            return QStringLiteral("卡号里只能有字母、数字和符号");
    // The database is asked last, once the number is known to be one the card can hold.
    if (m_dao->IsCardNoMade(cardNo))
        return QStringLiteral("该卡号已被制作过了");
    return QString();
}

QString TICCardMaking::MakeCard(const QString& cardNo)
{
    const QString reason = CheckBeforeMaking(cardNo);
    if (!reason.isEmpty())
        RaiseError(reason);
    const QString sign = m_device->MakeCard(m_device->AttachText(), cardNo);
    try {
        m_dao->AddMadeCardRecord(cardNo, sign);
    } catch (const std::exception& e) {
        // No made card without its record: take the card back to blank.
        QString text = ErrorText(e);
        // A failure of this erase is caught and added to the text, so the caller still learns why
        // the record failed.
        try {
            m_device->RestoreBlankCard();
        } catch (const std::exception& erase) {
            text += QStringLiteral("\n卡已写入但没能恢复为白卡：") + ErrorText(erase);
        }
        throw ENotRecorded(text);
    }
    return sign;
}

TCardRestoreResult TICCardMaking::RestoreBlankCard(const QByteArray& previousKey)
{
    // The sign is read before erasing, since it is needed afterwards to find the record.
    const QString sign =
        m_device->IsCardPresent() && m_device->IsSystemCard() ? m_device->CardSign() : QString();
    TCardRestoreResult result = TCardRestoreResult::NothingDone;
    if (previousKey.isEmpty()) {
        result = m_device->RestoreBlankCard();
    } else {
        try {
            result = m_device->RestoreBlankCardWithKey(previousKey);
        } catch (const std::exception&) {
            // An exception from this second attempt leaves the method, so the record below is not
            // touched.
            result = m_device->RestoreBlankCard();
        }
    }
    if (result != TCardRestoreResult::NothingDone && !sign.isEmpty())
        m_dao->DeleteMadeCardRecord(sign);
    return result;
}

QString TICCardMaking::NextNumberPart(const QString& part)
{
    bool ok = false;
    const qint32 value = part.toInt(&ok);
    // The largest 32-bit value is returned unchanged, because adding one would overflow.
    if (!ok || value == std::numeric_limits<qint32>::max())
        return part;
    // Example: "0099" has width 4 and becomes "0100".
    return Tvx_StrTools::ZeroPadInt(value + 1, int(part.size()));
}

bool TICCardMaking::CanMake(bool autoMake) const
{
    return m_device->IsCardPresent() && !m_device->IsSystemCard() && !autoMake;
}

bool TICCardMaking::CanRestore() const
{
    return m_device->IsCardPresent();
}
