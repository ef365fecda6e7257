#include "support/diskfaults.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string_view>
#include <thread>

namespace DiskFaults {
namespace {

std::atomic<long long> flushDelayMs{0};
// Above zero it counts down to 0, one per failed flush; below zero it stays as it is and every
// flush fails.
std::atomic<int> flushesToFail{0};
std::atomic<int> flushesFailed{0};

std::atomic<int> writeError{0};
std::atomic<int> writesFailed{0};
std::mutex writeFaultMutex;
std::string writeFaultName; // under writeFaultMutex

sqlite3_vfs* disk = nullptr; // SQLite's own layer, which does the work
sqlite3_vfs faulty;

// A file of the faulty layer: SQLite's own file follows it in the same allocation.
struct File
{
    sqlite3_file base;
    // The path the file was opened by, which SQLite keeps until it closes the file; null for a
    // file of its own without a name.
    const char* name;
};

sqlite3_file* real(sqlite3_file* file)
{
    // One File further on is where SQLite's own file begins; install() makes the allocation large
    // enough for both.
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<File*>(file) + 1);
}

const sqlite3_io_methods* methods(sqlite3_file* file)
{
    return real(file)->pMethods;
}

// Uses up one requested failure. After failFlushes(2) the count goes 2, 1, 0 and the third flush
// passes.
bool takeFailure()
{
    int left = flushesToFail.load();
    while (left != 0) {
        if (left < 0)
            return true;
        // A failed exchange reloads left, so the loop judges the new count again; two threads
        // cannot both take the last failure.
        if (flushesToFail.compare_exchange_weak(left, left - 1))
            return true;
    }
    return false;
}

int sync(sqlite3_file* file, int flags)
{
    if (const long long delay = flushDelayMs.load(); delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    if (takeFailure()) {
        ++flushesFailed;
        return SQLITE_IOERR_FSYNC;
    }
    return methods(file)->xSync(real(file), flags);
}

int close(sqlite3_file* file)
{
    return methods(file)->xClose(real(file));
}
int read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset)
{
    return methods(file)->xRead(real(file), buffer, amount, offset);
}
// The error a write to the file fails with, 0 when it is to go to the disk.
int writeFault(sqlite3_file* file)
{
    const int error = writeError.load();
    const char* name = reinterpret_cast<File*>(file)->name;
    if (error == 0 || !name)
        return 0;
    const std::lock_guard<std::mutex> guard(writeFaultMutex);
    return std::string_view(name).find(writeFaultName) != std::string_view::npos ? error : 0;
}

int write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset)
{
    if (const int error = writeFault(file); error != 0) {
        ++writesFailed;
        return error == ENOSPC ? SQLITE_FULL : SQLITE_IOERR_WRITE;
    }
    return methods(file)->xWrite(real(file), buffer, amount, offset);
}
int truncate(sqlite3_file* file, sqlite3_int64 size)
{
    return methods(file)->xTruncate(real(file), size);
}
int fileSize(sqlite3_file* file, sqlite3_int64* size)
{
    return methods(file)->xFileSize(real(file), size);
}
int lock(sqlite3_file* file, int level)
{
    return methods(file)->xLock(real(file), level);
}
int unlock(sqlite3_file* file, int level)
{
    return methods(file)->xUnlock(real(file), level);
}
int checkReservedLock(sqlite3_file* file, int* reserved)
{
    return methods(file)->xCheckReservedLock(real(file), reserved);
}
int fileControl(sqlite3_file* file, int op, void* argument)
{
    return methods(file)->xFileControl(real(file), op, argument);
}
int sectorSize(sqlite3_file* file)
{
    return methods(file)->xSectorSize(real(file));
}
int deviceCharacteristics(sqlite3_file* file)
{
    return methods(file)->xDeviceCharacteristics(real(file));
}
int shmMap(sqlite3_file* file, int region, int size, int extend, void volatile** memory)
{
    if (methods(file)->iVersion < 2)
        return SQLITE_IOERR_SHMMAP;
    return methods(file)->xShmMap(real(file), region, size, extend, memory);
}
int shmLock(sqlite3_file* file, int offset, int n, int flags)
{
    if (methods(file)->iVersion < 2)
        return SQLITE_IOERR_SHMLOCK;
    return methods(file)->xShmLock(real(file), offset, n, flags);
}
void shmBarrier(sqlite3_file* file)
{
    if (methods(file)->iVersion >= 2)
        methods(file)->xShmBarrier(real(file));
}
int shmUnmap(sqlite3_file* file, int deleteFlag)
{
    if (methods(file)->iVersion < 2)
        return SQLITE_OK;
    return methods(file)->xShmUnmap(real(file), deleteFlag);
}
int fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** pages)
{
    if (methods(file)->iVersion < 3) {
        *pages = nullptr;
        return SQLITE_OK;
    }
    return methods(file)->xFetch(real(file), offset, amount, pages);
}
int unfetch(sqlite3_file* file, sqlite3_int64 offset, void* pages)
{
    if (methods(file)->iVersion < 3)
        return SQLITE_OK;
    return methods(file)->xUnfetch(real(file), offset, pages);
}

const sqlite3_io_methods faultyMethods = {
    3,
    close,
    read,
    write,
    truncate,
    sync,
    fileSize,
    lock,
    unlock,
    checkReservedLock,
    fileControl,
    sectorSize,
    deviceCharacteristics,
    shmMap,
    shmLock,
    shmBarrier,
    shmUnmap,
    fetch,
    unfetch,
};

int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    reinterpret_cast<File*>(file)->name = name;
    const int result = disk->xOpen(disk, name, real(file), flags, outFlags);
    // SQLite closes a file only when it has methods; a file that did not open has none.
    file->pMethods = real(file)->pMethods ? &faultyMethods : nullptr;
    return result;
}

} // namespace

void install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        disk = sqlite3_vfs_find(nullptr);
        // The operations on names and the clock are SQLite's own: only files are wrapped.
        faulty = *disk;
        faulty.zName = "kel-test-faulty-disk";
        // SQLite allocates this many bytes for a file: ours first, then as many as its own layer
        // asks for.
        faulty.szOsFile = int(sizeof(File)) + disk->szOsFile;
        faulty.pNext = nullptr;
        faulty.xOpen = open;
        sqlite3_vfs_register(&faulty, 1);
    });
}

void setFlushDelay(std::chrono::milliseconds delay)
{
    flushDelayMs = delay.count();
}

void failFlushes(int count)
{
    // Replaces what is left of an earlier request instead of adding to it.
    flushesToFail = count;
}

int failedFlushes()
{
    // A running total: failFlushes() does not set it back, so compare it with an earlier reading.
    return flushesFailed.load();
}

void failWrites(const std::string& nameContains, int error)
{
    {
        const std::lock_guard<std::mutex> guard(writeFaultMutex);
        writeFaultName = nameContains;
    }
    writeError = error;
}

int failedWrites()
{
    return writesFailed.load();
}

} // namespace DiskFaults
