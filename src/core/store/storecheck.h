#pragma once

#include "values/outcome.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The store's own integrity check and the register's invariants, for `kel-store check` and for
// every copy that backup and restore make.
namespace StoreCheck {

// What a check looks at: everything below, or only that the file is a sound database holding the
// store's tables (a copy made to keep a store as it stands, faults of its sales included).
enum class Scope { Everything, SoundStore };

// Every fault of the store, one line of text each that names the record it is about, in a
// fixed order: the engine's integrity check, then each paid sale whose total is not the sum of
// its lines, is negative or whose payment falls short, each line without its sale, each line
// whose quantity is no number or whose total is negative, each line that refunds took back more
// of than was sold, each sale whose tenders do not add up to what it was paid, each voided sale
// that holds a payment, each sale number and each item code held twice. Empty when the store is
// sound. A sale not yet paid is open, not a fault, whatever the sum of its lines; a refund's
// total and lines are negative on purpose.
//
// A paid sale's total and the sum of its lines are compared to the cent: the line totals are
// summed as currency (each rounded to four decimals, the sum exact), and the two agree when
// they show the same amount in the amount format, where each is rounded half away from zero
// to whole cents. Lines carry unrounded amounts (3 x 0.125 is 0.375) and the total the shown
// one (0.38), so four decimals would find faults the cashier never saw; a tolerance of a cent
// would pass a total that is shown a cent off.
QStringList faults(QSqlDatabase db, Scope scope = Scope::Everything);

// Whether a fault of faults() is one of the file itself (the engine's integrity check, a file that
// is no store, a table that cannot be read to its end): a copy with such a fault is no sound copy.
// The others are faults of the register's bookkeeping in records that are all there (a total
// that is not the sum of its lines, a number held twice), which a copy keeps as they are.
bool isFaultOfFile(const QString& fault);

// The faults a check found, as faults() gives them; or the refusal that says why the file could
// not be checked at all (missing, unreadable).
using Outcome = kel::Outcome<QStringList>;

// Opens the file on a connection of its own and checks it; a file that is no store is a fault.
Outcome checkFile(const QString& path, Scope scope = Scope::Everything);

} // namespace StoreCheck
