// A store made by an earlier version of the register is brought up to date at start-up: first a
// copy of it as it stands, then every later version's step in one transaction; a store that
// cannot be brought up to date, or that comes from a later version, is left as it was.

#include "register/registerwindow.h"
#include "startup/modmain.h"
#include "store/connection.h"
#include "store/schema.h"
#include "store/upgrade.h"
#include "support/messagerecorder.h"
#include "support/storefiles.h"
#include "support/windows.h"
#include "values/clock.h"
#include "values/programfolder.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using StoreUpgrade::Step;

namespace {

const QDateTime upgradeTime(QDate(2026, 12, 22), QTime(11, 30, 0));

// Version 1 keeps a table of notes; version 2 an index on them.
const Step notes{1, {u"CREATE TABLE tblnote (note)"_s}};
const Step notesIndex{2, {u"CREATE INDEX tblnote_by_note ON tblnote (note)"_s}};

// A store as the first versions of the register made it: the three tables and their indexes,
// version 0.
const QStringList firstStore = {
    u"CREATE TABLE tblitem (itemcode, itemname, price)"_s,
    u"CREATE UNIQUE INDEX tblitem_by_itemcode ON tblitem (itemcode)"_s,
    u"CREATE TABLE tbltrans (transid, paid, \"Change\", totalamount)"_s,
    u"CREATE INDEX tbltrans_by_transid ON tbltrans (transid)"_s,
    u"CREATE TABLE tbltrans2 (transid, itemcode, itemname, qty, price, total)"_s,
    u"CREATE INDEX tbltrans2_by_transid_itemcode ON tbltrans2 (transid, itemcode)"_s,
    u"CREATE INDEX tbltrans2_by_transid_itemname ON tbltrans2 (transid, itemname)"_s,
};

// One query's first value on a connection of its own, so the register's connection is not used.
QVariant valueIn(const QString& path, const QString& sql)
{
    QVariant value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"upgrade-test-reader"_s);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(sql) && query.next())
                value = query.value(0);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(u"upgrade-test-reader"_s);
    return value;
}

int versionIn(const QString& path)
{
    return valueIn(path, u"PRAGMA user_version"_s).toInt();
}

bool hasTable(const QString& path, const QString& table)
{
    return valueIn(path, u"SELECT count(*) FROM sqlite_master WHERE name = '%1'"_s.arg(table))
               .toInt() == 1;
}

int paidSales(const QString& path)
{
    return valueIn(path, u"SELECT count(*) FROM tbltrans WHERE paid IS NOT NULL"_s).toInt();
}

} // namespace

class TestUpgrade : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void earlierStoreIsBroughtUpToDate_data();
    void earlierStoreIsBroughtUpToDate();
    void failedStepLeavesTheStore();
    void laterStoreIsRefused();
    void copyThatCannotBeWrittenStopsTheUpgrade();
    void copyLeftByACrashInTheSameSecondIsKept();
    void currentStoreIsLeftAlone();
    void firstStoreGetsTheNumberingIndexes();
    void storeReachedThroughALinkIsCopiedBesideItself();

private:
    // Makes kel.mdb in the program folder at a version of the given steps, with two paid sales;
    // without steps, as the first versions made it.
    void makeStore(const QList<Step>& steps);
    QString storePath() const { return m_folder->filePath(u"kel.mdb"_s); }
    QStringList copies() const;

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<RegisterWindow> m_window;
};

void TestUpgrade::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    ProgramFolder::setPathForTesting(m_folder->path());
    Clock::setSourceForTesting([] { return upgradeTime; });
}

void TestUpgrade::cleanup()
{
    m_window.reset();
    StoreConnection::release();
    StoreUpgrade::setStepsForTesting({});
    Clock::setSourceForTesting({});
    ProgramFolder::setPathForTesting(QString());
    m_folder.reset();
}

void TestUpgrade::makeStore(const QList<Step>& steps)
{
    // An empty list would bring back the register's own steps; a step of version 0 that adds
    // nothing makes the three tables alone.
    StoreUpgrade::setStepsForTesting(steps.isEmpty() ? QList<Step>{{0, {}}} : steps);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"upgrade-test-maker"_s);
        db.setDatabaseName(storePath());
        QVERIFY(db.open());
        QSqlQuery(db).exec(u"PRAGMA journal_mode = WAL"_s);
        if (steps.isEmpty()) {
            // schema::create would make it a store of the register's own version.
            for (const QString& statement : firstStore)
                QVERIFY(QSqlQuery(db).exec(statement));
        } else {
            QVERIFY(!schema::create(db).isValid());
        }
        QSqlQuery query(db);
        QVERIFY(query.exec(u"INSERT INTO tbltrans VALUES ('1', '20.00', '7.5', '12.50'),"
                           " ('2', '5.00', '0', '5.00')"_s));
        db.close();
    }
    QSqlDatabase::removeDatabase(u"upgrade-test-maker"_s);
}

QStringList TestUpgrade::copies() const
{
    return QDir(m_folder->path()).entryList({u"kel.mdb.before-upgrade-*"_s}, QDir::Files);
}

void TestUpgrade::earlierStoreIsBroughtUpToDate_data()
{
    QTest::addColumn<QList<Step>>("made");
    QTest::addColumn<QString>("copy");
    // A store another program made with the three tables alone is version 0 (an empty list
    // would mean the register's own steps, so version 0 is a step that adds nothing).
    QTest::newRow("from the three tables alone")
        << QList<Step>{{0, {}}} << u"kel.mdb.before-upgrade-0-20261222-113000"_s;
    QTest::newRow("from the version before")
        << QList<Step>{notes} << u"kel.mdb.before-upgrade-1-20261222-113000"_s;
}

void TestUpgrade::earlierStoreIsBroughtUpToDate()
{
    QFETCH(QList<Step>, made);
    QFETCH(QString, copy);
    makeStore(made);
    const int madeVersion = versionIn(storePath());

    StoreUpgrade::setStepsForTesting({notes, notesIndex});
    MessageRecorder messages;
    m_window = modmain::Main();
    QVERIFY(m_window);
    QVERIFY(messages.messages().isEmpty());

    QCOMPARE(versionIn(storePath()), 2);
    QVERIFY(hasTable(storePath(), u"tblnote_by_note"_s));
    QCOMPARE(paidSales(storePath()), 2);
    // The copy is the store as it stood, sales and version alike.
    QCOMPARE(copies(), QStringList{copy});
    const QString kept = m_folder->filePath(copy);
    QCOMPARE(versionIn(kept), madeVersion);
    QVERIFY(!hasTable(kept, u"tblnote_by_note"_s));
    QCOMPARE(paidSales(kept), 2);
}

void TestUpgrade::failedStepLeavesTheStore()
{
    makeStore({notes});
    // The second version's first statement would succeed alone; the transaction takes it back.
    StoreUpgrade::setStepsForTesting(
        {notes, {2, {u"CREATE TABLE tblhalf (x)"_s, u"CREATE INDEX broken ON nosuchtable (x)"_s}}});
    MessageRecorder messages;
    m_window = modmain::Main();
    QVERIFY(!m_window);
    QVERIFY(messages.only().startsWith(u"The store kel.mdb could not be brought up to date, so the "
                                       "register did not start. The store is unchanged."_s));
    QVERIFY(messages.only().contains(u"nosuchtable"_s));
    QCOMPARE(versionIn(storePath()), 1);
    QVERIFY(!hasTable(storePath(), u"tblhalf"_s));
    QCOMPARE(paidSales(storePath()), 2);

    // Once the register knows a sound step, the same store starts, with a copy of its own.
    StoreConnection::release();
    Clock::setSourceForTesting([] { return upgradeTime.addSecs(60); });
    StoreUpgrade::setStepsForTesting({notes, notesIndex});
    m_window = modmain::Main();
    QVERIFY(m_window);
    QCOMPARE(versionIn(storePath()), 2);
    QCOMPARE(copies(), (QStringList{u"kel.mdb.before-upgrade-1-20261222-113000"_s,
                                    u"kel.mdb.before-upgrade-1-20261222-113100"_s}));
}

void TestUpgrade::laterStoreIsRefused()
{
    makeStore({notes, notesIndex});
    StoreUpgrade::setStepsForTesting({notes});
    MessageRecorder messages;
    m_window = modmain::Main();
    QVERIFY(!m_window);
    QVERIFY(messages.only().contains(u"later version of the register"_s));
    QCOMPARE(versionIn(storePath()), 2);
    QVERIFY(hasTable(storePath(), u"tblnote_by_note"_s));
    QVERIFY(copies().isEmpty());
}

void TestUpgrade::copyThatCannotBeWrittenStopsTheUpgrade()
{
    makeStore({notes});
    // A link to nowhere lies under the copy's name: the copy never replaces a file, nor writes
    // where a link leads.
    QVERIFY(QFile::link(m_folder->filePath(u"nowhere/kel.mdb"_s),
                        m_folder->filePath(u"kel.mdb.before-upgrade-1-20261222-113000"_s)));
    StoreUpgrade::setStepsForTesting({notes, notesIndex});
    MessageRecorder messages;
    m_window = modmain::Main();
    QVERIFY(!m_window);
    QVERIFY(messages.only().contains(u"could not be copied"_s));
    QCOMPARE(versionIn(storePath()), 1);
    QVERIFY(!hasTable(storePath(), u"tblnote_by_note"_s));
}

// A crash between the copy and the upgrade leaves the copy; the register started again within the
// same second keeps it and makes one of its own under the next free name.
void TestUpgrade::copyLeftByACrashInTheSameSecondIsKept()
{
    makeStore({notes});
    const QString left = m_folder->filePath(u"kel.mdb.before-upgrade-1-20261222-113000"_s);
    QVERIFY(QFile::copy(storePath(), left));
    StoreUpgrade::setStepsForTesting({notes, notesIndex});
    MessageRecorder messages;
    m_window = modmain::Main();
    QVERIFY2(m_window, qPrintable(messages.texts().join(u" | "_s)));
    QCOMPARE(versionIn(storePath()), 2);
    QCOMPARE(copies(), (QStringList{u"kel.mdb.before-upgrade-1-20261222-113000"_s,
                                    u"kel.mdb.before-upgrade-1-20261222-113000-2"_s}));
    QCOMPARE(versionIn(left), 1);
    QCOMPARE(versionIn(m_folder->filePath(u"kel.mdb.before-upgrade-1-20261222-113000-2"_s)), 1);
}

void TestUpgrade::currentStoreIsLeftAlone()
{
    makeStore({notes, notesIndex});
    MessageRecorder messages;
    m_window = modmain::Main();
    QVERIFY(m_window);
    QVERIFY(messages.messages().isEmpty());
    QVERIFY(copies().isEmpty());
}

void TestUpgrade::firstStoreGetsTheNumberingIndexes()
{
    makeStore({});
    StoreUpgrade::setStepsForTesting({});
    MessageRecorder messages;
    m_window = modmain::Main();
    QVERIFY(m_window);
    QVERIFY(messages.messages().isEmpty());
    QCOMPARE(versionIn(storePath()), StoreUpgrade::currentVersion());
    QVERIFY(StoreUpgrade::currentVersion() >= 1);
    for (const char* index : {"tbltrans_by_transid_number", "tbltrans2_by_transid_number"})
        QVERIFY2(hasTable(storePath(), QString::fromLatin1(index)), index);
    QCOMPARE(paidSales(storePath()), 2);
    QCOMPARE(copies(), QStringList{u"kel.mdb.before-upgrade-0-20261222-113000"_s});
    // The register sells on the upgraded store: a new sale counts on from the last one.
    QTest::mouseClick(control<QPushButton>(m_window.get(), u"cmdnew"_s), Qt::LeftButton);
    QCOMPARE(control<QLineEdit>(m_window.get(), u"txttransid"_s)->text(), u"3"_s);
}

// The installed register reaches its store through a link in the program folder, where the
// cashiers may not write: the copy goes beside the store file the link leads to.
void TestUpgrade::storeReachedThroughALinkIsCopiedBesideItself()
{
    makeStore({notes});
    QVERIFY(QDir(m_folder->path()).mkdir(u"data"_s));
    const QString store = m_folder->filePath(u"data/kel.mdb"_s);
    QVERIFY(QFile::rename(storePath(), store));
    QVERIFY(QFile::link(store, storePath()));

    StoreUpgrade::setStepsForTesting({notes, notesIndex});
    MessageRecorder messages;
    m_window = modmain::Main();
    QVERIFY(m_window);
    QVERIFY(messages.messages().isEmpty());
    QCOMPARE(versionIn(store), 2);
    QVERIFY(copies().isEmpty());
    const QStringList beside =
        QDir(m_folder->filePath(u"data"_s)).entryList({u"kel.mdb.before-upgrade-*"_s}, QDir::Files);
    QCOMPARE(beside, QStringList{u"kel.mdb.before-upgrade-1-20261222-113000"_s});
    QCOMPARE(versionIn(m_folder->filePath(u"data/"_s + beside.first())), 1);
}

QTEST_MAIN(TestUpgrade)
#include "test_upgrade.moc"
