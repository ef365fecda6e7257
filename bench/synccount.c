// libkelsynccount: counts the flushes to the disk (fsync, fdatasync) and the bytes written by
// pwrite, on the program's main thread (the window's) and on all threads, for a program it is
// preloaded into:
//
//   LD_PRELOAD=libkelsynccount.so PROGRAM ...
//
// A program reads the figures with kel_synccount_read, found through dlsym; with
// KEL_SYNCCOUNT_REPORT set, the totals are printed on the standard error at exit.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

static atomic_long mainSyncs, allSyncs, mainBytes, allBytes;

static int onMainThread(void)
{
    return gettid() == getpid();
}

static void countSync(void)
{
    atomic_fetch_add(&allSyncs, 1);
    if (onMainThread())
        atomic_fetch_add(&mainSyncs, 1);
}

static void countBytes(ssize_t written)
{
    if (written <= 0)
        return;
    atomic_fetch_add(&allBytes, written);
    if (onMainThread())
        atomic_fetch_add(&mainBytes, written);
}

// The figures so far: flushes and bytes written on the main thread and on all threads.
void kel_synccount_read(long* syncsMain, long* syncsAll, long* bytesMain, long* bytesAll)
{
    *syncsMain = atomic_load(&mainSyncs);
    *syncsAll = atomic_load(&allSyncs);
    *bytesMain = atomic_load(&mainBytes);
    *bytesAll = atomic_load(&allBytes);
}

typedef int (*SyncFunction)(int);
typedef ssize_t (*PwriteFunction)(int, const void*, size_t, off_t);
typedef ssize_t (*Pwrite64Function)(int, const void*, size_t, off64_t);

#define REAL(name, type)                                                                           \
    static type real = NULL;                                                                       \
    if (!real)                                                                                     \
        real = (type)dlsym(RTLD_NEXT, name);

int fsync(int fd)
{
    REAL("fsync", SyncFunction)
    countSync();
    return real(fd);
}

int fdatasync(int fd)
{
    REAL("fdatasync", SyncFunction)
    countSync();
    return real(fd);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset)
{
    REAL("pwrite", PwriteFunction)
    const ssize_t written = real(fd, buffer, count, offset);
    countBytes(written);
    return written;
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off64_t offset)
{
    REAL("pwrite64", Pwrite64Function)
    const ssize_t written = real(fd, buffer, count, offset);
    countBytes(written);
    return written;
}

__attribute__((destructor)) static void report(void)
{
    if (!getenv("KEL_SYNCCOUNT_REPORT"))
        return;
    fprintf(stderr,
            "synccount: syncs main thread %ld, all threads %ld; bytes written main thread %ld, "
            "all threads %ld\n",
            atomic_load(&mainSyncs), atomic_load(&allSyncs), atomic_load(&mainBytes),
            atomic_load(&allBytes));
}
