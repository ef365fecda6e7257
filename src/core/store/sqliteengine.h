#pragma once

#include "store/engine.h"

// The store in an SQLite file, through Qt's QSQLITE driver.
const StoreEngine& sqliteEngine();
