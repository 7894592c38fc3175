#pragma once

#include <QString>
#include <QStringList>

// The text sent to a member after a bill is settled: a template with up to
// seven placeholders, stored as "%0:s" … "%6:s" and shown to the operator as
// "[1]" … "[7]".
namespace SaleSmsTemplate {

// The stored form with every "%N:s" (N 0 to 6, any case) shown as "[N+1]".
QString ToShown(const QString& stored);
// The shown form with every "[N]" (N 1 to 7) stored as "%N-1:s".
QString ToStored(const QString& shown);
// The text with every "%N:s" (N 0 to 6, any case) replaced by the N-th
// value (empty when missing); every other character, a lone "%" too, is
// kept as it is.
QString Apply(const QString& stored, const QStringList& values);

} // namespace SaleSmsTemplate
