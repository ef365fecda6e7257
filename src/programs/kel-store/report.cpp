// kel-store report: the takings of a session, of a Z report's session or of a range of days, as
// text, CSV or JSON.

#include "storetool.h"

#include "sale/takings.h"
#include "sale/takingsreport.h"
#include "store/connection.h"
#include "store/upgrade.h"
#include "values/outcome.h"

#include <QCommandLineParser>
#include <QDate>
#include <QFile>
#include <QSqlDatabase>

#include <cstdio>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace storetool {

namespace {

struct ReportRequest
{
    QString store;
    std::optional<qint64> session;
    std::optional<qint64> znumber;
    QDate from;
    QDate to;
    QString format = u"text"_s;
};

// The report the arguments ask for, or what is wrong with them.
kel::Outcome<ReportRequest> readReport(const QCommandLineParser& parser,
                                       const QCommandLineOption& session,
                                       const QCommandLineOption& z, const QCommandLineOption& from,
                                       const QCommandLineOption& to,
                                       const QCommandLineOption& format)
{
    ReportRequest request;
    const QStringList stores = parser.positionalArguments();
    if (stores.size() > 1)
        return kel::Refusal::notDone(u"report takes one store; %1 is one more"_s.arg(stores[1]));
    if (parser.isSet(session)) {
        const QString value = parser.value(session);
        bool ok = false;
        request.session = value.toLongLong(&ok);
        if (!ok || *request.session < 0)
            return kel::Refusal::notDone(
                u"--session %1 is no session number: write 0 or more"_s.arg(value));
    }
    if (parser.isSet(z)) {
        const QString value = parser.value(z);
        bool ok = false;
        request.znumber = value.toLongLong(&ok);
        if (!ok || *request.znumber <= 0)
            return kel::Refusal::notDone(
                u"--z %1 is no Z report number: write 1 or more"_s.arg(value));
    }
    const bool rangeGiven = parser.isSet(from) || parser.isSet(to);
    for (const auto& [option, date] : {std::pair{&from, &request.from}, {&to, &request.to}}) {
        if (!parser.isSet(*option))
            continue;
        const QString value = parser.value(*option);
        *date = QDate::fromString(value, Qt::ISODate);
        if (!date->isValid())
            return kel::Refusal::notDone(u"--%1 %2 is no date: write it as YYYY-MM-DD"_s.arg(
                option->names().first(), value));
    }
    if (parser.isSet(format)) {
        request.format = parser.value(format);
        if (request.format != u"text"_s && request.format != u"csv"_s &&
            request.format != u"json"_s)
            return kel::Refusal::notDone(
                u"--format %1 is no format of the report: write text, csv or json"_s.arg(
                    request.format));
    }
    if (stores.isEmpty())
        return kel::Refusal::notDone(u"report needs the store"_s);
    request.store = stores.first();
    const int choices =
        int(request.session.has_value()) + int(request.znumber.has_value()) + int(rangeGiven);
    if (choices > 1)
        return kel::Refusal::notDone(u"report takes one of --session, --z and --from with --to"_s);
    if (rangeGiven && (!request.from.isValid() || !request.to.isValid()))
        return kel::Refusal::notDone(u"a range needs both --from and --to"_s);
    if (rangeGiven && request.to < request.from)
        return kel::Refusal::notDone(u"the range ends (--to %1) before it starts (--from %2)"_s.arg(
            request.to.toString(Qt::ISODate), request.from.toString(Qt::ISODate)));
    return request;
}

int report(const ReportRequest& request)
{
    int code = 0;
    {
        const StoreLocation location = StoreLocation::fromText(request.store);
        QSqlDatabase db = StoreConnection::add(location, u"kel-store-report"_s);
        QSqlError error = StoreConnection::open(db, location);
        int version = 0;
        if (!error.isValid())
            error = StoreUpgrade::versionOf(db, version);
        if (error.isValid()) {
            code = fail(u"could not open %1: %2"_s.arg(shownStore(request.store), error.text()));
        } else if (version < 1) {
            code = fail(u"%1 keeps no sessions yet: start the register on it once to bring it "
                        "up to date"_s.arg(request.store));
        } else {
            const sale::Outcome<sale::Takings> takings =
                request.from.isValid() ? sale::takingsBetween(db, request.from, request.to)
                : request.znumber      ? sale::takingsOfZ(db, *request.znumber)
                                       : sale::takingsOfSession(db, request.session);
            if (!takings) {
                code = fail(takings.refusal().message);
            } else if (request.znumber && !takings->session) {
                code = fail(
                    u"no Z report %1 in %2"_s.arg(*request.znumber).arg(shownStore(request.store)));
            } else if (request.session && !takings->session) {
                code = fail(
                    u"no session %1 in %2"_s.arg(*request.session).arg(shownStore(request.store)));
            } else {
                QFile out;
                if (!out.open(stdout, QIODevice::WriteOnly))
                    code = fail(u"cannot write the report"_s);
                else if (request.format == u"json"_s)
                    out.write(sale::reportJson(takings.value()));
                else if (request.format == u"csv"_s)
                    out.write(sale::reportCsv(takings.value()));
                else
                    out.write((sale::reportLines(takings.value()).join(u'\n') + u'\n').toUtf8());
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(u"kel-store-report"_s);
    return code;
}

} // namespace

int report(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption session(u"session"_s, {}, u"N"_s);
    const QCommandLineOption z(u"z"_s, {}, u"N"_s);
    const QCommandLineOption from(u"from"_s, {}, u"DATE"_s);
    const QCommandLineOption to(u"to"_s, {}, u"DATE"_s);
    const QCommandLineOption format(u"format"_s, {}, u"FORMAT"_s);
    if (const auto done =
            readArguments(parser, u"report"_s, arguments, {session, z, from, to, format}))
        return *done;
    const kel::Outcome<ReportRequest> request = readReport(parser, session, z, from, to, format);
    if (!request)
        return usage(request.refusal().message);
    return report(*request);
}

} // namespace storetool
