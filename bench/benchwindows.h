// The windows the benchmarks open, each made in one place: how a window is given what it works
// on changes with the program, and the benchmarks follow it here.
#pragma once

#include "catalogue/finditemdialog.h"
#include "catalogue/itemswindow.h"
#include "register/frmmain.h"
#include "register/registerwindow.h"

#include <QSqlDatabase>

#include <memory>

namespace benchwindows {

// The register's window over the store connection.
inline std::unique_ptr<frmmain> registerWindow(QSqlDatabase store)
{
    return std::make_unique<frmmain>(sale::Register(store));
}

// The register as the program opens it, with its settings file and menus.
inline std::unique_ptr<RegisterWindow> registerProgramWindow(QSqlDatabase store,
                                                             const QString& settingsPath)
{
    return std::make_unique<RegisterWindow>(sale::Register(store), settingsPath);
}

// The items window over the store's catalogue, on its own or over the register.
inline std::unique_ptr<ItemsWindow> itemsWindow(QSqlDatabase store, QWidget* parent = nullptr)
{
    return std::make_unique<ItemsWindow>(sale::Items(store), parent);
}

// The search by name over the store's catalogue.
inline std::unique_ptr<FindItemDialog> findWindow(QSqlDatabase store)
{
    return std::make_unique<FindItemDialog>(sale::Items(store));
}

} // namespace benchwindows
