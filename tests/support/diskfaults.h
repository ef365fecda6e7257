#pragma once

#include <chrono>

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

} // namespace DiskFaults
