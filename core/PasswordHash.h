#pragma once

#include <QString>

// Operator and card passwords are stored as salted slow hashes (Argon2id
// through libsodium), never as plain text. An empty password is stored as an
// empty text, so "no password" stays visible to the login.
class TPasswordHash
{
public:
    // The stored form of a password: empty for an empty password, else the
    // hash text. Throws EKorvaneError when hashing fails (out of memory).
    static QString Make(const QString& password);
    // True when the typed text is the password of the stored form. An empty
    // stored form matches only the empty text; a stored text that is not a
    // hash matches nothing.
    static bool Verify(const QString& stored, const QString& typed);
    // The tests hash thousands of passwords: they make them at libsodium's
    // lowest cost. The hash text names its own cost, so Verify reads both
    // kinds; the program itself never calls this.
    static void UseLowestCost();
};
