#include "support/testparts.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace TestParts {

namespace {

struct Part
{
    int index = 0; // 0: every case
    int count = 1;
};

Part partOfProcess()
{
    const QByteArray given = qgetenv("KEL_TEST_PART");
    if (given.isEmpty())
        return {};
    const QList<QByteArray> fields = given.split('/');
    bool indexRead = false;
    bool countRead = false;
    const int index = fields.size() == 2 ? fields.at(0).toInt(&indexRead) : 0;
    const int count = fields.size() == 2 ? fields.at(1).toInt(&countRead) : 0;
    if (!indexRead || !countRead || count < 1 || index < 1 || index > count)
        qFatal("KEL_TEST_PART reads \"%s\", not i/n with 1 <= i <= n", given.constData());
    return {index, count};
}

// FNV-1a: the same number for the same case in every process and every build.
quint32 hashOf(const QByteArray& bytes)
{
    quint32 hash = 2166136261u;
    for (const char byte : bytes) {
        hash ^= quint8(byte);
        hash *= 16777619u;
    }
    return hash;
}

const Part& thisPart()
{
    static const Part part = partOfProcess();
    return part;
}

} // namespace

QString name()
{
    const Part& part = thisPart();
    if (part.index == 0)
        return {};
    return QStringLiteral("part %1 of %2").arg(part.index).arg(part.count);
}

bool elsewhere()
{
    const Part& part = thisPart();
    if (part.index == 0)
        return false;
    const QByteArray testCase =
        QByteArray(QTest::currentTestFunction()) + ':' + QByteArray(QTest::currentDataTag());
    return int(hashOf(testCase) % quint32(part.count)) != part.index - 1;
}

} // namespace TestParts
