// The windows the benchmarks open, each made in one place: how a window is given its store
// changes with the program, and the benchmarks follow it here.
#pragma once

#include "catalogue/frmfind.h"
#include "catalogue/frmitems.h"
#include "register/frmmain.h"
#include "register/registerwindow.h"

#include <QSqlDatabase>

#include <memory>

namespace benchwindows {

// The register's window over the store connection.
inline std::unique_ptr<frmmain> registerWindow(QSqlDatabase store)
{
    return std::make_unique<frmmain>(store);
}

// The register as the program opens it, with its settings file and menus.
inline std::unique_ptr<RegisterWindow> registerProgramWindow(QSqlDatabase store,
                                                             const QString& settingsPath)
{
    return std::make_unique<RegisterWindow>(store, settingsPath);
}

// The items window over the store, on its own or over the register.
inline std::unique_ptr<frmitems> itemsWindow(QSqlDatabase store, QWidget* parent = nullptr)
{
    return std::make_unique<frmitems>(store, parent);
}

// The search by name over the store.
inline std::unique_ptr<frmfind> findWindow(QSqlDatabase store)
{
    return std::make_unique<frmfind>(store);
}

} // namespace benchwindows
