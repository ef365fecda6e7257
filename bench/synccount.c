// libkelsynccount: counts, for a program it is preloaded into, the flushes to the disk (fsync,
// fdatasync), the bytes written to files (pwrite, pwritev, write, writev on a regular file), and
// the traffic with a PostgreSQL server: the round trips (a send to the server after an answer
// from it, so that messages sent in one go without waiting count once) and the statements sent
// (the protocol's Query and Execute messages). Each figure is kept for the program's main
// thread (the window's) and for all threads:
//
//   LD_PRELOAD=libkelsynccount.so PROGRAM ...
//
// A socket is the server's when its peer is a TCP port named in KEL_SYNCCOUNT_SERVER_PORT or,
// without it, any TCP peer on port 5432 or a Unix socket named .s.PGSQL.*. A program reads the
// figures with kel_synccount_figures (bench/synccount.h), found through dlsym; with
// KEL_SYNCCOUNT_REPORT set, the totals are printed on the standard error at exit.

#define _GNU_SOURCE
#include "synccount.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

static atomic_long figures[KEL_SYNCCOUNT_FIGURES];

static int onMainThread(void)
{
    // gettid is a system call; a thread asks once.
    static __thread int known = 0;
    static __thread int isMain = 0;
    if (!known) {
        isMain = gettid() == getpid();
        known = 1;
    }
    return isMain;
}

static void count(int figure, long amount)
{
    atomic_fetch_add(&figures[figure + 1], amount);
    if (onMainThread())
        atomic_fetch_add(&figures[figure], amount);
}

// What a file descriptor is, found out at its first write or send and forgotten when it is
// closed: a regular file, the server's socket, or anything else (a pipe, the X server's socket).
enum Kind { Unknown = 0, RegularFile, Server, Other };

#define TRACKED 4096

struct Descriptor
{
    atomic_int kind;
    // The server's socket: whether something was sent that the server has not answered yet, and
    // where the frontend messages sent on it stand (their first is the start-up message, which
    // has no type byte).
    int waiting;
    int started;
    unsigned char header[5];
    int headerBytes;
    long remaining;
};

static struct Descriptor descriptors[TRACKED];

static int serverPort(void)
{
    static int port = -1;
    if (port < 0) {
        const char* named = getenv("KEL_SYNCCOUNT_SERVER_PORT");
        port = named && *named ? atoi(named) : 5432;
    }
    return port;
}

static enum Kind classify(int fd)
{
    struct stat status;
    if (fstat(fd, &status) != 0)
        return Other;
    if (S_ISREG(status.st_mode))
        return RegularFile;
    if (!S_ISSOCK(status.st_mode))
        return Other;
    struct sockaddr_storage peer;
    socklen_t size = sizeof peer;
    if (getpeername(fd, (struct sockaddr*)&peer, &size) != 0)
        return Other;
    if (peer.ss_family == AF_INET)
        return ntohs(((struct sockaddr_in*)&peer)->sin_port) == serverPort() ? Server : Other;
    if (peer.ss_family == AF_INET6)
        return ntohs(((struct sockaddr_in6*)&peer)->sin6_port) == serverPort() ? Server : Other;
    if (peer.ss_family == AF_UNIX)
        return strstr(((struct sockaddr_un*)&peer)->sun_path, ".s.PGSQL.") ? Server : Other;
    return Other;
}

static struct Descriptor* descriptor(int fd)
{
    return fd >= 0 && fd < TRACKED ? &descriptors[fd] : NULL;
}

static enum Kind kindOf(int fd)
{
    struct Descriptor* d = descriptor(fd);
    if (!d)
        return classify(fd);
    int kind = atomic_load(&d->kind);
    if (kind == Unknown) {
        kind = classify(fd);
        atomic_store(&d->kind, kind);
    }
    return (enum Kind)kind;
}

static long readLength(const unsigned char* bytes)
{
    return ((long)bytes[0] << 24) | ((long)bytes[1] << 16) | ((long)bytes[2] << 8) | bytes[3];
}

// Follows the frontend messages in what was sent to the server and counts the statements.
static void followMessages(struct Descriptor* d, const unsigned char* bytes, size_t size)
{
    while (size > 0) {
        if (d->remaining > 0) {
            const size_t skip = (size_t)d->remaining < size ? (size_t)d->remaining : size;
            d->remaining -= (long)skip;
            bytes += skip;
            size -= skip;
            continue;
        }
        // A start-up message is its length and the rest; every later one a type byte first.
        const int headerSize = d->started ? 5 : 4;
        while (d->headerBytes < headerSize && size > 0) {
            d->header[d->headerBytes++] = *bytes++;
            --size;
        }
        if (d->headerBytes < headerSize)
            return;
        if (!d->started) {
            const long length = readLength(d->header);
            // An SSL or GSS request is answered by one byte before the start-up proper.
            d->started = length != 8;
            d->remaining = length - 4;
        } else {
            if (d->header[0] == 'Q' || d->header[0] == 'E')
                count(KEL_SYNCCOUNT_STATEMENTS_MAIN, 1);
            d->remaining = readLength(d->header + 1) - 4;
        }
        d->headerBytes = 0;
    }
}

static void wrote(int fd, ssize_t written, const void* buffer)
{
    if (written <= 0)
        return;
    const enum Kind kind = kindOf(fd);
    if (kind == RegularFile) {
        count(KEL_SYNCCOUNT_BYTES_MAIN, written);
    } else if (kind == Server) {
        struct Descriptor* d = descriptor(fd);
        if (!d)
            return;
        if (!d->waiting) {
            count(KEL_SYNCCOUNT_ROUND_TRIPS_MAIN, 1);
            d->waiting = 1;
        }
        if (buffer)
            followMessages(d, buffer, (size_t)written);
    }
}

static void wroteVector(int fd, ssize_t written, const struct iovec* parts, int count_)
{
    if (written <= 0)
        return;
    if (kindOf(fd) != Server) {
        wrote(fd, written, NULL);
        return;
    }
    ssize_t left = written;
    for (int i = 0; i < count_ && left > 0; ++i) {
        const ssize_t part = (ssize_t)parts[i].iov_len < left ? (ssize_t)parts[i].iov_len : left;
        wrote(fd, part, parts[i].iov_base);
        left -= part;
    }
}

static void received(int fd, ssize_t size)
{
    if (size <= 0)
        return;
    struct Descriptor* d = descriptor(fd);
    if (d && atomic_load(&d->kind) == Server)
        d->waiting = 0;
}

void kel_synccount_figures(long* values)
{
    for (int i = 0; i < KEL_SYNCCOUNT_FIGURES; ++i)
        values[i] = atomic_load(&figures[i]);
}

// The figures so far: flushes and bytes written on the main thread and on all threads (the first
// reader's interface, kept for it).
void kel_synccount_read(long* syncsMain, long* syncsAll, long* bytesMain, long* bytesAll)
{
    *syncsMain = atomic_load(&figures[KEL_SYNCCOUNT_SYNCS_MAIN]);
    *syncsAll = atomic_load(&figures[KEL_SYNCCOUNT_SYNCS_MAIN + 1]);
    *bytesMain = atomic_load(&figures[KEL_SYNCCOUNT_BYTES_MAIN]);
    *bytesAll = atomic_load(&figures[KEL_SYNCCOUNT_BYTES_MAIN + 1]);
}

#define REAL(name, type)                                                                           \
    static type real = NULL;                                                                       \
    if (!real)                                                                                     \
        real = (type)dlsym(RTLD_NEXT, name);

typedef int (*SyncFunction)(int);
typedef int (*CloseFunction)(int);
typedef int (*SocketFunction)(int, int, int);
typedef ssize_t (*PwriteFunction)(int, const void*, size_t, off_t);
typedef ssize_t (*Pwrite64Function)(int, const void*, size_t, off64_t);
typedef ssize_t (*WriteFunction)(int, const void*, size_t);
typedef ssize_t (*WritevFunction)(int, const struct iovec*, int);
typedef ssize_t (*PwritevFunction)(int, const struct iovec*, int, off_t);
typedef ssize_t (*SendFunction)(int, const void*, size_t, int);
typedef ssize_t (*SendtoFunction)(int, const void*, size_t, int, const struct sockaddr*, socklen_t);
typedef ssize_t (*SendmsgFunction)(int, const struct msghdr*, int);
typedef ssize_t (*ReadFunction)(int, void*, size_t);
typedef ssize_t (*RecvFunction)(int, void*, size_t, int);
typedef ssize_t (*RecvfromFunction)(int, void*, size_t, int, struct sockaddr*, socklen_t*);
typedef ssize_t (*RecvmsgFunction)(int, struct msghdr*, int);

int fsync(int fd)
{
    REAL("fsync", SyncFunction)
    count(KEL_SYNCCOUNT_SYNCS_MAIN, 1);
    return real(fd);
}

int fdatasync(int fd)
{
    REAL("fdatasync", SyncFunction)
    count(KEL_SYNCCOUNT_SYNCS_MAIN, 1);
    return real(fd);
}

// A descriptor's number is used again once it is closed: what was known of it is forgotten then,
// and again when a new socket or file gets the number (one closed inside the C library, as by
// fclose, is not seen closing).
static void forget(int fd)
{
    struct Descriptor* d = descriptor(fd);
    if (d) {
        atomic_store(&d->kind, Unknown);
        d->waiting = d->started = d->headerBytes = 0;
        d->remaining = 0;
    }
}

int close(int fd)
{
    REAL("close", CloseFunction)
    forget(fd);
    return real(fd);
}

int socket(int domain, int type, int protocol)
{
    REAL("socket", SocketFunction)
    const int fd = real(domain, type, protocol);
    forget(fd);
    return fd;
}

typedef int (*OpenFunction)(const char*, int, ...);
typedef int (*OpenatFunction)(int, const char*, int, ...);

// Whether the call may create a file, and so passes its mode.
static int creates(int flags)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
}

int open(const char* path, int flags, ...)
{
    REAL("open", OpenFunction)
    mode_t mode = 0;
    if (creates(flags)) {
        va_list rest;
        va_start(rest, flags);
        mode = va_arg(rest, mode_t);
        va_end(rest);
    }
    const int fd = real(path, flags, mode);
    forget(fd);
    return fd;
}

int open64(const char* path, int flags, ...)
{
    REAL("open64", OpenFunction)
    mode_t mode = 0;
    if (creates(flags)) {
        va_list rest;
        va_start(rest, flags);
        mode = va_arg(rest, mode_t);
        va_end(rest);
    }
    const int fd = real(path, flags, mode);
    forget(fd);
    return fd;
}

int openat(int folder, const char* path, int flags, ...)
{
    REAL("openat", OpenatFunction)
    mode_t mode = 0;
    if (creates(flags)) {
        va_list rest;
        va_start(rest, flags);
        mode = va_arg(rest, mode_t);
        va_end(rest);
    }
    const int fd = real(folder, path, flags, mode);
    forget(fd);
    return fd;
}

int openat64(int folder, const char* path, int flags, ...)
{
    REAL("openat64", OpenatFunction)
    mode_t mode = 0;
    if (creates(flags)) {
        va_list rest;
        va_start(rest, flags);
        mode = va_arg(rest, mode_t);
        va_end(rest);
    }
    const int fd = real(folder, path, flags, mode);
    forget(fd);
    return fd;
}

ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset)
{
    REAL("pwrite", PwriteFunction)
    const ssize_t written = real(fd, buffer, size, offset);
    wrote(fd, written, buffer);
    return written;
}

ssize_t pwrite64(int fd, const void* buffer, size_t size, off64_t offset)
{
    REAL("pwrite64", Pwrite64Function)
    const ssize_t written = real(fd, buffer, size, offset);
    wrote(fd, written, buffer);
    return written;
}

ssize_t write(int fd, const void* buffer, size_t size)
{
    REAL("write", WriteFunction)
    const ssize_t written = real(fd, buffer, size);
    wrote(fd, written, buffer);
    return written;
}

ssize_t writev(int fd, const struct iovec* parts, int count_)
{
    REAL("writev", WritevFunction)
    const ssize_t written = real(fd, parts, count_);
    wroteVector(fd, written, parts, count_);
    return written;
}

ssize_t pwritev(int fd, const struct iovec* parts, int count_, off_t offset)
{
    REAL("pwritev", PwritevFunction)
    const ssize_t written = real(fd, parts, count_, offset);
    wroteVector(fd, written, parts, count_);
    return written;
}

ssize_t send(int fd, const void* buffer, size_t size, int flags)
{
    REAL("send", SendFunction)
    const ssize_t sent = real(fd, buffer, size, flags);
    wrote(fd, sent, buffer);
    return sent;
}

ssize_t sendto(int fd, const void* buffer, size_t size, int flags, const struct sockaddr* to,
               socklen_t toSize)
{
    REAL("sendto", SendtoFunction)
    const ssize_t sent = real(fd, buffer, size, flags, to, toSize);
    wrote(fd, sent, buffer);
    return sent;
}

ssize_t sendmsg(int fd, const struct msghdr* message, int flags)
{
    REAL("sendmsg", SendmsgFunction)
    const ssize_t sent = real(fd, message, flags);
    wroteVector(fd, sent, message->msg_iov, (int)message->msg_iovlen);
    return sent;
}

ssize_t read(int fd, void* buffer, size_t size)
{
    REAL("read", ReadFunction)
    const ssize_t got = real(fd, buffer, size);
    received(fd, got);
    return got;
}

ssize_t recv(int fd, void* buffer, size_t size, int flags)
{
    REAL("recv", RecvFunction)
    const ssize_t got = real(fd, buffer, size, flags);
    received(fd, got);
    return got;
}

ssize_t recvfrom(int fd, void* buffer, size_t size, int flags, struct sockaddr* from,
                 socklen_t* fromSize)
{
    REAL("recvfrom", RecvfromFunction)
    const ssize_t got = real(fd, buffer, size, flags, from, fromSize);
    received(fd, got);
    return got;
}

ssize_t recvmsg(int fd, struct msghdr* message, int flags)
{
    REAL("recvmsg", RecvmsgFunction)
    const ssize_t got = real(fd, message, flags);
    received(fd, got);
    return got;
}

__attribute__((destructor)) static void report(void)
{
    if (!getenv("KEL_SYNCCOUNT_REPORT"))
        return;
    long values[KEL_SYNCCOUNT_FIGURES];
    kel_synccount_figures(values);
    fprintf(stderr,
            "synccount: syncs main thread %ld, all threads %ld; bytes written main thread %ld, "
            "all threads %ld; round trips main thread %ld, all threads %ld; statements main "
            "thread %ld, all threads %ld\n",
            values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7]);
}
