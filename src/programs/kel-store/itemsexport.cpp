// kel-store items export: the catalogue as CSV or a spreadsheet, never over the store.

#include "storetool.h"

#include "catalogueconnection.h"
#include "sale/catalogue.h"

#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace storetool {

int exportItems(const QString& store, const QString& path, sale::ExportFormat format,
                bool overwrite)
{
    const CatalogueConnection items(store);
    if (items.error().isValid())
        return fail(u"could not open %1: %2"_s.arg(shownStore(store), items.error().text()));
    const auto written = sale::exportItemsTo(items.db(), path, format, overwrite);
    if (!written)
        return fail(written.refusal().message);
    const qsizetype count = written.value();
    QTextStream(stdout) << "exported " << count << (count == 1 ? " item" : " items") << " to "
                        << path << Qt::endl;
    return 0;
}

} // namespace storetool
