#pragma once

#include "values/itemfile.h"
#include "values/outcome.h"

#include <QList>
#include <QString>

// The catalogue as a spreadsheet (xlsx) for shops that keep it in one: the columns of the CSV
// export under the same header line, the codes as text cells in a column formatted as text, so
// that 00123 stays 00123 and a long code never becomes 4.00638E+12, the prices as numbers with two
// decimals (a price that is no number stays text), sold as yes or no.
namespace itemsheet {

// Writes the workbook to path, which must not exist yet or may be replaced; refused with the
// reason it could not.
kel::Outcome<kel::Done> write(const QList<itemfile::Item>& items, const QString& path);

} // namespace itemsheet
