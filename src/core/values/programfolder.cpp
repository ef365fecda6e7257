#include "values/programfolder.h"

#include <QCoreApplication>

namespace ProgramFolder {
namespace {

QString& overridePath()
{
    static QString path;
    return path;
}

} // namespace

QString path()
{
    if (!overridePath().isEmpty())
        return overridePath();
    return QCoreApplication::applicationDirPath();
}

void setPathForTesting(const QString& path)
{
    overridePath() = path;
}

} // namespace ProgramFolder
