#pragma once

#include "reportdefinition.h"
#include "reportexporter.h"
#include "reportrender.h"
#include "reportscore_global.h"

#include <QByteArray>
#include <QVariant>

#include <vector>

class QIODevice;
class SqlRow;
class QSqlRecord;
class ReportFeedback;
class ReportRun;

// Writes the rows of a report as CSV: a header row of the headings, one line per row of the
// query (the fields of the groups first, then the columns), lines ending in CRLF, fields
// holding the separator, a quote or a line break between quotes with quotes doubled (RFC 4180).
// In both styles a text that a spreadsheet would take for a formula (starting with = + - @, a
// tab or a carriage return, and not a plain number) gets a leading apostrophe.
//   Raw:       UTF-8 without a byte order mark, ',' separator, ISO dates, numbers with a point.
//   Brazilian: what Excel and LibreOffice in Portuguese open by double-click: UTF-8 with a byte
//              order mark, ';' separator, dates dd/mm/aaaa, numbers with a decimal comma and no
//              thousands separator; codes of digits only are written as ="0012" so leading
//              zeros stay (the only formula the writer makes, and it holds digits only).
class REPORTSCORE_EXPORT ReportCsvWriter
{
public:
    enum Style { Raw, Brazilian };
    ReportCsvWriter(const ReportDefinition &definition, QIODevice *device, Style style = Raw);
    // Maps the fields and writes the header row.
    void setRecord(const QSqlRecord &record);
    void addRow(const SqlRow &query);
    // Writes what is buffered; false when the device refused it.
    bool flush();

    QString quoted(const QString &field) const;
    // The text with a leading apostrophe when a spreadsheet would read it as a formula.
    static QString neutralized(const QString &text);
    // The text of a value in a style.
    QString cellText(const QVariant &value, const ReportFormat &format) const;

private:
    struct Column
    {
        QString field;
        QString heading;
        ReportFormat format;
        int index = -1;
    };
    const ReportDefinition &m_definition;
    QIODevice *m_device;
    Style m_style;
    QChar m_separator;
    std::vector<Column> m_columns;
    QString m_line;
    QByteArray m_buffer;
    bool m_ok = true;
};

// The columns a flat export writes (CSV, XLSX): the fields of the groups (the key when a group
// names none), then the columns; a field appears once.
struct REPORTSCORE_EXPORT ReportFlatColumn
{
    QString field;
    QString heading;
    ReportFormat format;
    double width = 0; // the definition's relative width; 0 for group fields
};
REPORTSCORE_EXPORT std::vector<ReportFlatColumn> reportFlatColumns(const ReportDefinition &def);

// Writes the pages of a document as PDF; false when the device failed or progress said stop.
REPORTSCORE_EXPORT bool writeReportPdf(ReportDocument &document, QIODevice *device,
                                       ReportFeedback *progress);
// Reads a run and writes it as PDF.
REPORTSCORE_EXPORT ReportExporter::Result writeReportPdf(ReportRun &run, QIODevice *device,
                                                         ReportFeedback *feedback);
