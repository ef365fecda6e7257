#include "support/printserver.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtGlobal>

using namespace Qt::StringLiterals;

namespace PrintServer {

QString address()
{
    const QString state = qEnvironmentVariable("KEL_TEST_CUPS_STATE");
    if (state.isEmpty())
        return {};
    QFile file(state + u"/server"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

bool run(const QString& program, const QStringList& arguments, QString* output)
{
    const QString server = address();
    if (server.isEmpty()) {
        qWarning("no test print server: run the test through ctest, whose fixture starts one");
        return false;
    }
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"CUPS_SERVER"_s, server);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning("%s %s failed: %s%s", qPrintable(program), qPrintable(arguments.join(u' ')),
                 process.readAllStandardError().constData(), qPrintable(process.errorString()));
        return false;
    }
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    return true;
}

Queue::Queue(const QString& device)
{
    static int count = 0;
    const QString name = u"kel-test-%1-%2"_s.arg(QCoreApplication::applicationPid()).arg(++count);
    if (!run(u"lpadmin"_s, {u"-p"_s, name, u"-v"_s, device, u"-E"_s}))
        return;
    m_name = name;
    qputenv("CUPS_SERVER", address().toUtf8());
}

Queue::~Queue()
{
    if (m_name.isEmpty())
        return;
    run(u"lpadmin"_s, {u"-x"_s, m_name});
    qunsetenv("CUPS_SERVER");
}

bool Queue::reject(const QString& reason)
{
    return run(u"cupsreject"_s, {u"-r"_s, reason, m_name});
}

bool Queue::stop(const QString& reason)
{
    return run(u"cupsdisable"_s, {u"-r"_s, reason, m_name});
}

QStringList Queue::jobs() const
{
    QString listed;
    if (!run(u"lpstat"_s, {u"-o"_s, m_name}, &listed))
        return {u"(lpstat failed)"_s};
    return listed.split(u'\n', Qt::SkipEmptyParts);
}

} // namespace PrintServer
