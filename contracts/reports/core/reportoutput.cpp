/*
 * Turns a report into CSV or PDF. reportFlatColumns fixes the columns a flat export writes.
 * ReportCsvWriter turns each cell into text by style and buffers lines as UTF-8, writing them to
 * the device once 1 MiB has built up or on flush. The ReportDocument overload of writeReportPdf
 * writes a finished document page by page, through ReportPdfWriter when the fonts can be embedded
 * and through QPdfWriter otherwise. The ReportRun overload instead lays out and writes each page
 * while the rows are read, and PdfFeedback ties the run's stopping to the writer's state.
 */
#include "reportoutput.h"

#include "reportfeedback.h"
#include "reportpdf.h"
#include "reportrun.h"
#include "sqlrow.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QIODevice>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlQuery>
#include <QSqlRecord>

std::vector<ReportFlatColumn> reportFlatColumns(const ReportDefinition &definition)
{
    std::vector<ReportFlatColumn> columns;
    QStringList seen;
    auto add = [&](const QString &field, const QString &heading, const ReportFormat &format,
                   double width) {
        // Duplicates are dropped by field name and the first place a field appears wins. A group
        // field that is also a column therefore keeps the group's heading and format, with width
        // 0.
        if (seen.contains(field))
            return;
        seen.append(field);
        columns.push_back({field, heading.isEmpty() ? field : heading, format, width});
    };
    for (const ReportGroup &g : definition.groups) {
        // A group that lists no fields exports its key, with the key as heading and a default
        // format.
        if (g.fields.isEmpty())
            add(g.key, g.key, ReportFormat(), 0);
        for (const ReportGroupField &f : g.fields)
            add(f.field, f.heading, f.format, 0);
    }
    for (const ReportColumn &c : definition.columns)
        add(c.field, c.heading, c.format, c.width);
    return columns;
}

ReportCsvWriter::ReportCsvWriter(const ReportDefinition &definition, QIODevice *device, Style style)
    : m_definition(definition)
    , m_device(device)
    , m_style(style)
    , m_separator(style == Brazilian ? QLatin1Char(';') : QLatin1Char(','))
{
    for (const ReportFlatColumn &c : reportFlatColumns(definition))
        m_columns.push_back({c.field, c.heading, c.format, -1});
    if (style == Brazilian)
        m_buffer += "\xEF\xBB\xBF";
}

namespace {

bool isPlainNumber(const QString &text)
{
    // Optional sign, digits, at most one decimal point or comma, digits.
    int i = 0;
    const int n = int(text.size());
    // Examples: "-12,5" and "+3" are plain numbers; "1.2.3", "-" and "1e5" are not. Text with no
    // digits at all is never a number.
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        ++i;
    int digits = 0;
    bool separator = false;
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++digits;
        else if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && !separator)
            separator = true;
        else
            return false;
    }
    return digits > 0;
}

bool digitsOnly(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

QString ReportCsvWriter::neutralized(const QString &text)
{
    if (text.isEmpty())
        return text;
    const QChar c = text.at(0);
    // Only these first characters trigger neutralizing. "-42" stays as it is because it is a plain
    // number, while "=1" and "-A1" become "'=1" and "'-A1".
    if (c != QLatin1Char('=') && c != QLatin1Char('+') && c != QLatin1Char('-') &&
        c != QLatin1Char('@') && c != QLatin1Char('\t') && c != QLatin1Char('\r'))
        return text;
    if (isPlainNumber(text))
        return text;
    return QLatin1Char('\'') + text;
}

QString ReportCsvWriter::quoted(const QString &field) const
{
    bool needs = false;
    for (QChar c : field) {
        // Quotes are needed only for this style's separator, a quote or a line break. In the
        // Brazilian style a comma alone does not force them.
        if (c == m_separator || c == QLatin1Char('"') || c == QLatin1Char('\n') ||
            c == QLatin1Char('\r')) {
            needs = true;
            break;
        }
    }
    if (!needs)
        return field;
    QString out = field;
    // Inner quotes are doubled before the field is wrapped: x"y;z becomes "x""y;z".
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString ReportCsvWriter::cellText(const QVariant &value, const ReportFormat &format) const
{
    // The raw style keeps reportRawValue's text and only neutralizes and quotes it.
    if (m_style == Raw)
        return quoted(neutralized(reportRawValue(value, format)));
    const QString raw = reportRawValue(value, format);
    switch (format.kind) {
    case ReportFormat::Date:
    case ReportFormat::DateTime:
        // The raw text is ISO ("2024-01-10", "2024-01-10 08:30:00"); a value that was no date
        // stays as it came.
        if (raw.size() >= 10 && raw.at(4) == QLatin1Char('-') && raw.at(7) == QLatin1Char('-')) {
            QString out;
            out.reserve(raw.size());
            // Day, month and year are reordered and the rest is kept: "2024-01-10 08:30:00"
            // becomes "10/01/2024 08:30:00". This result is returned unquoted.
            out.append(QStringView(raw).mid(8, 2)).append(QLatin1Char('/'));
            out.append(QStringView(raw).mid(5, 2)).append(QLatin1Char('/'));
            out.append(QStringView(raw).left(4)).append(QStringView(raw).mid(10));
            return out;
        }
        return quoted(neutralized(raw));
    case ReportFormat::Integer:
    case ReportFormat::Number:
        // Only the decimal point changes, so "1234.5" becomes "1234,5". A value that is not a
        // plain number falls back to quoted, neutralized text.
        if (isPlainNumber(raw))
            return QString(raw).replace(QLatin1Char('.'), QLatin1Char(','));
        return quoted(neutralized(raw));
    default:
        // A code of digits only stays text, with its leading zeros.
        if (digitsOnly(raw))
            return QLatin1String("=\"") + raw + QLatin1Char('"');
        return quoted(neutralized(raw));
    }
}

void ReportCsvWriter::setRecord(const QSqlRecord &record)
{
    QStringList fields;
    for (const Column &c : m_columns)
        fields.append(c.field);
    // The heading row goes into the buffer here, so this must be called once and before any
    // addRow; a second call would write a second heading row.
    const ReportFieldMap map(record, fields, m_definition.name);
    QStringList headings;
    for (Column &c : m_columns) {
        c.index = map.index(c.field);
        headings.append(quoted(neutralized(c.heading)));
    }
    m_buffer += headings.join(m_separator).toUtf8();
    m_buffer += "\r\n";
}

void ReportCsvWriter::addRow(const SqlRow &query)
{
    m_line.clear();
    bool first = true;
    // Cells follow m_columns, the same order as the headings, so each line has as many fields as
    // the header.
    for (const Column &c : m_columns) {
        if (!first)
            m_line += m_separator;
        first = false;
        m_line += cellText(query.value(c.index), c.format);
    }
    m_line += QLatin1String("\r\n");
    m_buffer += m_line.toUtf8();
    // The buffer is written out once it reaches 1 MiB (1 << 20 bytes). A failure here only clears
    // m_ok, which the last flush then returns.
    if (m_buffer.size() >= (1 << 20))
        flush();
}

bool ReportCsvWriter::flush()
{
    if (!m_buffer.isEmpty()) {
        // A short write marks the writer failed for good. The buffer is cleared anyway, so every
        // later flush also returns false.
        if (m_device->write(m_buffer) != m_buffer.size())
            m_ok = false;
        m_buffer.clear();
    }
    return m_ok;
}

// The value passed to step counts pages from 1, so after the last page it equals pageCount. Any
// false from addPage, newPage or progress ends the output at once.
bool writeReportPdf(ReportDocument &document, QIODevice *device, ReportFeedback *progress)
{
    const QString creator = QCoreApplication::translate("ReportOutput", "Relatórios %1")
                                .arg(document.definition().code);
    if (ReportPdfWriter::canEmbed(document.textCache())) {
        ReportPdfWriter writer(device, document.textCache(), document.pageSize());
        writer.setTitle(document.definition().title);
        writer.setCreator(creator);
        if (!writer.begin())
            return false;
        ReportPageItems items;
        for (int page = 0; page < document.pageCount(); ++page) {
            document.collectPage(page, items);
            if (!writer.addPage(items))
                return false;
            if (progress && !progress->step(page + 1))
                return false;
        }
        return writer.finish();
    }

    // Fonts without TrueType outlines: Qt's PDF engine embeds them.
    QPdfWriter writer(device);
    writer.setResolution(72); // one device unit is one point, the document's unit
    // A4 with zero margins, measured in points, turned by the document's orientation. The
    // embedding path above uses document.pageSize() instead.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), document.orientation(),
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    writer.setTitle(document.definition().title);
    writer.setCreator(creator);
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    for (int page = 0; page < document.pageCount(); ++page) {
        if (page > 0 && !writer.newPage())
            return false;
        document.paintPage(&painter, page);
        // On a stop the painter is ended before returning, so it is not left active on the writer.
        if (progress && !progress->step(page + 1)) {
            painter.end();
            return false;
        }
    }
    return painter.end();
}

namespace {

// Passes the run's feedback on, and stops the run once the writer failed (a full disk).
class PdfFeedback : public ReportFeedback
{
public:
    PdfFeedback(ReportFeedback *feedback, const ReportPdfWriter &writer)
        : m_feedback(feedback)
        , m_writer(writer)
    {}
    void setPhase(const QString &text, qint64 maximum) override
    {
        if (m_feedback)
            m_feedback->setPhase(text, maximum);
    }
    bool step(qint64 value) override
    {
        // A failed writer ends the run at the next step even if nobody cancelled.
        if (!m_writer.ok())
            return false;
        return !m_feedback || m_feedback->step(value);
    }
    bool cancelled() const override { return m_feedback && m_feedback->cancelled(); }

private:
    ReportFeedback *m_feedback;
    const ReportPdfWriter &m_writer;
};

} // namespace

ReportExporter::Result writeReportPdf(ReportRun &run, QIODevice *device, ReportFeedback *feedback)
{
    using Result = ReportExporter::Result;
    const ReportDefinition &def = run.definition();
    // This document is built first so canEmbed can inspect its text cache. On the streaming path
    // it is also the document that lays out the rows.
    ReportDocument document(def, run.header());
    if (!ReportPdfWriter::canEmbed(document.textCache())) {
        // Fonts without TrueType outlines: the whole document through Qt's PDF engine.
        std::unique_ptr<ReportDocument> whole = run.document(feedback);
        if (!whole)
            return Result::Cancelled;
        if (writeReportPdf(*whole, device, feedback))
            return Result::Written;
        // A false from the document overload covers both a device failure and a stop;
        // feedback->cancelled() tells them apart.
        return feedback && feedback->cancelled() ? Result::Cancelled : Result::Failed;
    }

    // Each page is written as soon as it is laid out and then dropped: memory stays flat
    // whatever the number of rows. The page total is drawn at the end through one object.
    ReportPdfWriter writer(device, document.textCache(), document.pageSize());
    writer.setTitle(def.title);
    writer.setCreator(QCoreApplication::translate("ReportOutput", "Relatórios %1").arg(def.code));
    if (!writer.begin())
        return Result::Failed;
    ReportPageItems items;
    // The sink is called for each finished page. collectPage refills the one reused items buffer,
    // and the page goes to the writer at once.
    document.setPageSink([&](int page) {
        document.collectPage(page, items);
        writer.addPage(items);
    });
    PdfFeedback pdfFeedback(feedback, writer);
    if (!run.rows(
            &pdfFeedback, [&](const QSqlRecord &record) { document.setRecord(record); },
            [&](const SqlRow &row) { document.addRow(row); }))
        return writer.ok() ? Result::Cancelled : Result::Failed;
    // finish must come before the counts and before pageTotalRun are read.
    document.finish();
    run.setCounts(document.rowCount(), document.pageCount());
    return writer.finish(document.pageTotalRun()) ? Result::Written : Result::Failed;
}
