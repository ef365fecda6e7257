#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Files the register keeps in a folder other users of the shop reach (the data folder, a PDF
// folder): a name there may have been made a link to someone else's file, or a named pipe that
// would hold the register up. These follow no link at the name and wait for nothing.
namespace SharedFolderFile {

// A new file of its own beside path, hidden, so that nothing that lists the folder takes it for
// the real one: made by this call (O_EXCL, which follows no link at the name either), opened for
// writing; -1 with errno set otherwise. `made` names it.
int createBeside(const QString& path, QString& made);

// Writes contents into a new file beside path, flushes it and renames it over path, so that a
// link at path is replaced, never written through. False (errno set) when any step failed; no
// file of its own is left then.
bool replace(const QString& path, const QByteArray& contents);

// Up to maxBytes of path when it is a regular file; none when it is not there, is a link, a pipe
// or anything else, or cannot be read.
std::optional<QByteArray> readRegular(const QString& path, qsizetype maxBytes);

} // namespace SharedFolderFile
