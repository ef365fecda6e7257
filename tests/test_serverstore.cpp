// The store on a PostgreSQL server: the sale layer's operations give the same results there as
// in a store file, through the same code; sale numbers stay unique and unbroken with four tills
// selling at once; a connection the server ends, or that breaks at a commit, costs at most one
// refused action and nothing else, and a saved action is never saved twice; and the register
// starts on a server only when it can use the store there, creating nothing.

#include "register/frmmain.h"
#include "register/registerwindow.h"
#include "sale/catalogue.h"
#include "sale/paidsale.h"
#include "sale/receiptrows.h"
#include "sale/sale.h"
#include "sale/takings.h"
#include "startup/modmain.h"
#include "store/connection.h"
#include "store/engine.h"
#include "store/sessions.h"
#include "store/storecheck.h"
#include "store/upgrade.h"
#include "store/zbackups.h"
#include "support/messagerecorder.h"
#include "support/pgserver.h"
#include "support/registerdriver.h"
#include "support/storefixture.h"
#include "support/testparts.h"
#include "support/windows.h"
#include "values/clock.h"
#include "values/conversions.h"
#include "values/programfolder.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <libpq-fe.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <tuple>

using namespace Qt::StringLiterals;
using conversions::Currency;
using sale::Refusal;

namespace {

QList<QVariantList> rowsOf(QSqlDatabase db, const QString& statement,
                           const QVariantList& values = {})
{
    QList<QVariantList> rows;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(statement)) {
        qWarning("cannot prepare %s: %s", qPrintable(statement),
                 qPrintable(query.lastError().text()));
        return rows;
    }
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        qWarning("cannot run %s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
        return rows;
    }
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < query.record().count(); ++i)
            row << query.value(i);
        rows << row;
    }
    return rows;
}

QVariant valueOf(QSqlDatabase db, const QString& statement, const QVariantList& values = {})
{
    const QList<QVariantList> rows = rowsOf(db, statement, values);
    return rows.isEmpty() ? QVariant() : rows.first().value(0);
}

// Every sale line in store order, one text a line: transid|itemcode|itemname|qty|price|total.
QStringList storedLines(QSqlDatabase db)
{
    QStringList lines;
    const QString order = StoreEngine::of(db).storeOrder();
    for (const QVariantList& row :
         rowsOf(db, u"SELECT transid, itemcode, itemname, qty, price, total FROM tbltrans2"
                    " ORDER BY "_s +
                        order)) {
        QStringList cells;
        for (const QVariant& value : row)
            cells << conversions::textOfValue(value).value_or(u"(null)"_s);
        lines << cells.join(u'|');
    }
    return lines;
}

// A store on the test server, made as kel-store init makes it.
class ServerStore
{
public:
    ServerStore()
    {
        if (m_database.isValid())
            m_created = StoreConnection::create(StoreLocation::server(m_database.url()));
    }

    bool isValid() const { return m_database.isValid() && !m_created.isValid(); }
    QString created() const { return m_created.text(); }
    QString url() const { return m_database.url(); }
    QString name() const { return m_database.name(); }

private:
    PgServer::Database m_database;
    QSqlError m_created;
};

// One store of either engine, opened on the register's connection as start-up opens it, or on a
// connection of its own as the store tool opens one.
class EitherStore
{
public:
    explicit EitherStore(const QString& engine, bool ownConnection = false)
    {
        if (engine == u"sqlite") {
            m_file = std::make_unique<StoreFixture>();
            m_open = m_file->isValid() && m_file->open();
            if (m_open)
                m_db = m_file->db();
            return;
        }
        m_server = std::make_unique<ServerStore>();
        if (!m_server->isValid()) {
            qWarning("no store on the test server: %s", qPrintable(m_server->created()));
            return;
        }
        const StoreLocation location = StoreLocation::server(m_server->url());
        if (ownConnection)
            m_ownName = u"kel-test-own-connection"_s;
        m_db = ownConnection ? StoreConnection::add(location, m_ownName)
                             : StoreConnection::get(location);
        const QSqlError error = StoreConnection::open(m_db, location);
        if (error.isValid())
            qWarning("the store on the test server does not open: %s", qPrintable(error.text()));
        m_open = !error.isValid();
    }
    ~EitherStore()
    {
        if (m_ownName.isEmpty())
            return;
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_ownName);
    }
    EitherStore(const EitherStore&) = delete;
    EitherStore& operator=(const EitherStore&) = delete;

    bool isOpen() const { return m_open; }
    QSqlDatabase db() const { return m_db; }
    const ServerStore* server() const { return m_server.get(); }

private:
    std::unique_ptr<StoreFixture> m_file;
    std::unique_ptr<ServerStore> m_server;
    QString m_ownName;
    QSqlDatabase m_db;
    bool m_open = false;
};

// A connection to a test database of the server's own, beside the register's, for what a test
// does to the register from outside: taking locks, ending the register's connection.
class Admin
{
public:
    explicit Admin(const QString& database)
        : m_name(u"kel-test-admin-%1"_s.arg(database)),
          m_ok(PgServer::connect(m_db, m_name, database))
    {
    }
    ~Admin()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    Admin(const Admin&) = delete;
    Admin& operator=(const Admin&) = delete;

    bool isOpen() const { return m_ok; }
    QSqlDatabase db() const { return m_db; }
    bool exec(const QString& statement, const QVariantList& values = {})
    {
        // The server prepares no transaction statement: those, without values, are run as
        // they stand.
        QSqlQuery query(m_db);
        if (!values.isEmpty() && !query.prepare(statement))
            return false;
        for (const QVariant& value : values)
            query.addBindValue(value);
        if (!(values.isEmpty() ? query.exec(statement) : query.exec())) {
            qWarning("the admin's %s failed: %s", qPrintable(statement),
                     qPrintable(query.lastError().text()));
            return false;
        }
        return true;
    }
    // What the backend with the given process id waits for, empty when it runs or is gone.
    QString waitOf(qint64 pid)
    {
        return valueOf(m_db, u"SELECT wait_event_type FROM pg_stat_activity WHERE pid = ?"_s, {pid})
            .toString();
    }
    bool isConnected(qint64 pid)
    {
        return valueOf(m_db, u"SELECT count(*) FROM pg_stat_activity WHERE pid = ?"_s, {pid})
                   .toInt() > 0;
    }

private:
    QString m_name;
    QSqlDatabase m_db;
    bool m_ok = false;
};

// A relay between a till and the server that cuts the connection at the next commit: after
// the server took it and before its answer reaches the till (the answer lost), before the server
// sees it (the commit lost), or as soon as it is sent, while the server is still at it (the
// commit held). Until then, and for every later connection, it relays. It runs on a thread of
// its own, so the till's statements can wait for the server meanwhile.
class CuttingRelay : public QObject
{
public:
    enum class Cut { None, AnswerToCommit, Commit, HeldCommit };

    CuttingRelay() : m_listener(this) {}
    ~CuttingRelay() override
    {
        m_thread.quit();
        m_thread.wait();
    }
    CuttingRelay(const CuttingRelay&) = delete;
    CuttingRelay& operator=(const CuttingRelay&) = delete;

    bool start(quint16 serverPort)
    {
        m_serverPort = serverPort;
        connect(&m_listener, &QTcpServer::newConnection, this, &CuttingRelay::relay);
        moveToThread(&m_thread);
        m_thread.start();
        bool listening = false;
        QMetaObject::invokeMethod(
            this, [this, &listening] { listening = m_listener.listen(QHostAddress::LocalHost); },
            Qt::BlockingQueuedConnection);
        m_port = m_listener.serverPort();
        return listening;
    }
    quint16 port() const { return m_port; }
    // With holdOff, the relay refuses every connection from the cut on, as a server that cannot
    // be reached for a while, until open().
    void arm(Cut cut, bool holdOff = false)
    {
        m_holdOff = holdOff;
        m_cut = cut;
    }
    bool hasCut() const { return m_hasCut; }
    void open() { m_refusing = false; }

private:
    // The commit as the driver sends it, a statement of its own.
    static bool holdsCommit(const QByteArray& data)
    {
        return data.contains(QByteArray("COMMIT\0", 7));
    }

    void relay()
    {
        while (QTcpSocket* till = m_listener.nextPendingConnection()) {
            if (m_refusing) {
                till->abort();
                till->deleteLater();
                continue;
            }
            auto* server = new QTcpSocket(till);
            auto doomed = std::make_shared<bool>(false);
            const auto cutBoth = [this, till, server] {
                if (m_holdOff)
                    m_refusing = true;
                m_hasCut = true;
                server->abort();
                till->abort();
            };
            connect(till, &QTcpSocket::readyRead, server, [=, this] {
                const QByteArray data = till->readAll();
                if (m_cut == Cut::Commit && holdsCommit(data)) {
                    m_cut = Cut::None;
                    cutBoth();
                    return;
                }
                if (m_cut == Cut::HeldCommit && holdsCommit(data)) {
                    m_cut = Cut::None;
                    server->write(data);
                    server->flush();
                    m_hasCut = true;
                    till->abort();
                    return;
                }
                if (m_cut == Cut::AnswerToCommit && holdsCommit(data)) {
                    m_cut = Cut::None;
                    *doomed = true;
                }
                server->write(data);
            });
            connect(server, &QTcpSocket::readyRead, till, [=] {
                const QByteArray data = server->readAll();
                if (*doomed) {
                    cutBoth();
                    return;
                }
                till->write(data);
            });
            connect(till, &QTcpSocket::disconnected, server, &QTcpSocket::disconnectFromHost);
            connect(server, &QTcpSocket::disconnected, till, &QTcpSocket::disconnectFromHost);
            connect(till, &QTcpSocket::disconnected, till, &QObject::deleteLater);
            server->connectToHost(QHostAddress::LocalHost, m_serverPort);
        }
    }

    QThread m_thread;
    QTcpServer m_listener;
    quint16 m_serverPort = 0;
    quint16 m_port = 0;
    std::atomic<Cut> m_cut = Cut::None;
    std::atomic<bool> m_hasCut = false;
    std::atomic<bool> m_holdOff = false;
    std::atomic<bool> m_refusing = false;
};

// Whether the till's end of the connection has seen the server close it, reading what came
// as the register does before an action.
bool closedByServer(QSqlDatabase db)
{
    const QVariant handle = db.driver()->handle();
    PGconn* connection = *static_cast<PGconn* const*>(handle.constData());
    PQconsumeInput(connection);
    return PQstatus(connection) == CONNECTION_BAD;
}

qint64 backendOf(QSqlDatabase db)
{
    return valueOf(db, u"SELECT pg_backend_pid()"_s).toLongLong();
}

// The catalogue every sale here draws on.
bool addCatalogue(QSqlDatabase db)
{
    return sale::addItem(db, u"100"_s, u"Bread"_s, u"2.20"_s).ok() &&
           sale::addItem(db, u"200"_s, u"Milk"_s, u"1.15"_s).ok() &&
           sale::addItem(db, u"300"_s, u"Tea 40"_s, u"3.25"_s).ok();
}

// Posts qty of an item the way the register does: looked up first, then posted.
sale::Outcome<QString> postItem(QSqlDatabase db, const QString& transid, const QString& code,
                                const QString& qty, const QString& running)
{
    const auto item = sale::lookUp(db, code);
    if (!item)
        return item.refusal();
    return sale::post(db, {transid, code, code, item->name, qty, item->price, running});
}

} // namespace

Q_DECLARE_METATYPE(CuttingRelay::Cut)

class TestServerStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void saleOnEitherEngine_data();
    void saleOnEitherEngine();
    void dayAndCatalogueOnEitherEngine_data();
    void dayAndCatalogueOnEitherEngine();
    void numberOfAFailedOpenIsGivenBack_data();
    void numberOfAFailedOpenIsGivenBack();
    void fourTillsAtOnce();
    void writeLockHeldByAnotherTill();
    void connectionEndedDuringAnAction_data();
    void connectionEndedDuringAnAction();
    void connectionEndedBetweenActions();
    void serverRestartedDuringASale();
    void connectionLostAtACommit_data();
    void connectionLostAtACommit();
    void frozenServerCostsOneAction_data();
    void frozenServerCostsOneAction();
    void commitOutcomeNotKnownYet_data();
    void commitOutcomeNotKnownYet();
    void windowShowsTheSettledCommit_data();
    void windowShowsTheSettledCommit();
    void startUpRefuses_data();
    void startUpRefuses();
    void startUpOnTheServer();
    void salesFiledByTheServersClock_data();
    void salesFiledByTheServersClock();
    void startUpWithoutAUrlOpensTheFile();
    void receiptNamesTheTill();
    void tillReopensOnlyItsOwnSale();
    void storeToolMakesAServerStoreOnce();
    void zBackupOfAServerStore();
};

void TestServerStore::initTestCase()
{
    // Under scripts/test the fixture always gives a server; a run without one fails here rather
    // than passing with the server's tests left out.
    QVERIFY2(!PgServer::url().isEmpty(), "the pgserver fixture gave no server");
}

void TestServerStore::init()
{
    KEL_IN_THIS_PART();
}

void TestServerStore::cleanup()
{
    StoreConnection::release();
    ProgramFolder::setPathForTesting({});
    for (QWidget* window : QApplication::topLevelWidgets())
        window->close();
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty() ||
                std::none_of(QApplication::topLevelWidgets().cbegin(),
                             QApplication::topLevelWidgets().cend(),
                             [](QWidget* w) { return w->isVisible(); }));
}

void TestServerStore::saleOnEitherEngine_data()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("store file") << u"sqlite"_s;
    QTest::newRow("server") << u"postgres"_s;
}

// A whole sale through the sale layer: the merged line, the changed and the deleted line, the
// payment, the next number. Both engines hold and show the same.
void TestServerStore::saleOnEitherEngine()
{
    QFETCH(QString, engine);
    EitherStore store(engine);
    QVERIFY(store.isOpen());
    QSqlDatabase db = store.db();
    QVERIFY(addCatalogue(db));
    const auto duplicate = sale::addItem(db, u"100"_s, u"Rolls"_s, u"1"_s);
    QVERIFY(!duplicate.ok());
    QCOMPARE(duplicate.refusal().reason, Refusal::Reason::DuplicateCode);

    const auto opened = sale::openSale(db);
    QVERIFY2(opened.ok(), opened.ok() ? "" : qPrintable(opened.refusal().message));
    const QString transid = opened.value();
    QCOMPARE(transid, u"1"_s);

    QString running = u"0"_s;
    for (const auto& [code, qty, after] :
         {std::tuple{u"100"_s, u"2"_s, u"4.4"_s}, std::tuple{u"100"_s, u"1"_s, u"6.6"_s},
          std::tuple{u"200"_s, u"1"_s, u"7.75"_s}, std::tuple{u"300"_s, u"2"_s, u"14.25"_s}}) {
        const auto posted = postItem(db, transid, code, qty, running);
        QVERIFY2(posted.ok(), posted.ok() ? "" : qPrintable(posted.refusal().message));
        QCOMPARE(posted.value(), after);
        running = posted.value();
    }

    auto lines = sale::readSale(db, transid);
    QVERIFY(lines.ok());
    QCOMPARE(lines->lines.size(), 3);
    QCOMPARE(lines->lines[0].cells, (std::array{u"3"_s, u"Bread"_s, u"2.20"_s, u"6.6"_s}));
    QCOMPARE(lines->lines[1].cells, (std::array{u"1"_s, u"Milk"_s, u"1.15"_s, u"1.15"_s}));
    QCOMPARE(lines->lines[2].cells, (std::array{u"2"_s, u"Tea 40"_s, u"3.25"_s, u"6.5"_s}));
    QCOMPARE(lines->total, Currency::fromText(u"14.25"));

    // The milk line changed to 4, the tea line deleted, each found by the place it was read at.
    const sale::Pick milk{u"Milk"_s, lines->lines[1].line};
    const auto line = sale::readPickedLine(db, transid, milk);
    QVERIFY(line.ok());
    QCOMPARE(line->qty, u"1"_s);
    const auto changed = sale::changeLine(
        db, {transid, u"Milk"_s, line->place, u"4"_s, line->price, line->total, u"4.6"_s, running});
    QVERIFY(changed.ok());
    QCOMPARE(changed.value(), std::optional<QString>(u"17.7"_s));
    running = *changed.value();
    const auto deleted =
        sale::deleteLine(db, transid, sale::Pick{u"Tea 40"_s, lines->lines[2].line}, running);
    QVERIFY(deleted.ok());
    QVERIFY(deleted->pickedLineDeleted);
    running = deleted->runningTotal;
    QCOMPARE(running, u"11.2"_s);

    const auto tooLittle = sale::pay(db, {transid, u"10"_s, running});
    QVERIFY(!tooLittle.ok());
    QCOMPARE(tooLittle.refusal().reason, Refusal::Reason::InsufficientFunds);
    const auto paid = sale::pay(db, {transid, u"20"_s, running});
    QVERIFY(paid.ok());
    QCOMPARE(paid->change, u"8.80"_s);

    QCOMPARE(storedLines(db),
             (QStringList{u"1|100|Bread|3|2.20|6.6"_s, u"1|200|Milk|4|1.15|4.6"_s}));
    const QList<QVariantList> record = rowsOf(
        db, u"SELECT paid, \"Change\", totalamount FROM tbltrans WHERE transid = ?"_s, {transid});
    QCOMPARE(record.size(), 1);
    QCOMPARE(record[0][0].toString(), u"20"_s);
    QCOMPARE(record[0][1].toString(), u"8.80"_s);
    QCOMPARE(record[0][2].toString(), u"11.2"_s);
    QVERIFY(
        !valueOf(db, u"SELECT paidat FROM tbltranstime WHERE transid = ?"_s, {transid}).isNull());

    const auto next = sale::openSale(db);
    QVERIFY(next.ok());
    QCOMPARE(next.value(), u"2"_s);
}

void TestServerStore::dayAndCatalogueOnEitherEngine_data()
{
    saleOnEitherEngine_data();
}

// The catalogue's upkeep and the day's close through the same code on both engines: an item
// taken out of sale and put back, the takings of the day, its close with Z number 1, and a
// closed day's sale that no longer takes a line.
void TestServerStore::dayAndCatalogueOnEitherEngine()
{
    QFETCH(QString, engine);
    EitherStore store(engine);
    QVERIFY(store.isOpen());
    QSqlDatabase db = store.db();
    QVERIFY(addCatalogue(db));

    QVERIFY(sale::setItemSold(db, u"300"_s, false).ok());
    QVERIFY(sale::setItemSold(db, u"300"_s, false).ok());
    const auto notSold = sale::lookUp(db, u"300"_s);
    QVERIFY(!notSold.ok());
    QCOMPARE(notSold.refusal().reason, Refusal::Reason::NoLongerSold);
    const auto catalogue = sale::readCatalogue(db);
    QVERIFY(catalogue.ok());
    QCOMPARE(catalogue->size(), 3);
    QCOMPARE(catalogue->at(2).itemcode, u"300"_s);
    QVERIFY(catalogue->at(0).sold);
    QVERIFY(!catalogue->at(2).sold);
    QVERIFY(sale::setItemSold(db, u"300"_s, true).ok());
    QVERIFY(sale::lookUp(db, u"300"_s).ok());
    QVERIFY(sale::changeItem(db, u"200"_s, u"Milk 1 l"_s, u"1.25"_s).ok());
    const auto milk = sale::lookUp(db, u"200"_s);
    QVERIFY(milk.ok());
    QCOMPARE(milk->price, u"1.25"_s);

    const auto opened = sale::openSale(db);
    QVERIFY(opened.ok());
    const auto posted = postItem(db, opened.value(), u"200"_s, u"2"_s, u"0"_s);
    QVERIFY(posted.ok());
    QVERIFY(sale::pay(db, {opened.value(), u"5"_s, posted.value()}).ok());
    const auto notDeleted = sale::deleteItem(db, u"200"_s);
    QVERIFY(!notDeleted.ok());
    QCOMPARE(notDeleted.refusal().reason, Refusal::Reason::ItemWasSold);
    QVERIFY(sale::deleteItem(db, u"100"_s).ok());

    const auto soFar = sale::takingsOfSession(db);
    QVERIFY2(soFar.ok(), soFar.ok() ? "" : qPrintable(soFar.refusal().message));
    QCOMPARE(soFar->paidSales, 1);
    QCOMPARE(soFar->takings, *Currency::fromText(u"2.5"));
    const auto closed = sale::closeDay(db, u"2.50"_s);
    QVERIFY2(closed.ok(), closed.ok() ? "" : qPrintable(closed.refusal().message));
    QCOMPARE(closed->znumber, std::optional<qint64>(1));
    QCOMPARE(closed->difference, std::optional<Currency>(Currency()));

    const auto late = postItem(db, opened.value(), u"300"_s, u"1"_s, posted.value());
    QVERIFY(!late.ok());
    QCOMPARE(late.refusal().reason, Refusal::Reason::StoreFailed);
    // Nor is its payment or its line changed.
    const auto repaid = sale::pay(db, {opened.value(), u"10"_s, posted.value()});
    QVERIFY(!repaid.ok());
    QVERIFY2(repaid.refusal().message.contains(u"closed day"_s),
             qPrintable(repaid.refusal().message));
    const qint64 place = valueOf(db,
                                 u"SELECT %1 FROM tbltrans2 WHERE transid = ?"_s.arg(
                                     StoreEngine::of(db).storeOrder()),
                                 {opened.value()})
                             .toLongLong();
    const auto changed = sale::changeLine(db, {opened.value(), u"Milk 1 l"_s, place, u"3"_s,
                                               u"1.25"_s, u"2.5"_s, u"3.75"_s, u"2.5"_s});
    QVERIFY(!changed.ok());
    QVERIFY2(changed.refusal().message.contains(u"closed day"_s),
             qPrintable(changed.refusal().message));
    QCOMPARE(
        valueOf(db, u"SELECT paid FROM tbltrans WHERE transid = ?"_s, {opened.value()}).toString(),
        u"5"_s);
    QCOMPARE(storedLines(db), QStringList{u"1|200|Milk 1 l|2|1.25|2.5"_s});
    const auto next = sale::openSale(db);
    QVERIFY(next.ok());
    QCOMPARE(next.value(), u"2"_s);
    QVERIFY(postItem(db, next.value(), u"300"_s, u"1"_s, u"0"_s).ok());
}

void TestServerStore::numberOfAFailedOpenIsGivenBack_data()
{
    saleOnEitherEngine_data();
}

// A sale whose opening fails after its number was taken (here its times row is there already,
// written by another program) leaves no record, and the next sale gets that same number: none is
// skipped.
void TestServerStore::numberOfAFailedOpenIsGivenBack()
{
    QFETCH(QString, engine);
    EitherStore store(engine);
    QVERIFY(store.isOpen());
    QSqlDatabase db = store.db();
    QVERIFY(sale::openSale(db).ok());
    QSqlQuery blocker(db);
    QVERIFY(blocker.prepare(u"INSERT INTO tbltranstime (transid, session) VALUES (?, ?)"_s));
    blocker.addBindValue(u"2"_s);
    blocker.addBindValue(99);
    QVERIFY2(blocker.exec(), qPrintable(blocker.lastError().text()));

    const auto refused = sale::openSale(db);
    QVERIFY(!refused.ok());
    QCOMPARE(refused.refusal().reason, Refusal::Reason::StoreFailed);
    QCOMPARE(valueOf(db, u"SELECT count(*) FROM tbltrans"_s).toInt(), 1);

    QSqlQuery unblock(db);
    QVERIFY(unblock.exec(u"DELETE FROM tbltranstime WHERE session = 99"_s));
    const auto opened = sale::openSale(db);
    QVERIFY2(opened.ok(), opened.ok() ? "" : qPrintable(opened.refusal().message));
    QCOMPARE(opened.value(), u"2"_s);
}

// Four tills, each a connection of its own on a thread of its own, ring up 500 sales each at
// the same time: every number from 1 to 2000 is given once, every sale holds exactly the lines
// its till posted to it, and every paid total is the sum of its lines.
void TestServerStore::fourTillsAtOnce()
{
    ServerStore server;
    QVERIFY2(server.isValid(), qPrintable(server.created()));
    {
        Admin admin(server.name());
        QVERIFY(admin.isOpen());
        QVERIFY(addCatalogue(admin.db()));
    }

    constexpr int tills = 4;
    constexpr int salesEach = 500;
    struct Sold
    {
        QStringList lines; // itemcode|qty in the order posted
        QString total;
    };
    struct Till
    {
        std::map<qint64, Sold> sales;
        QStringList failures;
    };
    std::vector<Till> results(tills);
    std::vector<std::thread> threads;
    const QString url = server.url();
    for (int t = 0; t < tills; ++t) {
        threads.emplace_back([&results, t, url] {
            Till& till = results[std::size_t(t)];
            const QString name = u"kel-test-till-%1"_s.arg(t);
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
                if (const QSqlError error = StoreConnection::open(db, StoreLocation::server(url));
                    error.isValid())
                    till.failures << error.text();
                const QStringList codes{u"100"_s, u"200"_s, u"300"_s};
                for (int i = 0; i < salesEach && till.failures.isEmpty(); ++i) {
                    const auto opened = sale::openSale(db);
                    if (!opened) {
                        till.failures << opened.refusal().message;
                        break;
                    }
                    Sold sold;
                    QString running = u"0"_s;
                    // One to three lines, each of another item, so no posting merges.
                    for (int line = 0; line <= (i + t) % 3; ++line) {
                        const QString qty = QString::number(1 + (i + line) % 4);
                        const auto posted =
                            postItem(db, opened.value(), codes[(t + line) % 3], qty, running);
                        if (!posted) {
                            till.failures << posted.refusal().message;
                            break;
                        }
                        running = posted.value();
                        sold.lines << codes[(t + line) % 3] + u'|' + qty;
                    }
                    const auto paid = sale::pay(db, {opened.value(), running, running});
                    if (!paid)
                        till.failures << paid.refusal().message;
                    sold.total = running;
                    till.sales[opened.value().toLongLong()] = sold;
                }
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    std::map<qint64, Sold> all;
    for (const Till& till : results) {
        QVERIFY2(till.failures.isEmpty(), qPrintable(till.failures.join(u"\n")));
        QCOMPARE(int(till.sales.size()), salesEach);
        for (const auto& [number, sold] : till.sales)
            QVERIFY2(all.emplace(number, sold).second, "a number was given to two sales");
    }
    // 2000 numbers, none twice, so none skipped when they run from 1 to 2000.
    QCOMPARE(int(all.size()), tills * salesEach);
    QCOMPARE(all.begin()->first, 1);
    QCOMPARE(all.rbegin()->first, tills * salesEach);

    Admin check(server.name());
    QVERIFY(check.isOpen());
    QCOMPARE(valueOf(check.db(), u"SELECT count(DISTINCT transid) FROM tbltrans"_s).toInt(),
             tills * salesEach);
    QCOMPARE(valueOf(check.db(), u"SELECT count(*) FROM tbltrans"_s).toInt(), tills * salesEach);
    std::map<qint64, QStringList> storedLinesOf;
    std::map<qint64, Currency> sums;
    for (const QVariantList& row :
         rowsOf(check.db(),
                u"SELECT transid, itemcode, qty, total FROM tbltrans2 ORDER BY kelorder"_s)) {
        const qint64 number = row[0].toLongLong();
        storedLinesOf[number] << row[1].toString() + u'|' + row[2].toString();
        const auto total = Currency::fromText(row[3].toString());
        QVERIFY(total);
        const auto sum = sums[number].plus(*total);
        QVERIFY(sum);
        sums[number] = *sum;
    }
    for (const QVariantList& row :
         rowsOf(check.db(), u"SELECT transid, paid, totalamount FROM tbltrans"_s)) {
        const qint64 number = row[0].toLongLong();
        const auto sold = all.find(number);
        QVERIFY2(sold != all.end(), qPrintable(row[0].toString()));
        QCOMPARE(storedLinesOf[number], sold->second.lines);
        QCOMPARE(row[2].toString(), sold->second.total);
        QCOMPARE(Currency::fromText(row[2].toString()), std::optional<Currency>(sums[number]));
        QCOMPARE(row[1].toString(), row[2].toString());
    }
    QCOMPARE(valueOf(check.db(), u"SELECT nexttransid FROM tblcounter"_s).toLongLong(),
             tills * salesEach + 1);
}

// Another till's write transaction holds the store's write lock: a sale opened meanwhile waits
// for it, and past the lock timeout is refused as locked, with nothing written and its number
// still free.
void TestServerStore::writeLockHeldByAnotherTill()
{
    StoreConnection::setBusyTimeoutForTesting(300);
    EitherStore store(u"postgres"_s);
    StoreConnection::setBusyTimeoutForTesting(0);
    QVERIFY(store.isOpen());
    QSqlDatabase db = store.db();
    Admin other(store.server()->name());
    QVERIFY(other.isOpen());
    const StoreEngine& engine = StoreEngine::of(other.db());
    QVERIFY(!engine.beginWriting(other.db()).isValid());

    const auto refused = sale::openSale(db);
    QVERIFY(!refused.ok());
    QCOMPARE(refused.refusal().reason, Refusal::Reason::StoreFailed);
    QVERIFY2(StoreEngine::of(db).isLocked(refused.refusal().error),
             qPrintable(refused.refusal().error.text()));
    engine.rollback(other.db());

    QCOMPARE(valueOf(other.db(), u"SELECT count(*) FROM tbltrans"_s).toInt(), 0);
    const auto opened = sale::openSale(db);
    QVERIFY(opened.ok());
    QCOMPARE(opened.value(), u"1"_s);
}

void TestServerStore::connectionEndedDuringAnAction_data()
{
    QTest::addColumn<QString>("action");
    // What another connection holds so that the action waits on the server, mid-way, until its
    // own connection is ended under it.
    QTest::addColumn<QString>("hold");
    // What the message says of the store: a write was not done, a read could not be made.
    QTest::addColumn<QString>("says");
    // The store on a connection of its own, as the store tool reads the takings, while the
    // register's connection is on no server: the engine of the connection at hand reads the
    // error.
    QTest::addColumn<bool>("ownConnection");
    const QString notDone = u"this was not done; nothing of it is in the store"_s;
    const QString notRead = u"so the store could not be read"_s;
    QTest::newRow("opening a sale")
        << u"open"_s << u"LOCK TABLE tbltrans IN EXCLUSIVE MODE"_s << notDone << false;
    QTest::newRow("posting a line")
        << u"post"_s << u"LOCK TABLE tbltrans2 IN EXCLUSIVE MODE"_s << notDone << false;
    QTest::newRow("paying") << u"pay"_s << u"LOCK TABLE tbltranstime IN EXCLUSIVE MODE"_s << notDone
                            << false;
    // A read waits only for a lock that keeps readers out too.
    QTest::newRow("reading the sale")
        << u"read"_s << u"LOCK TABLE tbltrans2 IN ACCESS EXCLUSIVE MODE"_s << notRead << false;
    QTest::newRow("reading the takings")
        << u"takings"_s << u"LOCK TABLE tblsession IN ACCESS EXCLUSIVE MODE"_s << notRead << false;
    QTest::newRow("posting a line, own connection")
        << u"post"_s << u"LOCK TABLE tbltrans2 IN EXCLUSIVE MODE"_s << notDone << true;
    QTest::newRow("reading the takings, own connection")
        << u"takings"_s << u"LOCK TABLE tblsession IN ACCESS EXCLUSIVE MODE"_s << notRead << true;
}

// The server ends the till's connection while an action waits there: that action is refused
// with one message that says the connection was lost, nothing of it is in the store, and the
// till's next action connects again by itself and carries the open sale on.
void TestServerStore::connectionEndedDuringAnAction()
{
    QFETCH(QString, action);
    QFETCH(QString, hold);
    QFETCH(QString, says);
    QFETCH(bool, ownConnection);
    EitherStore store(u"postgres"_s, ownConnection);
    QVERIFY(store.isOpen());
    QSqlDatabase db = store.db();
    QVERIFY(addCatalogue(db));
    const auto opened = sale::openSale(db);
    QVERIFY(opened.ok());
    const QString transid = opened.value();
    const auto posted = postItem(db, transid, u"100"_s, u"2"_s, u"0"_s);
    QVERIFY(posted.ok());
    const QStringList linesBefore = storedLines(db);
    const qint64 pid = backendOf(db);
    QVERIFY(pid > 0);

    Admin admin(store.server()->name());
    QVERIFY(admin.isOpen());
    QVERIFY(admin.exec(u"BEGIN"_s));
    QVERIFY(admin.exec(hold));

    std::atomic<bool> done = false;
    std::optional<Refusal> refusal;
    std::thread till([&] {
        // The connection is used by one thread at a time: the test waits meanwhile.
        if (action == u"open") {
            const auto outcome = sale::openSale(db);
            if (!outcome)
                refusal = outcome.refusal();
        } else if (action == u"post") {
            const auto outcome = postItem(db, transid, u"200"_s, u"1"_s, posted.value());
            if (!outcome)
                refusal = outcome.refusal();
        } else if (action == u"read") {
            const auto outcome = sale::readSale(db, transid);
            if (!outcome)
                refusal = outcome.refusal();
        } else if (action == u"takings") {
            const auto outcome = sale::takingsOfSession(db);
            if (!outcome)
                refusal = outcome.refusal();
        } else {
            const auto outcome = sale::pay(db, {transid, u"5"_s, posted.value()});
            if (!outcome)
                refusal = outcome.refusal();
        }
        done = true;
    });
    QTRY_COMPARE(admin.waitOf(pid), u"Lock"_s);
    QVERIFY(admin.exec(u"SELECT pg_terminate_backend(?)"_s, {pid}));
    QTRY_VERIFY(done.load());
    till.join();
    QVERIFY(admin.exec(u"ROLLBACK"_s));

    QVERIFY2(refusal.has_value(), "the action in flight was not refused");
    QCOMPARE(refusal->reason, Refusal::Reason::StoreFailed);
    QVERIFY2(refusal->message.contains(u"connection to the store's server was lost"_s),
             qPrintable(refusal->message));
    QVERIFY2(refusal->message.contains(says), qPrintable(refusal->message));
    // A read had nothing to write: it is never told as a write that was discarded.
    if (action == u"read" || action == u"takings")
        QVERIFY2(!refusal->message.contains(u"nothing of it"_s), qPrintable(refusal->message));

    // Nothing of the refused action, and the sale as it stood.
    QSqlDatabase server = admin.db();
    QCOMPARE(storedLines(server), linesBefore);
    QCOMPARE(valueOf(server, u"SELECT count(*) FROM tbltrans"_s).toInt(), 1);
    QVERIFY(valueOf(server, u"SELECT paid FROM tbltrans WHERE transid = ?"_s, {transid}).isNull());
    QVERIFY(valueOf(server, u"SELECT paidat FROM tbltranstime WHERE transid = ?"_s, {transid})
                .isNull());
    QCOMPARE(valueOf(server, u"SELECT nexttransid FROM tblcounter"_s).toInt(), 2);

    // The till carries on: the refused action done again is saved once.
    if (action == u"open") {
        const auto again = sale::openSale(db);
        QVERIFY(again.ok());
        QCOMPARE(again.value(), u"2"_s);
    }
    const auto more = postItem(db, transid, u"200"_s, u"1"_s, posted.value());
    QVERIFY2(more.ok(), more.ok() ? "" : qPrintable(more.refusal().message));
    QCOMPARE(more.value(), u"5.55"_s);
    const auto paid = sale::pay(db, {transid, u"6"_s, more.value()});
    QVERIFY(paid.ok());
    QCOMPARE(storedLines(server), linesBefore + QStringList{u"1|200|Milk|1|1.15|1.15"_s});
    QCOMPARE(valueOf(server, u"SELECT totalamount FROM tbltrans WHERE transid = ?"_s, {transid})
                 .toString(),
             u"5.55"_s);
    QVERIFY(backendOf(db) != pid);
}

// A connection the server ended while the till stood idle is opened again before the next
// action, which then goes through without a message.
void TestServerStore::connectionEndedBetweenActions()
{
    EitherStore store(u"postgres"_s);
    QVERIFY(store.isOpen());
    QSqlDatabase db = store.db();
    QVERIFY(addCatalogue(db));
    const auto opened = sale::openSale(db);
    QVERIFY(opened.ok());
    const qint64 pid = backendOf(db);
    Admin admin(store.server()->name());
    QVERIFY(admin.isOpen());
    QVERIFY(admin.exec(u"SELECT pg_terminate_backend(?)"_s, {pid}));
    // The server's process leaves its list a moment before its end of the connection closes.
    QTRY_VERIFY(!admin.isConnected(pid));
    QTRY_VERIFY(closedByServer(db));

    const auto posted = postItem(db, opened.value(), u"300"_s, u"1"_s, u"0"_s);
    QVERIFY2(posted.ok(), posted.ok() ? "" : qPrintable(posted.refusal().message));
    QCOMPARE(storedLines(db), QStringList{u"1|300|Tea 40|1|3.25|3.25"_s});
    QVERIFY(backendOf(db) != pid);
}

namespace {

// A server of this test's own, which it may stop and start: the one the fixture gives serves
// other tests meanwhile. Made and removed by scripts/pgcluster, stopped and started by pg_ctl as
// the user the cluster belongs to.
class OwnServer
{
public:
    OwnServer() : m_script(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../scripts/pgcluster"))
    {
        m_ok = m_state.isValid() && run(m_script, {u"start"_s, m_state.path()});
    }
    ~OwnServer() { run(m_script, {u"stop"_s, m_state.path()}); }
    OwnServer(const OwnServer&) = delete;
    OwnServer& operator=(const OwnServer&) = delete;

    bool isValid() const { return m_ok; }
    QString url(const QString& database) const
    {
        QUrl url(read(u"url"_s));
        url.setPath(u"/"_s + database);
        return url.toString();
    }
    bool stop() { return pgCtl({u"stop"_s, u"-m"_s, u"fast"_s, u"-w"_s}); }
    // pg_ctl starts it again with the options it was first started with.
    bool start() { return pgCtl({u"restart"_s, u"-w"_s}); }

private:
    QString read(const QString& name) const
    {
        QFile file(m_state.filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed()
                                              : QString();
    }
    bool pgCtl(const QStringList& arguments)
    {
        const QString pgCtl = read(u"bin"_s) + u"/pg_ctl"_s;
        const QStringList all = QStringList{u"-D"_s, read(u"data"_s) + u"/cluster"_s, u"-l"_s,
                                            read(u"data"_s) + u"/server.log"_s} +
                                arguments;
        if (geteuid() == 0)
            return run(u"runuser"_s, QStringList{u"-u"_s, u"postgres"_s, u"--"_s, pgCtl} + all);
        return run(pgCtl, all);
    }
    static bool run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            qWarning("%s failed: %s", qPrintable(program), process.readAll().constData());
            return false;
        }
        return true;
    }

    QString m_script;
    QTemporaryDir m_state;
    bool m_ok = false;
};

} // namespace

// The server stops in the middle of a sale and comes back: the action tried meanwhile is refused
// with one message, and once the server is back the till carries the same sale on, without a
// restart, and nothing of it is lost.
void TestServerStore::serverRestartedDuringASale()
{
    OwnServer own;
    QVERIFY(own.isValid());
    const QString url = own.url(u"postgres"_s);
    QVERIFY(!StoreConnection::create(StoreLocation::server(url)).isValid());
    QSqlDatabase db = StoreConnection::get(StoreLocation::server(url));
    QVERIFY(!StoreConnection::open(db, StoreLocation::server(url)).isValid());
    QVERIFY(addCatalogue(db));
    const auto opened = sale::openSale(db);
    QVERIFY(opened.ok());
    const auto posted = postItem(db, opened.value(), u"100"_s, u"2"_s, u"0"_s);
    QVERIFY(posted.ok());

    QVERIFY(own.stop());
    // A code looked up meanwhile is refused for the lost connection, not as a code the
    // catalogue lacks, and so is the payment.
    const auto refused = postItem(db, opened.value(), u"200"_s, u"1"_s, posted.value());
    QVERIFY(!refused.ok());
    QCOMPARE(refused.refusal().reason, Refusal::Reason::StoreFailed);
    QVERIFY2(refused.refusal().message.contains(u"connection to the store's server was lost"_s) &&
                 !refused.refusal().message.contains(u"nothing of it is in the store"_s),
             qPrintable(refused.refusal().message));
    // A read refused alike says nothing of what is in the store: it changes nothing there.
    const auto unread = sale::readSale(db, opened.value());
    QVERIFY(!unread.ok());
    QVERIFY2(unread.refusal().message.contains(u"connection to the store's server was lost"_s) &&
                 !unread.refusal().message.contains(u"nothing of it is in the store"_s),
             qPrintable(unread.refusal().message));
    const auto notPaid = sale::pay(db, {opened.value(), u"5"_s, posted.value()});
    QVERIFY(!notPaid.ok());
    QCOMPARE(notPaid.refusal().reason, Refusal::Reason::StoreFailed);
    QVERIFY2(notPaid.refusal().message.contains(u"connection to the store's server was lost"_s),
             qPrintable(notPaid.refusal().message));

    QVERIFY(own.start());
    const auto more = postItem(db, opened.value(), u"200"_s, u"1"_s, posted.value());
    QVERIFY2(more.ok(), more.ok() ? "" : qPrintable(more.refusal().message));
    QVERIFY(sale::pay(db, {opened.value(), u"10"_s, more.value()}).ok());
    QCOMPARE(storedLines(db),
             (QStringList{u"1|100|Bread|2|2.20|4.4"_s, u"1|200|Milk|1|1.15|1.15"_s}));
    QCOMPARE(
        valueOf(db, u"SELECT paid FROM tbltrans WHERE transid = ?"_s, {opened.value()}).toString(),
        u"10"_s);
    const auto next = sale::openSale(db);
    QVERIFY(next.ok());
    QCOMPARE(next.value(), u"2"_s);
    db.close();
}

void TestServerStore::connectionLostAtACommit_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<CuttingRelay::Cut>("cut");
    QTest::addColumn<bool>("landed");
    QTest::newRow("posting, its answer lost")
        << u"post"_s << CuttingRelay::Cut::AnswerToCommit << true;
    QTest::newRow("posting, its commit lost") << u"post"_s << CuttingRelay::Cut::Commit << false;
    QTest::newRow("paying, its answer lost")
        << u"pay"_s << CuttingRelay::Cut::AnswerToCommit << true;
    QTest::newRow("paying, its commit lost") << u"pay"_s << CuttingRelay::Cut::Commit << false;
    // The server holds the commit for a standby that is not there; the connection is cut
    // meanwhile, and the commit is saved once the server lets go of it.
    QTest::newRow("posting, its commit held") << u"post"_s << CuttingRelay::Cut::HeldCommit << true;
    QTest::newRow("paying, its commit held") << u"pay"_s << CuttingRelay::Cut::HeldCommit << true;
}

namespace {

// Waits until the server holds commits back for a standby: a probe's commit is seen waiting for
// one (the server's processes take a new setting one after the other), then ends the probe.
bool commitsWaitForAStandby(Admin& admin, const QString& url)
{
    PGconn* probe = PQconnectdb(url.toUtf8().constData());
    const auto finish = qScopeGuard([probe] { PQfinish(probe); });
    if (PQstatus(probe) != CONNECTION_OK)
        return false;
    const qint64 pid = PQbackendPID(probe);
    // A transaction that writes waits at its commit for the standby.
    bool sent = false;
    const bool waiting = QTest::qWaitFor(
        [&] {
            PQconsumeInput(probe);
            if (sent && !PQisBusy(probe)) {
                while (PGresult* result = PQgetResult(probe))
                    PQclear(result);
                sent = false;
            }
            if (!sent)
                sent = PQsendQuery(probe, "DROP TABLE IF EXISTS kel_probe;"
                                          " CREATE TABLE kel_probe ()") == 1;
            return valueOf(admin.db(),
                           u"SELECT count(*) FROM pg_stat_activity WHERE pid = ?"
                           " AND wait_event = 'SyncRep'"_s,
                           {pid})
                       .toInt() > 0;
        },
        20000);
    return waiting && admin.exec(u"SELECT pg_terminate_backend(?, 20000)"_s, {pid});
}

} // namespace

// The connection breaks at the commit of an action. When the server had saved it, the action
// counts as done, once, and there is nothing for the cashier to do again; when it had not, the
// action is refused and done again it is saved once.
void TestServerStore::connectionLostAtACommit()
{
    QFETCH(QString, action);
    QFETCH(CuttingRelay::Cut, cut);
    QFETCH(bool, landed);
    // Holding commits back is a setting of the whole server: on a server of the test's own, which
    // the test's databases come from meanwhile.
    std::unique_ptr<OwnServer> own;
    const QByteArray fixtureUrl = qgetenv("KEL_TEST_PG_URL");
    const auto backToTheFixture = qScopeGuard([&fixtureUrl] {
        if (fixtureUrl.isEmpty())
            qunsetenv("KEL_TEST_PG_URL");
        else
            qputenv("KEL_TEST_PG_URL", fixtureUrl);
    });
    if (cut == CuttingRelay::Cut::HeldCommit) {
        own = std::make_unique<OwnServer>();
        QVERIFY(own->isValid());
        qputenv("KEL_TEST_PG_URL", own->url(u"postgres"_s).toUtf8());
    }
    ServerStore server;
    QVERIFY2(server.isValid(), qPrintable(server.created()));
    CuttingRelay relay;
    QUrl url(server.url());
    QVERIFY(relay.start(quint16(url.port())));
    url.setPort(relay.port());
    QSqlDatabase db = StoreConnection::get(StoreLocation::server(url.toString()));
    const QSqlError opened = StoreConnection::open(db, StoreLocation::server(url.toString()));
    QVERIFY2(!opened.isValid(), qPrintable(opened.text()));
    QVERIFY(addCatalogue(db));
    const auto sale = sale::openSale(db);
    QVERIFY(sale.ok());
    const QString transid = sale.value();
    const auto posted = postItem(db, transid, u"100"_s, u"2"_s, u"0"_s);
    QVERIFY(posted.ok());

    Admin admin(server.name());
    QVERIFY(admin.isOpen());
    // The store's database is dropped at the end, and the drop's commit would wait too.
    const auto noStandby = qScopeGuard([&admin, &own] {
        if (own && admin.exec(u"ALTER SYSTEM RESET synchronous_standby_names"_s))
            admin.exec(u"SELECT pg_reload_conf()"_s);
    });
    if (own) {
        QVERIFY(admin.exec(u"ALTER SYSTEM SET synchronous_standby_names = 'nobody'"_s));
        QVERIFY(admin.exec(u"SELECT pg_reload_conf()"_s));
        QVERIFY(commitsWaitForAStandby(admin, server.url()));
    }
    relay.arm(cut);
    const auto act = [&] {
        if (action == u"post") {
            const auto outcome = postItem(db, transid, u"200"_s, u"1"_s, posted.value());
            return outcome ? std::optional<Refusal>() : outcome.refusal();
        }
        const auto outcome = sale::pay(db, {transid, u"10"_s, posted.value()});
        return outcome ? std::optional<Refusal>() : outcome.refusal();
    };
    const std::optional<Refusal> refusal = act();
    QVERIFY(relay.hasCut());
    const auto lines = [&] { return storedLines(admin.db()); };
    const auto paidAmount = [&] {
        return valueOf(admin.db(), u"SELECT paid FROM tbltrans WHERE transid = ?"_s, {transid});
    };
    const QStringList bread{u"1|100|Bread|2|2.20|4.4"_s};
    const QStringList breadAndMilk = bread + QStringList{u"1|200|Milk|1|1.15|1.15"_s};
    if (landed) {
        QVERIFY2(!refusal, refusal ? qPrintable(refusal->message) : "");
    } else {
        QVERIFY(refusal.has_value());
        QVERIFY2(refusal->message.contains(u"connection to the store's server was lost"_s),
                 qPrintable(refusal->message));
        QCOMPARE(lines(), bread);
        QVERIFY(paidAmount().isNull());
        // The cashier does it again, and it is saved once.
        QVERIFY(!act().has_value());
    }
    QCOMPARE(lines(), action == u"post" ? breadAndMilk : bread);
    QCOMPARE(paidAmount().toString(), action == u"pay" ? u"10"_s : QString());
    QCOMPARE(valueOf(admin.db(), u"SELECT count(*) FROM tbltrans"_s).toInt(), 1);
}

void TestServerStore::frozenServerCostsOneAction_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("looking a code up") << u"look up"_s;
    QTest::newRow("posting a line") << u"post"_s;
    QTest::newRow("paying") << u"pay"_s;
}

// The server keeps the connection and stops answering (its process stopped): the action waits
// no longer than the register's limit, is refused with a message that says so, and once the
// server answers again the till carries on, the sale as it was.
void TestServerStore::frozenServerCostsOneAction()
{
    QFETCH(QString, action);
    StoreConnection::setAnswerLimitForTesting(2000);
    const auto restoreLimit = qScopeGuard([] { StoreConnection::setAnswerLimitForTesting(0); });
    EitherStore store(u"postgres"_s);
    QVERIFY(store.isOpen());
    QSqlDatabase db = store.db();
    // The server itself stops a statement that runs too long.
    QCOMPARE(valueOf(db, u"SELECT current_setting('statement_timeout')"_s).toString(), u"10s"_s);
    QVERIFY(addCatalogue(db));
    const auto opened = sale::openSale(db);
    QVERIFY(opened.ok());
    const QString transid = opened.value();
    const auto posted = postItem(db, transid, u"100"_s, u"2"_s, u"0"_s);
    QVERIFY(posted.ok());
    const qint64 pid = backendOf(db);
    QVERIFY(pid > 0);

    // The tests run as root, and the server as its own user.
    QVERIFY2(kill(pid_t(pid), SIGSTOP) == 0, "the server's process could not be stopped");
    std::atomic<bool> done = false;
    std::optional<Refusal> refusal;
    std::thread till([&] {
        if (action == u"look up") {
            const auto outcome = sale::lookUp(db, u"200"_s);
            if (!outcome)
                refusal = outcome.refusal();
        } else if (action == u"post") {
            const auto outcome = postItem(db, transid, u"200"_s, u"1"_s, posted.value());
            if (!outcome)
                refusal = outcome.refusal();
        } else {
            const auto outcome = sale::pay(db, {transid, u"5"_s, posted.value()});
            if (!outcome)
                refusal = outcome.refusal();
        }
        done = true;
    });
    // Whatever the outcome, the server goes on and the till's thread ends.
    auto resume = qScopeGuard([&] {
        kill(pid_t(pid), SIGCONT);
        till.join();
    });
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 10000);
    QVERIFY2(refusal.has_value(), "the action went through on a stopped server");
    QCOMPARE(refusal->reason, Refusal::Reason::StoreFailed);
    QVERIFY2(refusal->message.contains(u"did not answer within 2 seconds"_s),
             qPrintable(refusal->message));
    resume.dismiss();
    QCOMPARE(kill(pid_t(pid), SIGCONT), 0);
    till.join();

    // The till carries on, on a new connection, and the sale is as it was.
    const auto more = postItem(db, transid, u"200"_s, u"1"_s, posted.value());
    QVERIFY2(more.ok(), more.ok() ? "" : qPrintable(more.refusal().message));
    QVERIFY(backendOf(db) != pid);
    QCOMPARE(storedLines(db),
             (QStringList{u"1|100|Bread|2|2.20|4.4"_s, u"1|200|Milk|1|1.15|1.15"_s}));
    QVERIFY(sale::pay(db, {transid, u"10"_s, more.value()}).ok());
    QCOMPARE(valueOf(db, u"SELECT paid FROM tbltrans WHERE transid = ?"_s, {transid}).toString(),
             u"10"_s);
}

void TestServerStore::commitOutcomeNotKnownYet_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<CuttingRelay::Cut>("cut");
    QTest::addColumn<bool>("landed");
    QTest::newRow("posting, its answer lost")
        << u"post"_s << CuttingRelay::Cut::AnswerToCommit << true;
    QTest::newRow("posting, its commit lost") << u"post"_s << CuttingRelay::Cut::Commit << false;
    QTest::newRow("paying, its answer lost")
        << u"pay"_s << CuttingRelay::Cut::AnswerToCommit << true;
    QTest::newRow("paying, its commit lost") << u"pay"_s << CuttingRelay::Cut::Commit << false;
}

// The connection breaks at a commit and the server cannot be reached for a while after: the
// till cannot learn whether the action was saved, and says so rather than that it was not. Every
// action meanwhile is refused the same way; once the server answers, the next action asks it
// first, and the store holds the action once whichever way it went.
void TestServerStore::commitOutcomeNotKnownYet()
{
    QFETCH(QString, action);
    QFETCH(CuttingRelay::Cut, cut);
    QFETCH(bool, landed);
    ServerStore server;
    QVERIFY2(server.isValid(), qPrintable(server.created()));
    CuttingRelay relay;
    QUrl url(server.url());
    QVERIFY(relay.start(quint16(url.port())));
    url.setPort(relay.port());
    QSqlDatabase db = StoreConnection::get(StoreLocation::server(url.toString()));
    const QSqlError opened = StoreConnection::open(db, StoreLocation::server(url.toString()));
    QVERIFY2(!opened.isValid(), qPrintable(opened.text()));
    QVERIFY(addCatalogue(db));
    const auto sale = sale::openSale(db);
    QVERIFY(sale.ok());
    const QString transid = sale.value();
    const auto posted = postItem(db, transid, u"100"_s, u"2"_s, u"0"_s);
    QVERIFY(posted.ok());
    const auto act = [&] {
        if (action == u"post") {
            const auto outcome = postItem(db, transid, u"200"_s, u"1"_s, posted.value());
            return outcome ? std::optional<Refusal>() : outcome.refusal();
        }
        const auto outcome = sale::pay(db, {transid, u"10"_s, posted.value()});
        return outcome ? std::optional<Refusal>() : outcome.refusal();
    };
    const auto notKnown = [&db](const std::optional<Refusal>& refusal) {
        return refusal && refusal->reason == Refusal::Reason::StoreFailed &&
               StoreEngine::of(db).isOutcomeUnknown(refusal->error) &&
               refusal->message.contains(u"not known yet"_s) &&
               !refusal->message.contains(u"nothing of it is in the store"_s);
    };

    relay.arm(cut, true);
    const std::optional<Refusal> first = act();
    QVERIFY(relay.hasCut());
    QVERIFY2(notKnown(first), first ? qPrintable(first->message) : "the action was done");

    Admin admin(server.name());
    QVERIFY(admin.isOpen());
    const auto lines = [&] { return storedLines(admin.db()); };
    const auto paidAmount = [&] {
        return valueOf(admin.db(), u"SELECT paid FROM tbltrans WHERE transid = ?"_s, {transid});
    };
    const QStringList bread{u"1|100|Bread|2|2.20|4.4"_s};
    const QStringList breadAndMilk = bread + QStringList{u"1|200|Milk|1|1.15|1.15"_s};
    const bool posting = action == u"post"_s;
    QCOMPARE(lines(), landed && posting ? breadAndMilk : bread);
    QCOMPARE(paidAmount().toString(), landed && !posting ? u"10"_s : QString());

    // Done again while the server cannot be reached, and a code looked up: refused alike.
    const std::optional<Refusal> again = act();
    QVERIFY2(notKnown(again), again ? qPrintable(again->message) : "the action was done");
    const auto lookedUp = sale::lookUp(db, u"300"_s);
    QVERIFY(!lookedUp.ok());
    QVERIFY2(notKnown(lookedUp.refusal()), qPrintable(lookedUp.refusal().message));
    QCOMPARE(lines(), landed && posting ? breadAndMilk : bread);

    // The server is reachable again: the next action asks it first.
    relay.open();
    const std::optional<Refusal> settled = act();
    if (landed) {
        QVERIFY2(settled && StoreEngine::of(db).isSavedAfterAll(settled->error) &&
                     settled->message.contains(u"saved after all"_s),
                 settled ? qPrintable(settled->message) : "the action was done twice");
    } else {
        QVERIFY2(!settled, settled ? qPrintable(settled->message) : "");
    }
    QCOMPARE(lines(), posting ? breadAndMilk : bread);
    QCOMPARE(paidAmount().toString(), posting ? QString() : u"10"_s);
    // What the window reads back is the store's truth.
    const auto stored = sale::readSale(db, transid);
    QVERIFY(stored.ok());
    QCOMPARE(stored->lines.size(), posting ? 2 : 1);
    QCOMPARE(stored->total->toText(), posting ? u"5.55"_s : u"4.4"_s);
    const auto paid = sale::paidSale(db, transid);
    QVERIFY(paid.ok());
    QCOMPARE(paid->has_value(), !posting);
    if (posting)
        QVERIFY(sale::pay(db, {transid, u"10"_s, u"5.55"_s}).ok());
    QCOMPARE(paidAmount().toString(), u"10"_s);
    QCOMPARE(valueOf(admin.db(), u"SELECT count(*) FROM tbltrans"_s).toInt(), 1);
    QCOMPARE(valueOf(admin.db(), u"SELECT count(*) FROM tbltranstime WHERE paidat IS NOT NULL"_s)
                 .toInt(),
             1);
}

void TestServerStore::windowShowsTheSettledCommit_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("posting") << u"post"_s;
    QTest::newRow("paying") << u"pay"_s;
}

// In the register window: an action whose answer was lost while the server could not be reached
// says its outcome is not known yet; once the server answers, the next action learns that it was
// saved, and the window shows the sale as the store holds it, the line once, the sale paid.
void TestServerStore::windowShowsTheSettledCommit()
{
    QFETCH(QString, action);
    ServerStore server;
    QVERIFY2(server.isValid(), qPrintable(server.created()));
    CuttingRelay relay;
    QUrl url(server.url());
    QVERIFY(relay.start(quint16(url.port())));
    url.setPort(relay.port());
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    {
        QFile ini(folder.filePath(u"kel.ini"_s));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[store]\nurl=" + url.toString().toUtf8() + "\n");
    }
    ProgramFolder::setPathForTesting(folder.path());
    MessageRecorder messages;
    const auto window = modmain::Main();
    QVERIFY2(window, qPrintable(messages.texts().join(u"\n")));
    QVERIFY(addCatalogue(StoreConnection::get()));
    newTransaction(*window);
    ringUp(*window, u"100"_s, u"2"_s);
    QCOMPARE(runningTotal(*window), u"4.40"_s);
    messages.clear();

    relay.arm(CuttingRelay::Cut::AnswerToCommit, true);
    const auto act = [&] {
        if (action == u"post") {
            ringUp(*window, u"200"_s, u"1"_s);
            return;
        }
        QLineEdit* txtpaid = box(*window, u"txtpaid"_s);
        txtpaid->setText(u"10"_s);
        QTest::mouseClick(button(*window, u"cmdcompute"_s), Qt::LeftButton);
    };
    act();
    QVERIFY(relay.hasCut());
    QVERIFY2(messages.only().contains(u"not known yet"_s), qPrintable(messages.only()));
    QCOMPARE(saleLines(*window), QStringList{u"2|Bread|2.20|4.4"_s});
    QCOMPARE(runningTotal(*window), u"4.40"_s);
    QVERIFY(button(*window, u"cmdcompute"_s)->isEnabled());

    // The cashier tries again once the server is back, as a cashier does.
    relay.open();
    messages.clear();
    if (action == u"post")
        lookUp(*window, u"200"_s);
    else
        QTest::mouseClick(button(*window, u"cmdcompute"_s), Qt::LeftButton);
    QVERIFY2(messages.only().contains(u"saved after all"_s), qPrintable(messages.only()));
    if (action == u"post") {
        QCOMPARE(saleLines(*window), (QStringList{u"2|Bread|2.20|4.4"_s, u"1|Milk|1.15|1.15"_s}));
        QCOMPARE(runningTotal(*window), u"5.55"_s);
        QVERIFY(button(*window, u"cmdcompute"_s)->isEnabled());
    } else {
        QCOMPARE(box(*window, u"txtchange"_s)->text(), u"5.60"_s);
        QVERIFY(!button(*window, u"cmdcompute"_s)->isEnabled());
        QVERIFY(button(*window, u"cmdnew"_s)->isEnabled());
        QVERIFY2(receiptTexts(*window).contains(u"|Paid|10|"_s),
                 qPrintable(receiptTexts(*window).join(u'\n')));
    }
    Admin admin(server.name());
    QVERIFY(admin.isOpen());
    QCOMPARE(storedLines(admin.db()).size(), action == u"post" ? 2 : 1);
}

void TestServerStore::startUpRefuses_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");
    QTest::newRow("server not reachable") << u"unreachable"_s << u"cannot be reached"_s;
    QTest::newRow("login refused") << u"login"_s << u"refused the login"_s;
    QTest::newRow("database without the tables")
        << u"no tables"_s << u"does not hold the register's tables"_s;
    QTest::newRow("password in the URL") << u"password"_s << u"password"_s;
    QTest::newRow("a setting after the database") << u"setting"_s << u"other settings"_s;
    QTest::newRow("a NUL in the URL") << u"nul"_s << u"control character"_s;
}

// One message that names the server (never a password), no window, nothing created: not the
// store's tables on the server, not a store file beside the program.
void TestServerStore::startUpRefuses()
{
    QFETCH(QString, kind);
    QFETCH(QString, said);
    PgServer::Database database;
    QVERIFY(database.isValid());
    QUrl url(database.url());
    if (kind == u"unreachable") {
        // A port on which nothing listens: one that was free a moment ago.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        url.setPort(probe.serverPort());
        probe.close();
    } else if (kind == u"login") {
        url.setUserName(u"nobody"_s);
    } else if (kind == u"password") {
        url.setPassword(u"s3cret"_s);
    }
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    {
        QFile ini(folder.filePath(u"kel.ini"_s));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The settings file's comments begin with a ";", as a setting joined to the URL would.
        const QByteArray written = url.toString().toUtf8() + (kind == u"setting" ? ";port=1"
                                                              : kind == u"nul"   ? "%00x"
                                                                                 : "");
        ini.write("[store]\nurl=" + written + "   ; the shop's server\n[till]\nname=Till 2\n");
    }
    ProgramFolder::setPathForTesting(folder.path());

    MessageRecorder messages;
    QVERIFY(!modmain::Main());
    const QString shown = messages.only();
    const QString server = u"%1:%2/%3"_s.arg(url.host()).arg(url.port()).arg(database.name());
    if (!QStringList{u"password"_s, u"setting"_s, u"nul"_s}.contains(kind))
        QVERIFY2(shown.contains(server), qPrintable(shown));
    // The whole message, to its end.
    QVERIFY2(shown.endsWith(u"The register did not start."_s), qPrintable(shown));
    QVERIFY2(shown.contains(said), qPrintable(shown));
    QVERIFY2(!shown.contains(u"s3cret"_s), qPrintable(shown));

    QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{u"kel.ini"_s});
    Admin admin(database.name());
    QVERIFY(admin.isOpen());
    QCOMPARE(
        valueOf(admin.db(), u"SELECT count(*) FROM pg_tables WHERE schemaname = current_schema()"_s)
            .toInt(),
        0);
}

// kel.ini naming a server with a store: the register opens its window on it and sells there,
// and no store file is made beside the program.
void TestServerStore::startUpOnTheServer()
{
    ServerStore server;
    QVERIFY2(server.isValid(), qPrintable(server.created()));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    {
        QFile ini(folder.filePath(u"kel.ini"_s));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[store]\nurl=" + server.url().toUtf8() + "\n");
    }
    ProgramFolder::setPathForTesting(folder.path());

    MessageRecorder messages;
    const auto window = modmain::Main();
    QVERIFY2(window, qPrintable(messages.texts().join(u"\n")));
    QVERIFY(messages.texts().isEmpty());
    QSqlDatabase db = StoreConnection::get();
    QCOMPARE(db.driverName(), u"QPSQL"_s);
    const auto opened = sale::openSale(db);
    QVERIFY(opened.ok());
    QCOMPARE(opened.value(), u"1"_s);
    QVERIFY(!QFile::exists(folder.filePath(u"kel.mdb"_s)));
}

void TestServerStore::salesFiledByTheServersClock_data()
{
    QTest::addColumn<qint64>("offBySeconds");
    QTest::addColumn<QString>("said");
    QTest::newRow("a day slow") << qint64(-86400) << u"1440 minute(s) behind"_s;
    QTest::newRow("ten minutes fast") << qint64(600) << u"10 minute(s) ahead of"_s;
    QTest::newRow("half a minute fast") << qint64(30) << QString();
}

// A till whose clock is off the server's: the register starts, says so once when it is more
// than a minute off, and the sale is filed by the server's clock, not the till's.
void TestServerStore::salesFiledByTheServersClock()
{
    QFETCH(qint64, offBySeconds);
    QFETCH(QString, said);
    ServerStore server;
    QVERIFY2(server.isValid(), qPrintable(server.created()));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    {
        QFile ini(folder.filePath(u"kel.ini"_s));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[store]\nurl=" + server.url().toUtf8() + "\n");
    }
    ProgramFolder::setPathForTesting(folder.path());
    Clock::setSourceForTesting(
        [offBySeconds] { return QDateTime::currentDateTime().addSecs(offBySeconds); });
    const auto restoreClock = qScopeGuard([] { Clock::setSourceForTesting({}); });

    MessageRecorder messages;
    const auto window = modmain::Main();
    QVERIFY2(window, qPrintable(messages.texts().join(u"\n")));
    if (said.isEmpty()) {
        QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(u"\n")));
    } else {
        QVERIFY2(messages.only().contains(said) && messages.only().contains(u"server's clock"_s),
                 qPrintable(messages.only()));
        QCOMPARE(messages.messages().first().icon, MessageBox::Icon::Information);
    }

    QSqlDatabase db = StoreConnection::get();
    QVERIFY(addCatalogue(db));
    const auto opened = sale::openSale(db);
    QVERIFY(opened.ok());
    const auto posted = postItem(db, opened.value(), u"100"_s, u"1"_s, u"0"_s);
    QVERIFY(posted.ok());
    QVERIFY(sale::pay(db, {opened.value(), u"5"_s, posted.value()}).ok());
    // The day is closed, and the next one begun by its opening float, by the same clock.
    const auto closed = sale::closeDay(db, u"5.00"_s);
    QVERIFY2(closed.ok(), closed.ok() ? "" : qPrintable(closed.refusal().message));
    const auto floatSet = sale::setOpeningFloat(db, u"20.00"_s);
    QVERIFY2(floatSet.ok(), floatSet.ok() ? "" : qPrintable(floatSet.refusal().message));
    // The server runs on this machine, whose own clock is right.
    const QDateTime serverNow = QDateTime::currentDateTimeUtc();
    const QList<QVariantList> times =
        rowsOf(db, u"SELECT t.openedat, t.paidat, s.opened, s.closed FROM tbltranstime t"
                   " JOIN tblsession s ON s.session = t.session"_s);
    QCOMPARE(times.size(), 1);
    QVariantList stamps = times.first();
    const QList<QVariantList> nextDay =
        rowsOf(db, u"SELECT opened FROM tblsession WHERE closed IS NULL"_s);
    QCOMPARE(nextDay.size(), 1);
    stamps += nextDay.first();
    for (const QVariant& stored : std::as_const(stamps)) {
        const QDateTime time = Sessions::timeFromStored(stored);
        QVERIFY2(time.isValid() && std::abs(time.secsTo(serverNow)) < 20,
                 qPrintable(stored.toString()));
    }
}

// A sale rung up in the register window on the server: its receipt, printed as PDF, names the
// till as kel.ini's [till] names it.
void TestServerStore::receiptNamesTheTill()
{
    ServerStore server;
    QVERIFY2(server.isValid(), qPrintable(server.created()));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString receipts = folder.filePath(u"receipts"_s);
    QVERIFY(QDir().mkpath(receipts));
    {
        QFile ini(folder.filePath(u"kel.ini"_s));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[store]\nurl=" + server.url().toUtf8() + "\n[till]\nname=Till 2\n[receipt]\n" +
                  "printer=pdf:" + receipts.toUtf8() + "\n");
    }
    ProgramFolder::setPathForTesting(folder.path());
    MessageRecorder messages;
    const auto window = modmain::Main();
    QVERIFY2(window, qPrintable(messages.texts().join(u"\n")));
    QVERIFY(addCatalogue(StoreConnection::get()));

    newTransaction(*window);
    ringUp(*window, u"100"_s, u"2"_s);
    QLineEdit* txtpaid = box(*window, u"txtpaid"_s);
    QTest::mouseClick(txtpaid, Qt::LeftButton);
    QTest::keyClicks(txtpaid, u"5"_s);
    QTest::mouseClick(button(*window, u"cmdcompute"_s), Qt::LeftButton);
    QCOMPARE(messages.texts(), QStringList{u"Transaction Successfull!"_s});

    const QString pdf = QDir(receipts).filePath(u"receipt-1.pdf"_s);
    const auto text = [&pdf] {
        QProcess tool;
        tool.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
        tool.waitForFinished(30000);
        return QString::fromUtf8(tool.readAllStandardOutput()).simplified();
    };
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pdf) && text().contains(u"Till 2"_s), 20000);
    QVERIFY2(text().contains(u"Sale 1"_s) && !text().contains(u"Till Till"_s), qPrintable(text()));

    // The takings so far, printed at this till: the shop's day, with the till that printed it.
    QString outcome;
    whenModalOpens([&](QDialog* dialog) {
        auto* print = dialog->findChild<QPushButton*>(u"printButton"_s);
        auto* printed = dialog->findChild<QLabel*>(u"printedLabel"_s);
        if (print && printed && print->isVisible()) {
            QTest::mouseClick(print, Qt::LeftButton);
            if (QTest::qWaitFor([&] { return printed->text() != u"Printing..."_s; }, 20000))
                outcome = printed->text();
        }
        dialog->accept();
    });
    QTest::keyClick(window.get(), Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY2(outcome.startsWith(u"Written to"_s), qPrintable(outcome));
    const QStringList reports = QDir(receipts).entryList({u"x-report-*.pdf"_s}, QDir::Files);
    QCOMPARE(reports.size(), 1);
    QProcess tool;
    tool.start(u"pdftotext"_s, {u"-layout"_s, QDir(receipts).filePath(reports.first()), u"-"_s});
    QVERIFY(tool.waitForFinished(30000));
    const QString report = QString::fromUtf8(tool.readAllStandardOutput()).simplified();
    QVERIFY2(report.contains(u"Till 2"_s) && !report.contains(u"Till Till"_s) &&
                 report.contains(u"Paid sales 1"_s),
             qPrintable(report));
}

// Tills share the server, and the store does not say which till opened a sale: a till closed
// during a sale opens again the sale it noted beside its kel.ini, never another till's.
void TestServerStore::tillReopensOnlyItsOwnSale()
{
    ServerStore server;
    QVERIFY2(server.isValid(), qPrintable(server.created()));
    QTemporaryDir first;
    QTemporaryDir second;
    QVERIFY(first.isValid() && second.isValid());
    for (const QTemporaryDir* folder : {&first, &second}) {
        QFile ini(folder->filePath(u"kel.ini"_s));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[store]\nurl=" + server.url().toUtf8() + "\n");
    }
    MessageRecorder messages;
    messages.answer(MessageBox::Button::Yes);
    const auto start = [](const QTemporaryDir& folder) {
        StoreConnection::release();
        ProgramFolder::setPathForTesting(folder.path());
        return modmain::Main();
    };

    auto window = start(first);
    QVERIFY2(window, qPrintable(messages.texts().join(u"\n")));
    QVERIFY(addCatalogue(StoreConnection::get()));
    newTransaction(*window);
    ringUp(*window, u"100"_s, u"2"_s);
    // Another till opens the next sale meanwhile, and leaves it open too.
    const auto other = sale::openSale(StoreConnection::get());
    QVERIFY(other.ok());
    QCOMPARE(other.value(), u"2"_s);
    QVERIFY(window->close());
    QCOMPARE(messages.messages().size(), 1);
    window.reset();

    // The till that had sale 1 open has it back; a till that left none opens none.
    window = start(first);
    QVERIFY(window);
    QCOMPARE(window->form().controlState(), frmmain::ControlState::TransactionOpen);
    QCOMPARE(box(*window, u"txttransid"_s)->text(), u"1"_s);
    QCOMPARE(saleLines(*window), QStringList{u"2|Bread|2.20|4.4"_s});
    QCOMPARE(runningTotal(*window), u"4.40"_s);
    window.reset();
    window = start(second);
    QVERIFY(window);
    QCOMPARE(window->form().controlState(), frmmain::ControlState::Design);
    QCOMPARE(box(*window, u"txttransid"_s)->text(), QString());
    window.reset();

    // Paid, the sale is done with: the till starts without it.
    window = start(first);
    QVERIFY(window);
    QLineEdit* paid = box(*window, u"txtpaid"_s);
    QTest::mouseClick(paid, Qt::LeftButton);
    QTest::keyClicks(paid, u"5"_s);
    QTest::mouseClick(button(*window, u"cmdcompute"_s), Qt::LeftButton);
    QCOMPARE(messages.texts().last(), u"Transaction Successfull!"_s);
    window.reset();
    window = start(first);
    QVERIFY(window);
    QCOMPARE(window->form().controlState(), frmmain::ControlState::Design);
    QVERIFY(messages.texts().size() == 2);
}

// An empty url= keeps the store file beside the program, as without kel.ini's [store].
void TestServerStore::startUpWithoutAUrlOpensTheFile()
{
    StoreFixture file;
    QVERIFY(file.isValid());
    {
        QFile ini(QDir(file.folder()).filePath(u"kel.ini"_s));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[store]\nurl=\n");
    }
    ProgramFolder::setPathForTesting(file.folder());
    MessageRecorder messages;
    const auto window = modmain::Main();
    QVERIFY2(window, qPrintable(messages.texts().join(u"\n")));
    QCOMPARE(StoreConnection::get().driverName(), u"QSQLITE"_s);
    QVERIFY(sale::openSale(StoreConnection::get()).ok());
}

// kel-store init URL makes the tables with the counter at 1, once: a database that holds them
// already is refused, and so is a URL with a password, which the message does not repeat.
void TestServerStore::storeToolMakesAServerStoreOnce()
{
    PgServer::Database database;
    QVERIFY(database.isValid());
    const auto tool = [](const QString& url) {
        QProcess process;
        process.start(QCoreApplication::applicationDirPath() + u"/kel-store"_s, {u"init"_s, url});
        process.waitForFinished(60000);
        return std::pair{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput() +
                                                               process.readAllStandardError())};
    };
    const QUrl url(database.url());
    const QString server = u"%1:%2/%3"_s.arg(url.host()).arg(url.port()).arg(database.name());

    const auto [made, madeSaid] = tool(database.url());
    QCOMPARE(made, 0);
    QVERIFY2(madeSaid.contains(server), qPrintable(madeSaid));
    {
        Admin admin(database.name());
        QVERIFY(admin.isOpen());
        QCOMPARE(valueOf(admin.db(), u"SELECT nexttransid FROM tblcounter"_s).toInt(), 1);
        QCOMPARE(valueOf(admin.db(), u"SELECT version FROM tblstoreversion"_s).toInt(),
                 StoreUpgrade::currentVersion());
    }

    const auto [again, againSaid] = tool(database.url());
    QCOMPARE(again, 1);
    QVERIFY2(againSaid.contains(u"holds a store already"_s), qPrintable(againSaid));

    QUrl withPassword(url);
    withPassword.setPassword(u"s3cret"_s);
    const auto [refused, refusedSaid] = tool(withPassword.toString());
    QCOMPARE(refused, 1);
    QVERIFY2(refusedSaid.contains(u"password"_s), qPrintable(refusedSaid));
    QVERIFY2(!refusedSaid.contains(u"s3cret"_s), qPrintable(refusedSaid));
}

QTEST_MAIN(TestServerStore)
// The Z report's backup of a store on the server: a checked store file in backups/ beside the
// program (where the till's kel.ini is), which holds the day that was closed.
void TestServerStore::zBackupOfAServerStore()
{
    EitherStore store(u"server"_s);
    QVERIFY(store.isOpen());
    QSqlDatabase db = store.db();
    QCOMPARE(StoreLocation::of(db).url(), store.server()->url());
    QVERIFY(addCatalogue(db));
    const auto opened = sale::openSale(db);
    QVERIFY(opened.ok());
    const auto posted = postItem(db, opened.value(), u"200"_s, u"2"_s, u"0"_s);
    QVERIFY(posted.ok());
    QVERIFY(sale::pay(db, {opened.value(), u"5"_s, posted.value()}).ok());
    QVERIFY(sale::closeDay(db, u"2.30"_s).ok());

    // As the package lays a till out: the program folder holds a link to kel.ini, which lies
    // in the till's data folder, and the backups go there.
    QTemporaryDir program;
    QTemporaryDir data;
    QVERIFY(program.isValid() && data.isValid());
    QFile settings(data.filePath(u"kel.ini"_s));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.close();
    QVERIFY(QFile::link(settings.fileName(), program.filePath(u"kel.ini"_s)));
    ProgramFolder::setPathForTesting(program.path());
    const QString url = StoreLocation::of(db).url();
    const QString folder = ZBackups::folderOf(url);
    QCOMPARE(QFileInfo(folder).absolutePath(), QFileInfo(data.path()).canonicalFilePath());
    QCOMPARE(QFileInfo(folder).fileName(), u"backups"_s);
    const StoreBackup::Outcome written =
        ZBackups::write(url, 1, QDateTime(QDate(2026, 12, 22), QTime(18, 0), Qt::UTC));
    QVERIFY2(written.ok(), qPrintable(written.message()));
    const QStringList backups = ZBackups::list(url);
    QCOMPARE(backups, QStringList{folder + u"/kel.mdb.z000001-20261222-180000"_s});
    const StoreCheck::Outcome check = StoreCheck::checkFile(backups.first());
    QVERIFY2(check && check->isEmpty(),
             qPrintable(check ? check->join(u'\n') : check.refusal().message));

    // Read as the store tool reads a store file, on a connection of its own.
    {
        QSqlDatabase copy = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"kel-test-zbackup"_s);
        QVERIFY(!StoreConnection::open(copy, StoreLocation::file(backups.first())).isValid());
        QCOMPARE(storedLines(copy), QStringList{u"1|200|Milk|2|1.15|2.3"_s});
        QCOMPARE(rowsOf(copy, u"SELECT znumber FROM tblsession WHERE closed IS NOT NULL"_s),
                 (QList<QVariantList>{{1}}));
        copy.close();
    }
    QSqlDatabase::removeDatabase(u"kel-test-zbackup"_s);
}

#include "test_serverstore.moc"
