// The figures libkelsynccount (synccount.c) keeps, in the order kel_synccount_figures hands them
// over: each on the program's main thread (the window's), then on all threads.
#pragma once

enum {
    KEL_SYNCCOUNT_SYNCS_MAIN = 0,
    KEL_SYNCCOUNT_SYNCS_ALL,
    KEL_SYNCCOUNT_BYTES_MAIN,
    KEL_SYNCCOUNT_BYTES_ALL,
    KEL_SYNCCOUNT_ROUND_TRIPS_MAIN,
    KEL_SYNCCOUNT_ROUND_TRIPS_ALL,
    KEL_SYNCCOUNT_STATEMENTS_MAIN,
    KEL_SYNCCOUNT_STATEMENTS_ALL,
    KEL_SYNCCOUNT_FIGURES
};

#ifdef __cplusplus
#include <array>

#include <dlfcn.h>

using SyncFigures = std::array<long, KEL_SYNCCOUNT_FIGURES>;

// Reads the figures so far into figures; false when the counter is not preloaded.

inline bool readSyncFigures(SyncFigures& figures)
{
    using Read = void (*)(long*);
    static const auto read = reinterpret_cast<Read>(dlsym(RTLD_DEFAULT, "kel_synccount_figures"));
    if (!read)
        return false;
    read(figures.data());
    return true;
}
#else
void kel_synccount_figures(long* values);
#endif
