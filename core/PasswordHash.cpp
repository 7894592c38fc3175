/*
 * Turns passwords into libsodium hash texts that carry their own salt and cost, and checks typed
 * text against them, starting the library before either; the process-wide cost flag affects only
 * hashes made after it is set.
 */
#include "core/PasswordHash.h"

#include "core/Errors.h"

#include <atomic>
#include <sodium.h>

namespace {

std::atomic_bool lowestCost{false};

void initSodium()
{
    // The static is set once even when threads arrive together. sodium_init gives 1 when the
    // library already runs, so only a negative result counts as failure.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        RaiseError(QStringLiteral("密码模块初始化失败"));
}

} // namespace

QString TPasswordHash::Make(const QString& password)
{
    if (password.isEmpty())
        return QString();
    initSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const bool low = lowestCost.load();
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          low ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          low ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        RaiseError(QStringLiteral("密码加密失败"));
    return QString::fromLatin1(out);
}

bool TPasswordHash::Verify(const QString& stored, const QString& typed)
{
    if (stored.isEmpty())
        return typed.isEmpty();
    // A stored plain text is refused here even when the typed text equals it.
    if (!stored.startsWith(QLatin1String("$argon2")))
        return false;
    initSodium();
    const QByteArray hash = stored.toLatin1();
    const QByteArray utf8 = typed.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0;
}

void TPasswordHash::UseLowestCost()
{
    lowestCost = true;
}
