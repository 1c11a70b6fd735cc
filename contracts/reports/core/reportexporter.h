#pragma once

#include "reportscore_global.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QIODevice;
class ReportFeedback;
class ReportRun;

// One file format a report is written in. The registry below finds it by the file's suffix;
// the save dialog's filters, the command line's suffixes and the help texts come from it, so a
// new format is one exporter and one registration (reportexporters.cpp).
class REPORTSCORE_EXPORT ReportExporter
{
public:
    enum class Result { Written, Cancelled, Failed };

    virtual ~ReportExporter() = default;
    // The suffixes without the leading dot, lower case, the first one the default ("raw.csv").
    virtual QStringList suffixes() const = 0;
    // The format's name in the save dialog ("Documento PDF").
    virtual QString name() const = 0;
    // Writes one run to the device, reading its rows through ReportRun::rows. Cancelled when
    // the feedback stopped it, Failed when the device refused the data (the device's error then
    // says why); raises for database and definition errors.
    virtual Result write(ReportRun &run, QIODevice *device, ReportFeedback *feedback) const = 0;

    // "Documento PDF (*.pdf)"
    QString filter() const;
};

namespace ReportExporters {

// Every format, in the order the save dialog shows them.
REPORTSCORE_EXPORT const std::vector<const ReportExporter *> &all();
// The format of a file name by its longest matching suffix (case ignored); null when none.
REPORTSCORE_EXPORT const ReportExporter *forPath(const QString &path);
// Every suffix with its dot, in the order of all() (".pdf", ".xlsx", ...).
REPORTSCORE_EXPORT QStringList suffixes();
// ".pdf, .xlsx, .raw.csv ou .csv", plus any extra suffixes the caller writes itself.
REPORTSCORE_EXPORT QString suffixText(const QStringList &extra = {});
// The save dialog's filters, one per format, joined by ";;".
REPORTSCORE_EXPORT QString fileDialogFilters();

} // namespace ReportExporters
