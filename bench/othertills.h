#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

// The other tills of a shop, ringing up sales on the same store while the register being timed
// works: each on a thread and a server connection of its own, through the sale layer, as fast as
// the store lets it (a busier shop than any real one), until stopped. Each sale is ten lines of
// codes drawn from the catalogue, then the payment; every action is saved as at a real till.
class OtherTills
{
public:
    // url: the store's server; count: how many tills; codes: the catalogue's codes.
    OtherTills(const QString& url, int count, const QStringList& codes);
    ~OtherTills();
    OtherTills(const OtherTills&) = delete;
    OtherTills& operator=(const OtherTills&) = delete;

    // The actions the other tills have saved so far (sales opened, lines posted, payments).
    long long actionsSaved() const { return m_saved.load(); }
    // The first refusal one of them met, which ends that till's work; empty while there is none.
    QString failure() const;

private:
    void ring(int till);

    QString m_url;
    QStringList m_codes;
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_saved{0};
    std::vector<std::thread> m_threads;
    mutable std::atomic<bool> m_failed{false};
    QString m_failure; // written once, before m_failed is set
};
