#pragma once

#include "store/storecheck.h"

#include <QString>

// `kel-store check URL`: the register's rules on a store on a server, and what the server can
// check of its own.
namespace ServerCheck {

// Reads the server's store in one state into a copy of its own, a new store file, and checks
// that copy as a store file is checked; its faults name the records by their place, which is the
// server's ordering key. Then that the sale-number counter is past every number in use, and,
// where the server offers it (the amcheck extension), every index of the store against its tree;
// reading every record has the server check each page it reads, as far as its own settings ask.
// Faults as StoreCheck gives them; failure when the store could not be read at all.
StoreCheck::Outcome check(const QString& url);

} // namespace ServerCheck
