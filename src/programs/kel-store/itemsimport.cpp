// kel-store items import: the rows of a file of items taken into the catalogue in one
// transaction, or only planned with --dry-run.

#include "storetool.h"

#include "catalogueconnection.h"
#include "sale/catalogue.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace storetool {

int importItems(const QString& store, const QString& path, ImportMode mode)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return fail(u"could not read %1: %2"_s.arg(path, in.errorString()));
    const QByteArray bytes = in.readAll();
    const CatalogueConnection items(store);
    if (items.error().isValid())
        return fail(u"could not open %1: %2"_s.arg(shownStore(store), items.error().text()));
    // The refused lines are written before the import, so that the rows left out are in a file
    // whenever the others are in the store.
    QString refusedPath;
    if (mode == ImportMode::SkipRefused) {
        const auto plan = sale::planImport(items.db(), bytes);
        if (!plan)
            return fail(plan.refusal().message);
        if (!plan->problem.isEmpty())
            return fail(u"%1: %2"_s.arg(path, plan->problem));
        if (!plan->refused.isEmpty()) {
            refusedPath = sale::refusedFilePath(path);
            QSaveFile out(refusedPath);
            const QByteArray refused = plan->refusedFile();
            if (!out.open(QIODevice::WriteOnly) || out.write(refused) != refused.size() ||
                !out.commit())
                return fail(u"nothing imported: could not write the refused lines to %1: %2"_s.arg(
                    refusedPath, out.errorString()));
        }
    }
    const auto plan =
        mode == ImportMode::DryRun
            ? sale::planImport(items.db(), bytes)
            : sale::importItems(items.db(), bytes,
                                mode == ImportMode::SkipRefused ? sale::ImportRows::GoodOnly
                                                                : sale::ImportRows::All);
    if (!plan)
        return fail(plan.refusal().message);
    if (!plan->problem.isEmpty())
        return fail(u"%1: %2"_s.arg(path, plan->problem));
    QTextStream out(stdout);
    out << path << ": read as " << itemfile::encodingName(plan->encoding) << '\n';
    for (const itemfile::RefusedLine& refusal : plan->refused)
        out << path << ":" << refusal.line << ": " << refusal.reason << '\n';
    for (const sale::ImportWarning& warning : plan->warnings)
        out << path << ":" << warning.line << ": warning: " << warning.text << '\n';
    const bool written =
        mode == ImportMode::SkipRefused || (mode == ImportMode::Import && plan->canImport());
    out << (written                      ? "imported"
            : mode == ImportMode::DryRun ? "would import"
                                         : "nothing imported")
        << ": " << plan->added.size() << " added, " << plan->changed.size() << " changed, "
        << plan->unchanged << " unchanged, " << plan->refused.size() << " refused";
    if (!refusedPath.isEmpty())
        out << "; the refused lines are in " << refusedPath;
    out << Qt::endl;
    return written || plan->refused.isEmpty() ? 0 : 1;
}

} // namespace storetool
