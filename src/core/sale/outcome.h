#pragma once

#include "values/outcome.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

namespace sale {

// Why an operation left the sale and the store as they were, with the message for the cashier;
// the core's one refusal, whose store failures the sale layer words (outcome.cpp).
using Refusal = kel::Refusal;

// The store's own reason for a failure of the connection to store, as the cashier reads it.
QString storeReason(const QSqlDatabase& store, const QSqlError& error);

// Says that another program keeps the store file locked, in the words the cashier reads at
// start-up and in the middle of a sale alike; the caller adds what to do then.
QString lockedByAnotherProgram();

// What an operation hands back: its result, or the refusal that stopped it.
template <typename Value> using Outcome = kel::Outcome<Value>;

// The result of an operation that has nothing to hand back but its success.
using Done = kel::Done;

} // namespace sale
