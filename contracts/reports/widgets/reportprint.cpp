/*
 * Prints a report document by scaling each page from points to printer dots. setupReportPrinter
 * gives the printer a borderless A4 page in the document's orientation, and printReportDocument
 * then fills it within the chosen page range, reporting each page to an optional progress that can
 * stop the job.
 */
#include "reportprint.h"

#include "reportprogress.h"
#include "reportrender.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

void setupReportPrinter(QPrinter *printer, const ReportDocument &document)
{
    printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), document.orientation(),
                                       QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    printer->setFullPage(true);
    printer->setDocName(document.definition().title);
}

bool printReportDocument(ReportDocument &document, QPrinter *printer, ReportProgress *progress)
{
    int first = 1;
    int last = document.pageCount();
    // A fromPage of 0 means no range was chosen, and a toPage of 0 runs to the last page of the
    // document.
    if (printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
        first = qMax(1, printer->fromPage());
        last = qMin(last, printer->toPage() > 0 ? printer->toPage() : last);
    }
    if (first > last)
        return true;
    // When the printer makes copies itself, one pass is enough; otherwise three copies of pages 1
    // to 4 print twelve pages.
    const int copies = printer->supportsMultipleCopies() ? 1 : qMax(1, printer->copyCount());
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    // The page is laid out in points; the printer counts in its own dots.
    const QRectF paper = printer->paperRect(QPrinter::DevicePixel);
    // The smaller ratio keeps the whole page on the paper without distorting it.
    const qreal scale = qMin(paper.width() / document.pageSize().width(),
                             paper.height() / document.pageSize().height());
    bool firstPage = true;
    int done = 0;
    for (int copy = 0; copy < copies; ++copy) {
        for (int page = first; page <= last; ++page) {
            if (!firstPage && !printer->newPage()) {
                painter.end();
                return false;
            }
            firstPage = false;
            painter.save();
            painter.scale(scale, scale);
            document.paintPage(&painter, page - 1);
            painter.restore();
            if (progress && !progress->step(++done)) {
                printer->abort();
                painter.end();
                return false;
            }
        }
    }
    return painter.end();
}
