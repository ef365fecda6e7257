#pragma once

#include <QString>

#include <memory>

class RegisterWindow;

// The start of the program: opens the one store connection and shows the register window.
namespace modmain {

// The connection text for the store "kel.mdb" in a program folder.
QString connectionText(const QString& programFolder);

// Opens the store beside the executable and shows the register window (with its settings from
// kel.ini beside the store, made with its defaults the first time), which the caller keeps
// for as long as the program runs. Without a usable store it tells the cashier "Could not find
// database", or that another program holds the store locked, and gives back no window. A store of
// an earlier version is brought up to date first; one that cannot be is left as it was, with a
// message, and no window either. When kel.ini beside the program names a server ([store] url=),
// the store there is opened instead, as it is; a server that cannot be reached, refuses the
// login or lacks the store is told in one message that names it, and gives no window.
std::unique_ptr<RegisterWindow> Main();

} // namespace modmain
