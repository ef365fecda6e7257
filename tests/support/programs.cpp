/*
 * Finds the programs built next to the tests and runs kel-store to its end, gathering how it went.
 */
#include "support/programs.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

QString programPath(const QString& name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

ToolOutput runStoreTool(const QStringList& arguments, int timeoutMs)
{
    QProcess tool;
    tool.start(programPath(QStringLiteral("kel-store")), arguments);
    ToolOutput run;
    // A kel-store that cannot start fails the wait too, so it reads as not finished.
    run.finished = tool.waitForFinished(timeoutMs) && tool.exitStatus() == QProcess::NormalExit;
    run.exitCode = tool.exitCode();
    run.out = tool.readAllStandardOutput();
    run.err = tool.readAllStandardError();
    return run;
}
