#pragma once

#include "reportswidgets_global.h"

#include <QAbstractScrollArea>
#include <QDialog>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QRectF>
#include <QTimer>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class ReportDocument;
class ReportQuery;

// The pages of a report one under the other; paints only the pages in sight.
class REPORTSWIDGETS_EXPORT ReportPageView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    enum FitMode { FitNone, FitWidth, FitPage };

    explicit ReportPageView(ReportDocument *document, QWidget *parent = nullptr);

    qreal zoom() const { return m_zoom; }
    void setZoom(qreal zoom);
    FitMode fitMode() const { return m_fit; }
    void setFitMode(FitMode mode);
    int currentPage() const; // 0-based, the page at the top of the view
    void goToPage(int page);
    // The document has new pages or lines.
    void documentChanged();
    // Pages painted by the last paint event (the view paints only what is in sight).
    int lastPaintedPages() const { return m_lastPainted; }
    // Marks a box of a page (in points) and scrolls it into sight; a page of -1 clears it.
    void setHighlight(int page, const QRectF &box);
    int highlightedPage() const { return m_highlightPage; }
    QRectF highlightedBox() const { return m_highlightBox; }

signals:
    void currentPageChanged(int page);
    void zoomChanged(qreal zoom);
    // A paint event drew this many pages (benchmarks time the first page by it).
    void painted(int pages);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    qreal pixelsPerPoint() const;
    QSizeF pagePixels() const;
    qreal pageTop(int page) const;
    void updateScrollBars();
    void applyFit();

    ReportDocument *m_document;
    qreal m_zoom = 1.0;
    FitMode m_fit = FitWidth;
    int m_lastPainted = 0;
    int m_lastReportedPage = -1;
    int m_highlightPage = -1;
    QRectF m_highlightBox;
};

// Finds texts on the pages of a report, ignoring case and accents ("goncalves" finds
// "Gonçalves"). Each drawn text is one place; a match is the box of the text holding it.
class REPORTSWIDGETS_EXPORT ReportTextFinder
{
public:
    struct Match
    {
        int page = -1;
        QRectF box; // in points
    };
    explicit ReportTextFinder(ReportDocument *document);
    // The next (or previous) place after the given one that holds the term, going round the
    // document; a page of -1 starts at the top (or the end). page -1 when nothing holds it.
    Match find(const QString &term, const Match &from, bool forward);
    // The texts of a page and their boxes, in drawing order.
    QList<QPair<QString, QRectF>> pageTexts(int page);

    static QString folded(const QString &text);

private:
    ReportDocument *m_document;
};

// The preview window of a run: the page view, page navigation, zoom and printing. When given
// an open query, it keeps reading rows in small slices between events, so the first page shows
// at once and the window stays responsive; closing it stops the reading.
class REPORTSWIDGETS_EXPORT ReportPreviewDialog : public QDialog
{
    Q_OBJECT
public:
    ReportPreviewDialog(std::shared_ptr<ReportDocument> document,
                        std::unique_ptr<ReportQuery> query, QWidget *parent = nullptr);
    ~ReportPreviewDialog() override;

    ReportPageView *pageView() const { return m_view; }
    ReportDocument *document() const { return m_document.get(); }
    bool isReading() const;
    // Stops reading; the report keeps the rows read and says it is incomplete.
    void stopReading();
    // Reads the remaining rows now, with a progress dialog; false when cancelled or failed.
    bool readAll();
    // Asks for a printer and prints the whole report.
    void print();
    // The find bar: its text box, and what the last search found.
    QLineEdit *findText() const { return m_findText; }
    ReportTextFinder::Match lastFound() const { return m_found; }
    QComboBox *zoomBox() const { return m_zoom; }
    QString statusText() const;
    // The formats a report can be saved in, as save-dialog filters (the exporter registry).
    static QString saveFilters();
    // What "Salvar como…" (Ctrl+S) does: writes the report to a file it asks for and returns
    // its path (empty when the user gave none). Without one the button is hidden.
    void setSaveAction(std::function<QString()> action);
    // Runs the save action, as the button does.
    void saveAs();

signals:
    void readingFinished();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void readSlice();
    void updateStatus();
    void updatePageControls();
    void zoomTextChosen(int index);
    void zoomTyped();
    void showZoom();
    void openFind();
    void findNext(bool forward);

    std::shared_ptr<ReportDocument> m_document;
    std::unique_ptr<ReportQuery> m_query;
    QTimer m_readTimer;
    bool m_inSlice = false; // a slice waits for its rows: the timer starts no second one
    ReportPageView *m_view = nullptr;
    QToolButton *m_first = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QToolButton *m_last = nullptr;
    QSpinBox *m_page = nullptr;
    QLabel *m_pageCount = nullptr;
    QComboBox *m_zoom = nullptr;
    QWidget *m_findBar = nullptr;
    QLineEdit *m_findText = nullptr;
    QLabel *m_findStatus = nullptr;
    ReportTextFinder::Match m_found;
    QLabel *m_status = nullptr;
    QPushButton *m_stop = nullptr;
    QPushButton *m_save = nullptr;
    std::function<QString()> m_saveAction;
    QString m_failure;
};
