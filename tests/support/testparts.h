#pragma once

#include <QTest>

// A long suite runs as several CTest entries side by side, each with KEL_TEST_PART=i/n in its
// environment (1 <= i <= n). Every case falls to one of the n parts by its function's name and
// its row's, the same in every process, and a process runs the cases of its own part only, so
// that the n entries together run every case once. Without the variable a process runs them all.
#include <QString>

namespace TestParts {

// The part this process runs, "part 1 of 3", for a test that writes down what it counted; empty
// when it runs every case.
QString name();

// True when the current case falls to another part than this process's. A variable that does
// not read i/n stops the test at once: a mistyped part must not pass with its cases left out.
bool elsewhere();

} // namespace TestParts

// Skips the current case when another part of the run takes it. The first statement of init(),
// so that nothing is made for a case this process leaves to another.
#define KEL_IN_THIS_PART()                                                                         \
    do {                                                                                           \
        if (TestParts::elsewhere())                                                                \
            QSKIP("another part of this run takes this case (KEL_TEST_PART)");                     \
    } while (false)
