#include "startup/modmain.h"

#include "register/registerwindow.h"
#include "sale/startup.h"
#include "toolkit/messagebox.h"
#include "values/programfolder.h"

using namespace Qt::StringLiterals;

namespace modmain {

QString connectionText(const QString& programFolder)
{
    return u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source="_s + programFolder +
           u"\\kel.mdb;Persist Security Info=False;Jet OLEDB:Database"_s;
}

std::unique_ptr<RegisterWindow> Main()
{
    // kel.ini beside the store file says whether the store is that file or on the shop's server.
    const sale::Start start = sale::startRegister(connectionText(ProgramFolder::path()));
    for (const sale::Start::Message& message : start.messages) {
        switch (message.kind) {
        case sale::Start::Message::Kind::Plain:
            MessageBox::plain(nullptr, message.text);
            break;
        case sale::Start::Message::Kind::Information:
            MessageBox::information(nullptr, message.text);
            break;
        case sale::Start::Message::Kind::Error:
            MessageBox::error(nullptr, message.text);
            break;
        }
    }
    if (!start.shop)
        return nullptr;
    auto window = std::make_unique<RegisterWindow>(*start.shop, start.settingsPath);
    window->show();
    return window;
}

} // namespace modmain
