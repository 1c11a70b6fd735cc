/*
 * Holds the registered report formats and the lookups built on them. registry() builds one list of
 * exporters on first use, in dialog order: PDF, the one from makeXlsxExporter, then raw CSV and
 * Brazilian CSV. It owns them for the rest of the program and hands out plain pointers. all,
 * forPath, suffixes, suffixText and fileDialogFilters all walk that same list, so their orders
 * agree. The PDF and CSV exporters pass the writing on to writeReportPdf and ReportCsvWriter.
 */
#include "reportexporter.h"
#include "reportfeedback.h"
#include "reportoutput.h"
#include "reportrun.h"
#include "sqlrow.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QIODevice>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

// The formats defined in their own files.
std::unique_ptr<ReportExporter> makeXlsxExporter();

// Each suffix becomes a pattern such as *.raw.csv, and several patterns are joined by spaces
// inside the parentheses.
QString ReportExporter::filter() const
{
    QStringList patterns;
    for (const QString &suffix : suffixes())
        patterns << QStringLiteral("*.") + suffix;
    return QStringLiteral("%1 (%2)").arg(name(), patterns.join(QLatin1Char(' ')));
}

namespace {

class PdfExporter : public ReportExporter
{
public:
    QStringList suffixes() const override { return {QStringLiteral("pdf")}; }
    QString name() const override
    {
        return QCoreApplication::translate("ReportExporters", "Documento PDF");
    }
    Result write(ReportRun &run, QIODevice *device, ReportFeedback *feedback) const override
    {
        return writeReportPdf(run, device, feedback);
    }
};

class CsvExporter : public ReportExporter
{
public:
    explicit CsvExporter(ReportCsvWriter::Style style)
        : m_style(style)
    {}
    QStringList suffixes() const override
    {
        // The raw style claims raw.csv rather than csv, so forPath, which prefers the longest
        // match, can tell the two CSV styles apart.
        return {m_style == ReportCsvWriter::Raw ? QStringLiteral("raw.csv")
                                                : QStringLiteral("csv")};
    }
    QString name() const override
    {
        return m_style == ReportCsvWriter::Raw
                   ? QCoreApplication::translate("ReportExporters",
                                                 "CSV (UTF-8, separado por vírgula)")
                   : QCoreApplication::translate("ReportExporters",
                                                 "Planilha CSV (Excel/LibreOffice, separado por "
                                                 "ponto e vírgula)");
    }
    Result write(ReportRun &run, QIODevice *device, ReportFeedback *feedback) const override
    {
        ReportCsvWriter writer(run.definition(), device, m_style);
        bool ok = true;
        // rows calls the first lambda once with the record, so the writer maps fields and writes
        // the heading row, then calls the second lambda for each row. A false return means the
        // feedback stopped the run, and the buffered tail is then not flushed.
        const bool done = run.rows(
            feedback, [&](const QSqlRecord &record) { writer.setRecord(record); },
            [&](const SqlRow &row) { writer.addRow(row); });
        if (!done)
            return Result::Cancelled;
        ok = writer.flush();
        // A CSV has no pages, so the page count is reported as zero.
        run.setCounts(run.lineCount(), 0);
        return ok ? Result::Written : Result::Failed;
    }

private:
    ReportCsvWriter::Style m_style;
};

struct Registry
{
    std::vector<std::unique_ptr<ReportExporter>> owned;
    std::vector<const ReportExporter *> list;
    void add(std::unique_ptr<ReportExporter> exporter)
    {
        // The pointer is taken before the move, while exporter still holds the object, so list and
        // owned stay aligned index by index.
        list.push_back(exporter.get());
        owned.push_back(std::move(exporter));
    }
};

const Registry &registry()
{
    // The registration of every format, in the save dialog's order.
    static const Registry r = [] {
        Registry r;
        r.add(std::make_unique<PdfExporter>());
        r.add(makeXlsxExporter());
        r.add(std::make_unique<CsvExporter>(ReportCsvWriter::Raw));
        r.add(std::make_unique<CsvExporter>(ReportCsvWriter::Brazilian));
        return r;
    }();
    return r;
}

} // namespace

namespace ReportExporters {

const std::vector<const ReportExporter *> &all()
{
    return registry().list;
}

const ReportExporter *forPath(const QString &path)
{
    const QString name = QFileInfo(path).fileName().toLower();
    const ReportExporter *best = nullptr;
    qsizetype bestLength = 0;
    for (const ReportExporter *exporter : all()) {
        for (const QString &suffix : exporter->suffixes()) {
            const QString ending = QLatin1Char('.') + suffix;
            // The name must be longer than the ending, so a file called only ".csv" matches
            // nothing. For report.raw.csv both .csv (4 characters) and .raw.csv (8) match, and the
            // longer one picks raw CSV. On equal lengths the earlier format is kept.
            if (name.endsWith(ending) && name.size() > ending.size() &&
                ending.size() > bestLength) {
                best = exporter;
                bestLength = ending.size();
            }
        }
    }
    return best;
}

QStringList suffixes()
{
    QStringList out;
    for (const ReportExporter *exporter : all())
        for (const QString &suffix : exporter->suffixes())
            out << QLatin1Char('.') + suffix;
    return out;
}

QString suffixText(const QStringList &extra)
{
    QStringList list = suffixes();
    for (const QString &e : extra)
        list << (e.startsWith(QLatin1Char('.')) ? e : QLatin1Char('.') + e);
    // With one suffix it is returned alone, and with none the result is empty. With four suffixes,
    // the first three are joined by commas and the last follows the translated "ou".
    if (list.size() < 2)
        return list.join(QString());
    const QString last = list.takeLast();
    return QCoreApplication::translate("ReportExporters", "%1 ou %2")
        .arg(list.join(QStringLiteral(", ")), last);
}

QString fileDialogFilters()
{
    QStringList filters;
    for (const ReportExporter *exporter : all())
        filters << exporter->filter();
    return filters.join(QStringLiteral(";;"));
}

} // namespace ReportExporters
