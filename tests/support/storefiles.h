#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Files as another program, a damaged disk or a careless hand might leave them where the
// register looks for its store.

// The whole content of a file; empty when it cannot be read.
QByteArray contents(const QString& path);

// Replaces a file's content; false when it could not be written whole.
bool writeFile(const QString& path, const QByteArray& bytes);

// Builds a database at path from a list of statements, as another program might have left it.
bool makeDatabase(const QString& path, const QStringList& statements);
