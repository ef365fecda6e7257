#include "othertills.h"

#include "sale/sale.h"
#include "store/connection.h"

#include <QSqlDatabase>

#include <random>

using namespace Qt::StringLiterals;

OtherTills::OtherTills(const QString& url, int count, const QStringList& codes)
    : m_url(url), m_codes(codes)
{
    for (int till = 0; till < count; ++till)
        m_threads.emplace_back([this, till] { ring(till); });
}

OtherTills::~OtherTills()
{
    m_stop = true;
    for (std::thread& thread : m_threads)
        thread.join();
}

QString OtherTills::failure() const
{
    return m_failed.load() ? m_failure : QString();
}

void OtherTills::ring(int till)
{
    const QString name = u"kel-bench-other-till-%1"_s.arg(till);
    QString failed;
    {
        const StoreLocation server = StoreLocation::server(m_url);
        QSqlDatabase store = StoreConnection::add(server, name);
        if (const QSqlError error = StoreConnection::open(store, server); error.isValid())
            failed = error.text();
        std::mt19937 random(std::uint32_t(101 + till));
        const auto code = [&] {
            return m_codes[qsizetype(random() % std::uint32_t(m_codes.size()))];
        };
        while (failed.isEmpty() && !m_stop.load()) {
            const sale::Outcome<QString> opened = sale::openSale(store);
            if (!opened) {
                failed = opened.refusal().message;
                break;
            }
            ++m_saved;
            QString total = u"0"_s;
            for (int line = 0; line < 10 && failed.isEmpty() && !m_stop.load(); ++line) {
                const QString itemcode = code();
                const sale::Outcome<sale::Item> item = sale::lookUp(store, itemcode);
                if (!item) {
                    failed = item.refusal().message;
                    break;
                }
                sale::Posting posting;
                posting.transid = opened.value();
                posting.itemcode = itemcode;
                posting.lookedUpCode = itemcode;
                posting.itemname = item->name;
                posting.qty = u"1"_s;
                posting.price = item->price;
                posting.runningTotal = total;
                const sale::Outcome<QString> posted = sale::post(store, posting);
                if (!posted) {
                    failed = posted.refusal().message;
                    break;
                }
                total = posted.value();
                ++m_saved;
            }
            if (!failed.isEmpty())
                break;
            const sale::Outcome<sale::Paid> paid =
                sale::pay(store, {opened.value(), u"100000000"_s, total});
            if (!paid)
                failed = paid.refusal().message;
            else
                ++m_saved;
        }
        store.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!failed.isEmpty() && !m_failed.exchange(true))
        m_failure = u"till %1: %2"_s.arg(till + 2).arg(failed);
}
