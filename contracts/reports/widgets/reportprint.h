#pragma once

#include "reportswidgets_global.h"

class QPrinter;
class ReportDocument;
class ReportProgress;

// Prints the pages of a document (the printer's page range and copies); false when progress
// said stop or the printer failed.
REPORTSWIDGETS_EXPORT bool printReportDocument(ReportDocument &document, QPrinter *printer,
                                               ReportProgress *progress);
// Sets a printer to the document's page: A4 in its orientation, full page.
REPORTSWIDGETS_EXPORT void setupReportPrinter(QPrinter *printer, const ReportDocument &document);
