#include "values/sharedfolderfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace SharedFolderFile {

int createBeside(const QString& path, QString& made)
{
    const QFileInfo target(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        made = target.dir().filePath(
            u".%1-%2"_s.arg(target.fileName())
                .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0')));
        const int fd = ::open(QFile::encodeName(made).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool replace(const QString& path, const QByteArray& contents)
{
    QString made;
    const int fd = createBeside(path, made);
    if (fd < 0)
        return false;
    const QByteArray madeName = QFile::encodeName(made);
    qsizetype written = 0;
    while (written < contents.size()) {
        const ssize_t step =
            ::write(fd, contents.constData() + written, size_t(contents.size() - written));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            break;
        written += step;
    }
    const bool whole = written == contents.size() && ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (!whole || ::rename(madeName.constData(), QFile::encodeName(path).constData()) != 0) {
        const int failure = whole ? errno : error;
        ::unlink(madeName.constData());
        errno = failure;
        return false;
    }
    return true;
}

std::optional<QByteArray> readRegular(const QString& path, qsizetype maxBytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat status
    {
    };
    std::optional<QByteArray> contents;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        QByteArray buffer(maxBytes, '\0');
        const ssize_t got = ::read(fd, buffer.data(), size_t(maxBytes));
        if (got >= 0) {
            buffer.truncate(got);
            contents = buffer;
        }
    }
    ::close(fd);
    return contents;
}

} // namespace SharedFolderFile
