// kel-bench-program: the whole program's figures over one store: how long the register takes from
// the start of its process to its window shown, how much memory it takes at most, and how much
// processor time it uses while open with nothing happening.
//
//   kel-bench-program [--runs=N] [--idle=SECONDS] FOLDER=OUT.json...
//
// Each FOLDER holds a store kel.mdb. Each run starts this same executable as a child that opens
// the register exactly as the program does (the program's own start-up, over the store in
// FOLDER) and reports when the window is shown; the stores take turns. Then the register is left
// open over each store for the idle figure. The figures of each store go to its OUT.json.

#include "register/registerwindow.h"
#include "startup/modmain.h"
#include "toolkit/messagebox.h"
#include "values/programfolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace Qt::StringLiterals;

namespace {

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

[[noreturn]] void die(const std::string& message)
{
    std::fprintf(stderr, "kel-bench-program: %s\n", message.c_str());
    std::exit(3);
}

// --- The child: the register's own start-up ---

// Reports the moment the window has been shown and drawn once: the first paint of the register
// window has been handled when a zero timer started from it runs.
class ShownProbe : public QObject
{
public:
    ShownProbe(QWidget* window, qint64 started) : m_window(window), m_started(started)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint && !m_reported) {
            m_reported = true;
            QTimer::singleShot(0, this, [this] {
                const bool exposed =
                    m_window->windowHandle() && m_window->windowHandle()->isExposed();
                std::printf("shown %lld %d\n", static_cast<long long>(monotonicNs() - m_started),
                            exposed ? 1 : 0);
                std::fflush(stdout);
                if (!qEnvironmentVariableIsSet("KEL_BENCH_STAY"))
                    QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    QWidget* m_window;
    qint64 m_started;
    bool m_reported = false;
};

int child(int argc, char* argv[], const QString& folder)
{
    const qint64 started = qgetenv("KEL_BENCH_T0").toLongLong();
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"kel"_s);
    // A message at start-up means the store was refused; no box may wait for a cashier here.
    MessageBox::setPresenter([](QWidget*, MessageBox::Icon, const QString& text) {
        std::fprintf(stderr, "kel-bench-program: the register said: %s\n", qPrintable(text));
    });
    ProgramFolder::setPathForTesting(folder);
    const auto window = modmain::Main();
    if (!window)
        return 1;
    ShownProbe probe(window.get(), started);
    return QApplication::exec();
}

// --- The parent: runs the child and measures it ---

struct Child
{
    pid_t pid = 0;
    int output = -1;
};

Child spawn(const char* self, const std::string& folder, bool stay)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        die("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);

    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        if (std::strncmp(*entry, "KEL_BENCH_", 10) != 0)
            variables.emplace_back(*entry);
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        variables.emplace_back("QT_QPA_PLATFORM=offscreen");
    if (stay)
        variables.emplace_back("KEL_BENCH_STAY=1");
    const std::string childFlag = "--child";
    std::vector<char*> args{const_cast<char*>(self), const_cast<char*>(childFlag.c_str()),
                            const_cast<char*>(folder.c_str()), nullptr};

    // The clock starts just before the process does, so loading the program counts.
    variables.push_back("KEL_BENCH_T0=" + std::to_string(monotonicNs()));
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    Child result;
    if (posix_spawn(&result.pid, self, &actions, nullptr, args.data(), envp.data()) != 0)
        die("cannot start the register");
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    result.output = pipeEnds[0];
    return result;
}

// The line the child prints once its window is shown: nanoseconds since it was started.
qint64 readShown(const Child& child)
{
    std::string line;
    char c = 0;
    while (read(child.output, &c, 1) == 1 && c != '\n')
        line += c;
    long long ns = 0;
    int exposed = 0;
    if (std::sscanf(line.c_str(), "shown %lld %d", &ns, &exposed) != 2)
        die("the register did not report its window shown (is the store usable?)");
    if (!exposed)
        die("the register window was drawn but is not exposed");
    return ns;
}

long peakRssKb(pid_t pid)
{
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        die("lost the register process");
    return usage.ru_maxrss;
}

// Processor time of every thread of a process, from the scheduler's own nanosecond account,
// and the same from the ticks the kernel reports (utime + stime).
struct CpuTime
{
    qint64 schedNs = 0;
    qint64 ticks = 0;
};

CpuTime cpuTime(pid_t pid)
{
    CpuTime time;
    const QDir tasks(u"/proc/%1/task"_s.arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks.filePath(task + u"/schedstat"_s));
        if (schedstat.open(QIODevice::ReadOnly))
            time.schedNs += schedstat.readAll().split(' ').value(0).toLongLong();
    }
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        die("cannot read the register's /proc stat");
    const QByteArray text = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the whole line, 12 and 13 after the name.
    time.ticks = fields.value(11).toLongLong() + fields.value(12).toLongLong();
    return time;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Measured
{
    std::string folder;
    QString output;
    std::vector<double> startupMs;
    long peakRss = 0;
};

// The register left open over a store: after a moment for the start-up to die down, nothing
// happens for the idle period.
QJsonObject idleFigures(const char* self, Measured& store, int idleSeconds)
{
    const Child open = spawn(self, store.folder, true);
    readShown(open);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const CpuTime before = cpuTime(open.pid);
    const qint64 from = monotonicNs();
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const CpuTime after = cpuTime(open.pid);
    const double wallNs = double(monotonicNs() - from);
    kill(open.pid, SIGTERM);
    close(open.output);
    store.peakRss = std::max(store.peakRss, peakRssKb(open.pid));

    const double tick = double(sysconf(_SC_CLK_TCK));
    const double schedMs = double(after.schedNs - before.schedNs) / 1e6;
    const double tickMs = double(after.ticks - before.ticks) * 1000.0 / tick;
    return {
        {u"idle_seconds"_s, wallNs / 1e9},
        {u"idle_cpu_ms_schedstat"_s, schedMs},
        {u"idle_cpu_ms_ticks"_s, tickMs},
        {u"idle_cpu_percent"_s, 100.0 * schedMs * 1e6 / wallNs},
        {u"idle_cpu_percent_ticks"_s, 100.0 * tickMs * 1e6 / wallNs},
    };
}

int parent(const char* self, std::vector<Measured> stores, int runs, int idleSeconds)
{
    // One run over each store first that is not counted: it brings the program and the store
    // into the page cache, as on a till that has run before.
    for (Measured& store : stores) {
        const Child warm = spawn(self, store.folder, false);
        readShown(warm);
        close(warm.output);
        peakRssKb(warm.pid);
    }
    // The stores take turns, so a busy moment of the machine falls on all of them alike.
    for (int i = 0; i < runs; ++i) {
        for (Measured& store : stores) {
            const Child run = spawn(self, store.folder, false);
            store.startupMs.push_back(double(readShown(run)) / 1e6);
            close(run.output);
            store.peakRss = std::max(store.peakRss, peakRssKb(run.pid));
        }
    }
    for (Measured& store : stores) {
        QJsonObject result = idleFigures(self, store, idleSeconds);
        QJsonArray startups;
        for (const double ms : store.startupMs)
            startups.append(ms);
        result.insert(u"folder"_s, QString::fromStdString(store.folder));
        // The display the register ran on, as the child was given it.
        result.insert(u"platform"_s, qEnvironmentVariable("QT_QPA_PLATFORM", u"offscreen"_s));
        result.insert(u"startup_ms_median"_s, median(store.startupMs));
        result.insert(u"startup_ms"_s, startups);
        result.insert(u"peak_rss_kb"_s, double(store.peakRss));
        QFile file(store.output);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(QJsonDocument(result).toJson()) < 0)
            die("cannot write " + store.output.toStdString());
        std::printf(
            "%s: start-up %.1f ms (median of %d), peak RSS %.1f MiB, idle %.3f %% of a core\n",
            store.folder.c_str(), median(store.startupMs), runs, double(store.peakRss) / 1024,
            result[u"idle_cpu_percent"_s].toDouble());
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        const QString folder = QString::fromLocal8Bit(argv[2]);
        int childArgc = 1;
        return child(childArgc, argv, folder);
    }
    int runs = 10;
    int idle = 30;
    std::vector<Measured> stores;
    for (int i = 1; i < argc; ++i) {
        const char* const equals = std::strchr(argv[i], '=');
        if (std::strncmp(argv[i], "--runs=", 7) == 0) {
            runs = std::max(1, std::atoi(argv[i] + 7));
        } else if (std::strncmp(argv[i], "--idle=", 7) == 0) {
            idle = std::max(1, std::atoi(argv[i] + 7));
        } else if (equals && argv[i][0] != '-') {
            const QString folder = QString::fromLocal8Bit(argv[i], equals - argv[i]);
            if (!QFile::exists(QDir(folder).filePath(u"kel.mdb"_s)))
                die("there is no kel.mdb in " + folder.toStdString());
            stores.push_back({QDir(folder).absolutePath().toStdString(),
                              QString::fromLocal8Bit(equals + 1),
                              {},
                              0});
        } else {
            stores.clear();
            break;
        }
    }
    if (stores.empty()) {
        std::fprintf(stderr,
                     "usage: kel-bench-program [--runs=N] [--idle=SECONDS] FOLDER=OUT.json...\n");
        return 2;
    }
    // The children are this same executable, found by its real path.
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        die("cannot find this executable");
    return parent(self, std::move(stores), runs, idle);
}
