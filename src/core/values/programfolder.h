#pragma once

#include <QString>

// The folder of the register's executable, without a trailing separator: the store lies there.
// A test can point it at a temporary folder instead.
namespace ProgramFolder {

QString path();

// An empty path brings back the executable's folder.
void setPathForTesting(const QString& path);

} // namespace ProgramFolder
