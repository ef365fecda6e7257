#include "startup/modmain.h"

#include "core/programfolder.h"
#include "core/settings.h"
#include "register/registerwindow.h"
#include "store/connection.h"
#include "toolkit/messagebox.h"

using namespace Qt::StringLiterals;

namespace modmain {

QString connectionText(const QString& programFolder)
{
    return u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source="_s + programFolder +
           u"\\kel.mdb;Persist Security Info=False;Jet OLEDB:Database"_s;
}

std::unique_ptr<RegisterWindow> Main()
{
    QSqlDatabase store = StoreConnection::get();
    const QString connection = connectionText(ProgramFolder::path());
    if (const QSqlError error = StoreConnection::open(store, connection); error.isValid()) {
        // The file is there when another program holds it locked: the cashier must look for that
        // program, not for the file.
        MessageBox::plain(nullptr, StoreConnection::isLocked(error)
                                       ? u"The store kel.mdb is locked by another program. "
                                         "Close that program, then start the register again."_s
                                       : u"Could not find database"_s);
        return nullptr;
    }
    // The settings live beside the store, wherever the store is kept.
    auto window = std::make_unique<RegisterWindow>(
        store, Settings::pathBeside(StoreConnection::pathFromConnectionText(connection)));
    window->show();
    return window;
}

} // namespace modmain
