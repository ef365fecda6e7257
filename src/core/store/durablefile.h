#pragma once

#include "values/outcome.h"

#include <QString>

#include <future>

// File steps that hold across a crash or a power cut, for the copies of the store that backup
// and restore put in place. Each gives back that it was done, or the refusal that says why not.
namespace DurableFile {

using Step = kel::Outcome<kel::Done>;

// Flushes the file's content, or a folder's list of names, to the disk.
Step syncFile(const QString& path);
Step syncFolder(const QString& folder);

// Flushes a file's content to the disk on a thread of its own while the caller goes on reading
// it (a copy's check), then once more in finish(), for whatever was written meanwhile. Its
// descriptor stays open until it goes, so that no close of it releases the engine's locks on the
// file in this process; it is made while this process has the file open nowhere else.
class Flush
{
public:
    explicit Flush(const QString& path);
    ~Flush();
    Flush(const Flush&) = delete;
    Flush& operator=(const Flush&) = delete;

    // Waits for the first flush and flushes again: done once all of it is on the disk.
    Step finish();

private:
    QString m_path;
    int m_fd = -1;
    int m_openError = 0;
    std::future<int> m_first;
};

// Gives a file another name in the same folder, in one step, and never over an existing file.
Step renameNew(const QString& from, const QString& to);

// Swaps the names of two files in one step, so that each name always names a whole file.
enum class Swap {
    Done,
    // The file system cannot swap names; nothing changed.
    Unsupported,
};
kel::Outcome<Swap> swapNames(const QString& first, const QString& second);

// True when another process holds a lock on any byte of the file, as the engine does on a
// store while a program has it open; false for a missing file. The descriptor it opens would
// release this process's own locks on the file when it is closed, so it is called only while
// this process has the file open nowhere else.
bool lockedElsewhere(const QString& path);

// A claim on a file that is being written (a backup's partial copy), held for as long as the
// claim lives, which another process, or another claim, sees with claimedElsewhere. It is taken
// on a byte far past the engine's own lock bytes, so it leaves the engine's locks alone.
class Claim
{
public:
    explicit Claim(const QString& path);
    ~Claim();
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;

private:
    int m_fd = -1;
};

// True when a Claim is held on the file, by this process or another; false for a missing file.
// Like lockedElsewhere, it is called only while this process has the file open nowhere else.
bool claimedElsewhere(const QString& path);

// The names the engine gives a store's journal, write-ahead log and shared index: they belong
// to the store and must move, or go, with it.
inline constexpr const char* sidecarSuffixes[] = {"-journal", "-wal", "-shm"};

} // namespace DurableFile
