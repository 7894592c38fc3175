#pragma once

#include <QString>

// The markup of a laid-out bill, as our layout writes it: paragraphs, rules
// and tables of rows and cells, with the few styles the layout sets. A
// prepared document brings its markup from a file; before the text engine
// sees it, it is checked to hold nothing else: no element, attribute, style
// or entity the layout does not write (so nothing that names a file or an
// address, such as a picture), no table inside a table, and no more than a
// bill's lines.
namespace BillMarkup {

// False with the reason (the system's words, naming what was found) for
// markup our layout does not write.
bool Check(const QString& html, QString* problem = nullptr);

} // namespace BillMarkup
