#include "values/itemsheet.h"

#include "values/conversions.h"
#include "values/plainamount.h"

#include <QFile>

#include <xlsxwriter.h>

#include <clocale>
#include <locale.h>

using namespace Qt::StringLiterals;

namespace itemsheet {

namespace {

// The library writes numbers with the C library's printf, in the number format of the locale:
// under a decimal-comma locale a price would be written 2,5, which no spreadsheet reads. The
// workbook is written with the C number format on this thread only, so no other thread's
// numbers change meanwhile.
class CNumbers
{
public:
    CNumbers()
    {
        // newlocale takes over the copy it is given, or leaves it to be freed when it fails.
        const locale_t base = ::duplocale(LC_GLOBAL_LOCALE);
        if (!base)
            return;
        m_locale = ::newlocale(LC_NUMERIC_MASK, "C", base);
        if (m_locale)
            m_previous = ::uselocale(m_locale);
        else
            ::freelocale(base);
    }
    ~CNumbers()
    {
        if (!m_locale)
            return;
        ::uselocale(m_previous);
        ::freelocale(m_locale);
    }
    CNumbers(const CNumbers&) = delete;
    CNumbers& operator=(const CNumbers&) = delete;

private:
    locale_t m_locale = nullptr;
    locale_t m_previous = nullptr;
};

} // namespace

kel::Outcome<kel::Done> write(const QList<itemfile::Item>& items, const QString& path)
{
    const CNumbers numbers;
    const QByteArray name = QFile::encodeName(path);
    lxw_workbook* workbook = workbook_new(name.constData());
    if (!workbook)
        return kel::Refusal::notDone(u"could not create %1"_s.arg(path));
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "items");
    lxw_format* text = workbook_add_format(workbook);
    format_set_num_format(text, "@");
    lxw_format* amount = workbook_add_format(workbook);
    format_set_num_format(amount, "0.00");
    lxw_format* heading = workbook_add_format(workbook);
    format_set_bold(heading);

    // The code column is text for the codes written here and for those typed in later.
    lxw_error error = worksheet_set_column(sheet, 0, 0, 16, text);
    if (error == LXW_NO_ERROR)
        error = worksheet_set_column(sheet, 1, 1, 40, nullptr);
    const char* const header[] = {"itemcode", "itemname", "price", "sold"};
    for (lxw_col_t column = 0; column < 4 && error == LXW_NO_ERROR; ++column)
        error = worksheet_write_string(sheet, 0, column, header[column], heading);
    lxw_row_t row = 1;
    for (const itemfile::Item& item : items) {
        if (error != LXW_NO_ERROR)
            break;
        // A sheet has no more rows than this; an export that left items out would look whole.
        if (row >= LXW_ROW_MAX) {
            workbook_close(workbook);
            QFile::remove(path);
            return kel::Refusal::notDone(
                u"the catalogue has more items than a spreadsheet holds rows"_s);
        }
        error = worksheet_write_string(sheet, row, 0, item.itemcode.toUtf8().constData(), text);
        if (error == LXW_NO_ERROR)
            error =
                worksheet_write_string(sheet, row, 1, item.itemname.toUtf8().constData(), nullptr);
        if (error == LXW_NO_ERROR) {
            const auto value = conversions::Currency::fromText(item.price);
            if (isPlainAmount(item.price) && value)
                error = worksheet_write_number(sheet, row, 2, value->toDouble(), amount);
            else
                error =
                    worksheet_write_string(sheet, row, 2, item.price.toUtf8().constData(), text);
        }
        if (error == LXW_NO_ERROR && item.sold)
            error = worksheet_write_string(sheet, row, 3, *item.sold ? "yes" : "no", nullptr);
        ++row;
    }
    const lxw_error closed = workbook_close(workbook);
    if (error == LXW_NO_ERROR)
        error = closed;
    if (error != LXW_NO_ERROR) {
        QFile::remove(path);
        return kel::Refusal::notDone(
            u"could not write %1: %2"_s.arg(path, QString::fromUtf8(lxw_strerror(error))));
    }
    return kel::Done{};
}

} // namespace itemsheet
