#pragma once

#include <chrono>
#include <string>

// A disk that can be slow or failing, under every store connection of the process. SQLite reaches
// the disk through a file system layer of its own; install() puts one in front of it, as the
// layer every connection opened from then on uses. It hands every operation on, unchanged,
// except the flushes that make a write durable (fsync and fdatasync): those can be made to wait,
// as on a slow disk, or to fail, as on a failing one, where the written bytes reach the
// operating system but the flush reports an I/O error.
namespace DiskFaults {

// Idempotent; call it before the connections that should see the faults are opened.
void install();

// Every flush waits this long before it goes to the disk.
void setFlushDelay(std::chrono::milliseconds delay);

// The next count flushes fail with SQLite's I/O error for a failed fsync, without reaching the
// disk; a negative count fails every flush until failFlushes(0).
void failFlushes(int count);

// The flushes that failed since install().
int failedFlushes();

// From now on every write to a file whose path contains nameContains fails without reaching
// the disk, as a write that the system fails with errno error does in SQLite's own layer: a
// full disk (ENOSPC) as SQLITE_FULL, any other error as SQLITE_IOERR_WRITE. An error of 0 ends
// it. The file's path is the one it was opened by.
void failWrites(const std::string& nameContains, int error);

// The writes that failed since install().
int failedWrites();

} // namespace DiskFaults
