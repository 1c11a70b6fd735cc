#include "reportexporter.h"
#include "reportfeedback.h"
#include "reportoutput.h"
#include "reportrun.h"
#include "sqlrow.h"
#include "systemerror.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QIODevice>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryFile>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <xlsxwriter.h>

// XLSX through libxlsxwriter in its constant-memory mode: each row goes to a temporary file as
// soon as the next one starts, so memory stays flat whatever the number of rows. The workbook
// is assembled in a temporary file and then copied to the device (libxlsxwriter writes to a
// file name only).
namespace {

// A cell holds at most 32,767 characters; a longer text is cut with "…" rather than failing
// the whole workbook.
QByteArray utf8(const QString &text)
{
    constexpr qsizetype kCellLimit = 32767;
    if (text.size() > kCellLimit)
        return (text.left(kCellLimit - 1) + QChar(0x2026)).toUtf8();
    return text.toUtf8();
}

// "yyyy-MM-dd" or "yyyy-MM-dd hh:mm:ss" (the raw text of a date) read without QDateTime's
// format parser, which cost more than the rest of the cell.
// A numeric cell as the report shows it: rounded to the column's decimals by the exact decimal
// expansion, as its text is, without going through a QString (most of a sheet's cells).
bool cellNumber(const QVariant &value, const ReportFormat &format, double *out)
{
    double d = 0;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        d = value.toDouble();
        break;
    default:
        return false;
    }
    if (!std::isfinite(d))
        return false;
    if (format.kind == ReportFormat::Integer) {
        *out = double(std::llround(d));
        return true;
    }
    char text[400];
    const auto printed =
        std::to_chars(text, text + sizeof text, d, std::chars_format::fixed, format.decimals);
    if (printed.ec != std::errc())
        return false;
    return std::from_chars(text, printed.ptr, *out).ec == std::errc();
}

bool isoDateTime(const QString &text, lxw_datetime *when)
{
    const auto number = [&](qsizetype at, qsizetype length, int *out) {
        int v = 0;
        for (qsizetype i = at; i < at + length; ++i) {
            const char16_t c = text.at(i).unicode();
            if (c < u'0' || c > u'9')
                return false;
            v = v * 10 + (c - u'0');
        }
        *out = v;
        return true;
    };
    if ((text.size() != 10 && text.size() != 19) || text.at(4) != QLatin1Char('-') ||
        text.at(7) != QLatin1Char('-'))
        return false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!number(0, 4, &year) || !number(5, 2, &month) || !number(8, 2, &day))
        return false;
    if (text.size() == 19 && (text.at(10) != QLatin1Char(' ') || !number(11, 2, &hour) ||
                              !number(14, 2, &minute) || !number(17, 2, &second)))
        return false;
    if (!QDate::isValid(year, month, day) || hour > 23 || minute > 59 || second > 59)
        return false;
    *when = {year, month, day, hour, minute, double(second)};
    return true;
}

class XlsxExporter : public ReportExporter
{
public:
    QStringList suffixes() const override { return {QStringLiteral("xlsx")}; }
    QString name() const override
    {
        return QCoreApplication::translate("ReportExporters", "Planilha do Excel (XLSX)");
    }
    Result write(ReportRun &run, QIODevice *device, ReportFeedback *feedback) const override;
};

// The number format of a column: Excel keeps format codes in its own notation ("#,##0.00"),
// which a spreadsheet in Portuguese shows as "#.##0,00".
QByteArray numberFormat(const ReportFormat &format)
{
    if (format.kind == ReportFormat::Integer)
        return "0";
    QByteArray code = "#,##0";
    if (format.decimals > 0) {
        code += '.';
        code += QByteArray(format.minDecimals, '0');
        code += QByteArray(format.decimals - format.minDecimals, '#');
    }
    return code;
}

ReportExporter::Result XlsxExporter::write(ReportRun &run, QIODevice *device,
                                           ReportFeedback *feedback) const
{
    const ReportDefinition &def = run.definition();
    QTemporaryFile workbookFile(QDir::tempPath() + QStringLiteral("/relatorio-XXXXXX.xlsx"));
    if (!workbookFile.open()) {
        run.setFailure(workbookFile.errorString());
        return Result::Failed;
    }
    workbookFile.close();
    const QByteArray fileName = QFile::encodeName(workbookFile.fileName());
    const QByteArray tmpdir = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char *>(tmpdir.constData());
    lxw_workbook *book = workbook_new_opt(fileName.constData(), &options);
    if (!book) {
        run.setFailure(
            QCoreApplication::translate("ReportExporters", "não foi possível criar a planilha"));
        return Result::Failed;
    }
    const QByteArray title = utf8(def.title);
    lxw_doc_properties properties = {};
    properties.title = const_cast<char *>(title.constData());
    workbook_set_properties(book, &properties);

    lxw_worksheet *sheet = workbook_add_worksheet(
        book, utf8(QCoreApplication::translate("ReportExporters", "Relatório")).constData());
    lxw_worksheet *criteria = workbook_add_worksheet(
        book, utf8(QCoreApplication::translate("ReportExporters", "Critérios")).constData());

    lxw_format *heading = workbook_add_format(book);
    format_set_bold(heading);
    format_set_bottom(heading, LXW_BORDER_THIN);
    lxw_format *dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "dd/mm/yyyy");
    lxw_format *dateTimeFormat = workbook_add_format(book);
    format_set_num_format(dateTimeFormat, "dd/mm/yyyy hh:mm:ss");
    lxw_format *textFormat = workbook_add_format(book);
    format_set_num_format(textFormat, "@");

    const std::vector<ReportFlatColumn> columns = reportFlatColumns(def);
    std::vector<lxw_format *> formats;
    double widthSum = 0;
    for (const ReportFlatColumn &c : columns)
        widthSum += c.width;
    for (size_t i = 0; i < columns.size(); ++i) {
        const ReportFlatColumn &c = columns[i];
        lxw_format *format = textFormat;
        if (c.format.isNumeric()) {
            format = workbook_add_format(book);
            format_set_num_format(format, numberFormat(c.format).constData());
        } else if (c.format.kind == ReportFormat::Date) {
            format = dateFormat;
        } else if (c.format.kind == ReportFormat::DateTime) {
            format = dateTimeFormat;
        }
        formats.push_back(format);
        // The definition's widths share a page of about a hundred characters; group fields,
        // which have none, get one by their kind (a name needs room, a date does not).
        double width = c.width > 0 && widthSum > 0 ? c.width / widthSum * 110
                       : c.format.kind == ReportFormat::Date || c.format.isNumeric() ? 12
                                                                                     : 24;
        width = std::max(width, std::min(40.0, double(c.heading.size()) + 2));
        worksheet_set_column(sheet, lxw_col_t(i), lxw_col_t(i), width, nullptr);
    }
    worksheet_freeze_panes(sheet, 1, 0);

    std::vector<int> index(columns.size(), -1);
    lxw_row_t row = 0;
    lxw_error error = LXW_NO_ERROR;
    const auto start = [&](const QSqlRecord &record) {
        QStringList fields;
        for (const ReportFlatColumn &c : columns)
            fields << c.field;
        const ReportFieldMap map(record, fields, def.name);
        for (size_t i = 0; i < columns.size(); ++i) {
            index[i] = map.index(columns[i].field);
            worksheet_write_string(sheet, 0, lxw_col_t(i), utf8(columns[i].heading).constData(),
                                   heading);
        }
        row = 1;
    };
    const auto sink = [&](const SqlRow &q) {
        for (size_t i = 0; i < columns.size(); ++i) {
            const QVariant value = q.value(index[i]);
            if (value.isNull())
                continue;
            const ReportFormat &f = columns[i].format;
            const lxw_col_t col = lxw_col_t(i);
            lxw_error e = LXW_NO_ERROR;
            double number = 0;
            if (f.isNumeric() && cellNumber(value, f, &number)) {
                e = worksheet_write_number(sheet, row, col, number, formats[i]);
                if (e != LXW_NO_ERROR && error == LXW_NO_ERROR)
                    error = e;
                continue;
            }
            const QString raw = reportRawValue(value, f);
            if (f.isNumeric()) {
                bool ok = false;
                const double d = raw.toDouble(&ok);
                e = ok ? worksheet_write_number(sheet, row, col, d, formats[i])
                       : worksheet_write_string(sheet, row, col, utf8(raw).constData(), nullptr);
            } else if (f.kind == ReportFormat::Date || f.kind == ReportFormat::DateTime) {
                lxw_datetime when = {};
                if (isoDateTime(raw, &when))
                    e = worksheet_write_datetime(sheet, row, col, &when, formats[i]);
                else
                    e = worksheet_write_string(sheet, row, col, utf8(raw).constData(), nullptr);
            } else {
                // Codes and names stay text: leading zeros kept, nothing read as a formula.
                e = worksheet_write_string(sheet, row, col, utf8(raw).constData(), textFormat);
            }
            if (e != LXW_NO_ERROR && error == LXW_NO_ERROR)
                error = e;
        }
        ++row;
    };
    const bool done = run.rows(feedback, start, sink);
    if (!done) {
        workbook_close(book);
        return Result::Cancelled;
    }

    // The title and the criteria on their own sheet.
    worksheet_set_column(criteria, 0, 0, 100, nullptr);
    worksheet_write_string(criteria, 0, 0, title.constData(), heading);
    lxw_row_t line = 2;
    for (const QString &c : run.header().criteria)
        worksheet_write_string(criteria, line++, 0, utf8(c).constData(), nullptr);

    errno = 0;
    const lxw_error closed = workbook_close(book);
    const int systemError = errno;
    if (error == LXW_NO_ERROR)
        error = closed;
    if (error != LXW_NO_ERROR) {
        // The system's reason (a full disk, a size limit) when there is one, else the library's.
        const QString reason = writeErrorText(systemError);
        run.setFailure(reason.isEmpty() ? QString::fromUtf8(lxw_strerror(error)) : reason);
        return Result::Failed;
    }
    QFile written(workbookFile.fileName());
    if (!written.open(QIODevice::ReadOnly)) {
        run.setFailure(written.errorString());
        return Result::Failed;
    }
    if (feedback)
        feedback->setPhase(QCoreApplication::translate("ReportExporters", "Gravando a planilha..."),
                           0);
    QByteArray chunk;
    while (!(chunk = written.read(1 << 20)).isEmpty()) {
        if (device->write(chunk) != chunk.size())
            return Result::Failed;
    }
    if (written.error() != QFileDevice::NoError) {
        run.setFailure(written.errorString());
        return Result::Failed;
    }
    run.setCounts(run.lineCount(), 0);
    return Result::Written;
}

} // namespace

std::unique_ptr<ReportExporter> makeXlsxExporter()
{
    return std::make_unique<XlsxExporter>();
}
