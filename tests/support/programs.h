#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The programs the tests run beside themselves (kel-store, the child registers), from the folder
// the tests are built into.
QString programPath(const QString& name);

// What a run of kel-store left: whether it ended by itself in time, its exit code, and what it
// printed.
struct ToolOutput
{
    bool finished = false; // ended within the time given, without crashing
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs kel-store with the arguments and waits up to timeoutMs for it to end.
ToolOutput runStoreTool(const QStringList& arguments, int timeoutMs = 120000);
