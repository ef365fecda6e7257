#pragma once

#include "store/engine.h"

// The store on a PostgreSQL server, through Qt's QPSQL driver, shared by every till of a shop.
const StoreEngine& postgresEngine();

// Why a connection to a server could not be opened, as the cashier reads it: the server cannot
// be reached, or it refused the login (with the server's reason). Names the server, never a
// password.
QSqlError serverOpenFailure(QSqlDatabase db, const QSqlError& error);
