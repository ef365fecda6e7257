#include "store/durablefile.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace DurableFile {
namespace {

kel::Refusal reason(const QString& what, const QString& path, int error)
{
    return kel::Refusal::notDone(
        QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(error))));
}

Step sync(const QString& path, int flags)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return reason(QStringLiteral("could not open"), path, errno);
    const int synced = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (synced != 0)
        return reason(QStringLiteral("could not flush"), path, error);
    return kel::Done{};
}

} // namespace

Step syncFile(const QString& path)
{
    return sync(path, O_RDONLY);
}

Flush::Flush(const QString& path) : m_path(path)
{
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        m_openError = errno;
        return;
    }
    try {
        m_first =
            std::async(std::launch::async, [fd = m_fd] { return ::fsync(fd) == 0 ? 0 : errno; });
    } catch (const std::system_error&) {
        // No thread to be had: finish() flushes it all.
    }
}

Flush::~Flush()
{
    if (m_first.valid())
        m_first.wait();
    if (m_fd >= 0)
        ::close(m_fd);
}

Step Flush::finish()
{
    if (m_fd < 0)
        return reason(QStringLiteral("could not open"), m_path, m_openError);
    // A flush that failed may have dropped what it could not write: the second would find
    // nothing left and succeed, so the first one's failure stands.
    if (m_first.valid()) {
        if (const int error = m_first.get(); error != 0)
            return reason(QStringLiteral("could not flush"), m_path, error);
    }
    if (::fsync(m_fd) != 0)
        return reason(QStringLiteral("could not flush"), m_path, errno);
    return kel::Done{};
}

Step syncFolder(const QString& folder)
{
    return sync(folder, O_RDONLY | O_DIRECTORY);
}

Step renameNew(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return kel::Done{};
    if (errno != EINVAL && errno != ENOSYS)
        return reason(QStringLiteral("could not rename %1 to").arg(from), to, errno);
    // A file system that cannot refuse a rename over a file can still refuse a second name for
    // it; the first name then goes.
    if (::link(source.constData(), target.constData()) != 0)
        return reason(QStringLiteral("could not rename %1 to").arg(from), to, errno);
    if (::unlink(source.constData()) != 0)
        return reason(QStringLiteral("could not remove the old name"), from, errno);
    return kel::Done{};
}

kel::Outcome<Swap> swapNames(const QString& first, const QString& second)
{
    const QByteArray a = QFile::encodeName(first);
    const QByteArray b = QFile::encodeName(second);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) == 0)
        return Swap::Done;
    if (errno == EINVAL || errno == ENOSYS)
        return Swap::Unsupported;
    return reason(QStringLiteral("could not swap %1 with").arg(first), second, errno);
}

bool lockedElsewhere(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0; // to the end and beyond, where the engine's lock bytes lie
    const bool locked = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

namespace {

// Past the engine's lock bytes, which lie from 1 GiB on for 512 bytes.
constexpr off_t claimedByte = off_t(1) << 40;

struct flock claimOn(short type)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = claimedByte;
    lock.l_len = 1;
    return lock;
}

} // namespace

Claim::Claim(const QString& path)
{
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (m_fd < 0)
        return;
    // A lock of the open file itself, not of the process, so the engine's own opening and
    // closing of the file in this process leaves it in place.
    struct flock lock = claimOn(F_WRLCK);
    if (::fcntl(m_fd, F_OFD_SETLK, &lock) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

Claim::~Claim()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool claimedElsewhere(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock probe = claimOn(F_WRLCK);
    const bool claimed = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return claimed;
}

} // namespace DurableFile
