#pragma once

#include "sale/register.h"

#include <QList>
#include <QString>

#include <optional>

namespace sale {

// The register's start on its store, without a window: the store opened (and, for a store file,
// brought up to date, with what a crash left undone done or told), and what the cashier is told
// before the first sale.
struct Start
{
    struct Message
    {
        // A plain message says why the register did not start.
        enum class Kind { Plain, Information, Error };
        Kind kind;
        QString text;
    };

    // The register on its store; none when the register does not start.
    std::optional<Register> shop;
    // The settings file of the till: kel.ini beside the store file, or beside the program for a
    // store on a server.
    QString settingsPath;
    // In the order they are told.
    QList<Message> messages;
};

// Opens the store the connection text names, or the server's store that kel.ini beside it names
// ([store] url=).
Start startRegister(const QString& connectionText);

} // namespace sale
