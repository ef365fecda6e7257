#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What a receipt printer makes of a stream: each command by name and parameters ("ESC E 1",
// "GS v 0 0 72x24", "DLE EOT 1"), "LF" for each line feed, and the text of each printed line
// read back through the code page last selected. Anything it does not know is an error, so a
// stray control byte in the text cannot pass unseen.
struct Decoded
{
    QStringList commands;
    QStringList lines;
    // The raster rows of all GS v 0 commands, one QByteArray a row.
    QList<QByteArray> rasterRows;
    // What stopped the reading; the commands and lines before it stand. A stream still arriving
    // may stop in the middle of a command, which is then not listed.
    QString error;
};

Decoded decode(const QByteArray& stream);
