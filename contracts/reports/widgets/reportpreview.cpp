/*
 * Shows a report document as a scrolling column of pages and fills it in while rows are still
 * arriving. ReportPageView lays the pages out at the current zoom, with a fixed gap around each
 * page, and paints only the pages in sight. ReportTextFinder rebuilds the text of each page from
 * its glyph runs and searches it with accents and case ignored. ReportPreviewDialog connects the
 * toolbar, the find bar and the status line to the view. After the first page has been painted, it
 * reads the remaining rows in short slices on a zero-interval timer. Printing first reads every
 * remaining row behind a progress window, so that the page count is final; printing throws when it
 * fails.
 */
#include "reportpreview.h"

#include "backgroundwait.h"
#include "errors.h"
#include "ptbr.h"
#include "reportexporter.h"
#include "reportoutput.h"
#include "reportprint.h"
#include "reportprogress.h"
#include "reportquery.h"
#include "reportrender.h"
#include "reportrun.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {
// Gap in pixels above the first page and between pages. pageTop, updateScrollBars, paintEvent and
// applyFit all use it, so they agree on where each page sits.
const int kGap = 16;
const qreal kMinZoom = 0.25;
const qreal kMaxZoom = 4.0;

QString number(qint64 n)
{
    return brazilianLocale().toString(qlonglong(n));
}

// Only exactly one takes the singular; zero reads "0 linhas".
QString lineCount(qint64 n)
{
    return n == 1 ? QCoreApplication::translate("ReportPreview", "1 linha")
                  : QCoreApplication::translate("ReportPreview", "%1 linhas").arg(number(n));
}

QString pageCount(qint64 n)
{
    return n == 1 ? QCoreApplication::translate("ReportPreview", "1 página")
                  : QCoreApplication::translate("ReportPreview", "%1 páginas").arg(number(n));
}
} // namespace

// ---------------------------------------------------------------------------------------------

ReportTextFinder::ReportTextFinder(ReportDocument *document)
    : m_document(document)
{}

// The search term and each page text are folded the same way. Folding can change a text's length,
// so offsets in the folded text do not map back to the original, and a match is reported only as
// the box of the whole text item.
QString ReportTextFinder::folded(const QString &text)
{
    // Letters without their accents, in lower case: "Gonçalves" -> "goncalves".
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out += c.toCaseFolded();
    return out;
}

// Each text item's run is turned back into characters through the cache's glyph-to-Unicode map.
// Boxes are in page points, the same space paintPage draws in, and the list keeps the page's
// drawing order.
QList<QPair<QString, QRectF>> ReportTextFinder::pageTexts(int page)
{
    QList<QPair<QString, QRectF>> texts;
    ReportPageItems items;
    m_document->collectPage(page, items);
    const ReportTextCache &cache = m_document->textCache();
    for (const ReportPageItems::Text &item : items.texts) {
        const ReportTextCache::Run &run = cache.run(item.run);
        const auto font = ReportTextCache::Font(run.font);
        QString text;
        for (quint32 i = 0; i < run.count; ++i) {
            const char32_t c = cache.unicodeOf(font, cache.glyphs()[run.first + i]);
            // A glyph with no known character maps to 0 and adds nothing, so the text can be
            // shorter than the run.
            if (c)
                text += QString::fromUcs4(&c, 1);
        }
        const qreal ascent = cache.rawFont(font).ascent();
        const qreal descent = cache.rawFont(font).descent();
        // item.y is the baseline, so the box starts one ascent above it and is ascent plus descent
        // tall.
        texts.append({text, QRectF(item.x, item.y - ascent, run.width, ascent + descent)});
    }
    return texts;
}

// Returns an empty Match when the term is blank, the document has no pages, or no item contains
// the term. The dialog reads the negative page of such a Match as "not found".
ReportTextFinder::Match ReportTextFinder::find(const QString &term, const Match &from, bool forward)
{
    const QString wanted = folded(term.simplified());
    const int pages = m_document->pageCount();
    if (wanted.isEmpty() || pages == 0)
        return {};
    // Places are ordered by page, then by drawing order on the page.
    int startPage = from.page < 0 ? (forward ? 0 : pages - 1) : from.page;
    // The loop runs pages + 1 times so that the start page is visited twice: first from the last
    // match onward, and last from its other end after wrapping. With 3 pages, starting on page 1
    // and going forward, it visits 1, 2, 0, 1.
    for (int step = 0; step <= pages; ++step) {
        // Taking the remainder twice keeps a backward step positive: start page 0, step 1, 3 pages
        // gives ((-1 % 3) + 3) % 3 = 2.
        const int page = ((forward ? startPage + step : startPage - step) % pages + pages) % pages;
        const QList<QPair<QString, QRectF>> texts = pageTexts(page);
        // Where on this page the search starts: after (or before) the box found last.
        int index = forward ? 0 : int(texts.size()) - 1;
        // The previous match is found again by an exact box comparison. An empty box, as a new
        // search passes, matches no item, so that page is searched from its start (or its end when
        // going backward).
        if (step == 0 && from.page >= 0) {
            for (int i = 0; i < texts.size(); ++i)
                if (texts.at(i).second == from.box) {
                    index = forward ? i + 1 : i - 1;
                    break;
                }
        }
        // Each text item is tested on its own, so a term split across two items is not found.
        for (int i = index; i >= 0 && i < texts.size(); i += forward ? 1 : -1)
            if (folded(texts.at(i).first).contains(wanted))
                return {page, texts.at(i).second};
    }
    return {};
}

// ---------------------------------------------------------------------------------------------

ReportPageView::ReportPageView(ReportDocument *document, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_document(document)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

// A point is 1/72 inch. At 96 logical dpi and zoom 1, this gives 1.333 pixels per point.
qreal ReportPageView::pixelsPerPoint() const
{
    return m_zoom * logicalDpiX() / 72.0;
}

QSizeF ReportPageView::pagePixels() const
{
    return m_document->pageSize() * pixelsPerPoint();
}

// Content y of a page's top edge. For a page 1000 px tall, page 2 starts at 16 + 2 × 1016 = 2048.
qreal ReportPageView::pageTop(int page) const
{
    return kGap + page * (pagePixels().height() + kGap);
}

// The current page is read before m_zoom changes, because currentPage depends on the zoom; after
// the scroll range is rebuilt, the view returns to that page. This does not touch the fit mode, so
// callers set FitNone first.
void ReportPageView::setZoom(qreal zoom)
{
    zoom = qBound(kMinZoom, zoom, kMaxZoom);
    const int page = currentPage();
    m_zoom = zoom;
    updateScrollBars();
    goToPage(page);
    viewport()->update();
    emit zoomChanged(m_zoom);
}

// A page of -1 clears the highlight; the box is in page points.
void ReportPageView::setHighlight(int page, const QRectF &box)
{
    m_highlightPage = page;
    m_highlightBox = box;
    if (page >= 0) {
        // Scroll so the box is in sight, a little below the top when it was not.
        const qreal scale = pixelsPerPoint();
        const qreal top = pageTop(page) + box.top() * scale;
        const qreal bottom = pageTop(page) + box.bottom() * scale;
        QScrollBar *bar = verticalScrollBar();
        // The view scrolls only when an edge of the box is out of sight, and then puts the box's
        // top a third of the way down the viewport; the scroll bar clamps the value to its range.
        if (top < bar->value() || bottom > bar->value() + viewport()->height())
            bar->setValue(int(top - viewport()->height() / 3));
    }
    viewport()->update();
}

void ReportPageView::setFitMode(FitMode mode)
{
    m_fit = mode;
    applyFit();
}

// The fitting zoom is the ratio of the viewport, less a gap on each side, to the page at zoom 1. A
// 900 px wide viewport and a 595 pt page at 96 dpi (793 px) give (900 − 32) / 793 ≈ 1.09.
void ReportPageView::applyFit()
{
    if (m_fit == FitNone)
        return;
    const QSizeF page = m_document->pageSize() * (logicalDpiX() / 72.0);
    const qreal byWidth = (viewport()->width() - 2.0 * kGap) / page.width();
    const qreal byHeight = (viewport()->height() - 2.0 * kGap) / page.height();
    const qreal zoom = m_fit == FitWidth ? byWidth : qMin(byWidth, byHeight);
    // A viewport narrower than two gaps gives a zero or negative zoom, which is skipped. A zoom
    // equal to the current one does not rebuild the scroll bars or emit zoomChanged.
    if (zoom > 0 && !qFuzzyCompare(zoom, m_zoom)) {
        const int page = currentPage();
        m_zoom = qBound(kMinZoom, zoom, kMaxZoom);
        updateScrollBars();
        goToPage(page);
        emit zoomChanged(m_zoom);
    }
    viewport()->update();
}

// A page counts as current once the scroll position is within a third of a page step of its top.
// With a step of 1016 and a value of 700: (700 + 338) / 1016 = 1.02, so page 1. An empty document
// gives 0.
int ReportPageView::currentPage() const
{
    const qreal step = pagePixels().height() + kGap;
    const int page = int((verticalScrollBar()->value() + step / 3) / step);
    return qBound(0, page, qMax(0, m_document->pageCount() - 1));
}

void ReportPageView::goToPage(int page)
{
    page = qBound(0, page, qMax(0, m_document->pageCount() - 1));
    // pageTop − kGap equals page × step, which leaves the page's top one gap below the viewport's
    // top edge.
    verticalScrollBar()->setValue(int(pageTop(page) - kGap));
}

void ReportPageView::documentChanged()
{
    updateScrollBars();
    viewport()->update();
}

void ReportPageView::updateScrollBars()
{
    const QSizeF page = pagePixels();
    // The height counts at least one page, so an empty document still has a sized, scrollable
    // area.
    const int pages = qMax(1, m_document->pageCount());
    const qreal height = kGap + pages * (page.height() + kGap);
    const qreal width = page.width() + 2 * kGap;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, qMax(0, int(height) - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0, qMax(0, int(width) - viewport()->width()));
}

void ReportPageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The range must follow the new viewport size even when applyFit finds the zoom unchanged and
    // rebuilds nothing.
    updateScrollBars();
    applyFit();
}

// The deltas are ignored: paintEvent places every page from the scroll bar values, so the whole
// viewport is repainted. currentPageChanged fires only when the page actually changes.
void ReportPageView::scrollContentsBy(int, int)
{
    viewport()->update();
    const int page = currentPage();
    if (page != m_lastReportedPage) {
        m_lastReportedPage = page;
        emit currentPageChanged(page);
    }
}

void ReportPageView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Dark));
    const QSizeF page = pagePixels();
    const qreal contentWidth = page.width() + 2 * kGap;
    // A page narrower than the viewport is centred and the horizontal scroll bar is ignored;
    // otherwise the page scrolls with it.
    const qreal x = contentWidth < viewport()->width() ? (viewport()->width() - page.width()) / 2
                                                       : kGap - horizontalScrollBar()->value();
    const qreal top = verticalScrollBar()->value();
    const qreal bottom = top + viewport()->height();
    const qreal step = page.height() + kGap;
    // First page that can reach the viewport: a top of 2100 with a step of 1016 gives (2100 − 16)
    // / 1016 = page 2.
    const int first = qMax(0, int((top - kGap) / step));
    m_lastPainted = 0;
    for (int i = first; i < m_document->pageCount(); ++i) {
        const qreal y = pageTop(i) - top;
        // y + top is the page's top in content pixels; drawing stops at the first page that starts
        // below the viewport.
        if (y + top > bottom)
            break;
        const QRectF rect(x, y, page.width(), page.height());
        painter.fillRect(rect.translated(3, 3), QColor(0, 0, 0, 60));
        painter.fillRect(rect, Qt::white);
        painter.save();
        painter.setClipRect(rect);
        painter.translate(rect.topLeft());
        // From here on the painter works in page points, so paintPage and the highlight box need
        // no scaling of their own.
        painter.scale(pixelsPerPoint(), pixelsPerPoint());
        m_document->paintPage(&painter, i);
        if (i == m_highlightPage) {
            const QRectF box = m_highlightBox.adjusted(-1, -1, 1, 1);
            painter.fillRect(box, QColor(255, 200, 0, 110));
            // A pen width of 0 is Qt's cosmetic pen, one pixel wide at any zoom.
            painter.setPen(QPen(QColor(230, 140, 0), 0));
            painter.drawRect(box);
        }
        painter.restore();
        ++m_lastPainted;
    }
    emit painted(m_lastPainted);
}

// Zooming from the keyboard switches the fit off first, so that a later resize does not replace
// the chosen zoom. Home and End without Ctrl go on to the scroll area's own handling.
void ReportPageView::keyPressEvent(QKeyEvent *event)
{
    const int page = currentPage();
    switch (event->key()) {
    case Qt::Key_PageDown:
        goToPage(page + 1);
        return;
    case Qt::Key_PageUp:
        goToPage(page - 1);
        return;
    case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier) {
            goToPage(0);
            return;
        }
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier) {
            goToPage(m_document->pageCount() - 1);
            return;
        }
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        if (event->modifiers() & Qt::ControlModifier) {
            m_fit = FitNone;
            setZoom(m_zoom * 1.25);
            return;
        }
        break;
    case Qt::Key_Minus:
        if (event->modifiers() & Qt::ControlModifier) {
            m_fit = FitNone;
            setZoom(m_zoom / 1.25);
            return;
        }
        break;
    default:
        break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void ReportPageView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        m_fit = FitNone;
        // Only the direction of the wheel counts: each notch multiplies or divides the zoom by
        // 1.15, within the limits setZoom applies.
        setZoom(event->angleDelta().y() > 0 ? m_zoom * 1.15 : m_zoom / 1.15);
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

// ---------------------------------------------------------------------------------------------

ReportPreviewDialog::ReportPreviewDialog(std::shared_ptr<ReportDocument> document,
                                         std::unique_ptr<ReportQuery> query, QWidget *parent)
    : QDialog(parent)
    , m_document(std::move(document))
    , m_query(std::move(query))
{
    // Closing deletes the dialog, and its destructor stops any reading still in progress.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowTitle(tr("Visualização - %1").arg(m_document->definition().title));
    setModal(false);

    auto button = [this](const QString &text, const QString &tip, QStyle::StandardPixmap icon) {
        auto *b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(tip);
        b->setIcon(style()->standardIcon(icon));
        b->setAutoRaise(true);
        return b;
    };
    m_first =
        button(tr("Primeira"), tr("Primeira página (Ctrl+Home)"), QStyle::SP_MediaSkipBackward);
    m_previous = button(tr("Anterior"), tr("Página anterior (PgUp)"), QStyle::SP_MediaSeekBackward);
    m_next = button(tr("Próxima"), tr("Próxima página (PgDn)"), QStyle::SP_MediaSeekForward);
    m_last = button(tr("Última"), tr("Última página (Ctrl+End)"), QStyle::SP_MediaSkipForward);
    m_page = new QSpinBox(this);
    m_page->setRange(1, 1);
    m_page->setAccelerated(true);
    m_page->setToolTip(tr("Página"));
    m_pageCount = new QLabel(this);
    m_zoom = new QComboBox(this);
    // Editable, so it always shows the real zoom and takes a typed one ("130" or "130%").
    m_zoom->setEditable(true);
    m_zoom->setInsertPolicy(QComboBox::NoInsert);
    m_zoom->addItem(tr("Largura da página"));
    m_zoom->addItem(tr("Página inteira"));
    for (int percent : {50, 75, 100, 125, 150, 200, 300})
        m_zoom->addItem(QStringLiteral("%1%").arg(percent), percent);
    m_zoom->setMinimumContentsLength(16);
    m_zoom->setToolTip(tr("Zoom (Ctrl+roda do mouse, Ctrl++ e Ctrl+-)"));
    auto *find =
        button(tr("Localizar"), tr("Localizar texto (Ctrl+F)"), QStyle::SP_FileDialogContentsView);
    auto *print = new QPushButton(tr("&Imprimir..."), this);
    print->setIcon(QIcon(QStringLiteral(":/forms/images/print.png")));
    print->setToolTip(tr("Imprimir (Ctrl+P)"));
    m_save = new QPushButton(tr("&Salvar como..."), this);
    m_save->setIcon(QIcon(QStringLiteral(":/forms/images/saveas.png")));
    m_save->setToolTip(
        tr("Salvar o relatório em um arquivo: %1 (Ctrl+S)").arg(ReportExporters::suffixText()));
    // Shown only once setSaveAction gives the button something to do.
    m_save->hide();
    auto *close = new QPushButton(tr("&Fechar"), this);
    m_status = new QLabel(this);
    m_stop = new QPushButton(tr("&Parar leitura"), this);
    // Enter belongs to the zoom and find boxes: no button of the window is a default one
    // (Enter there would otherwise print).
    for (QPushButton *b : {print, m_save, close, m_stop})
        b->setAutoDefault(false);

    m_view = new ReportPageView(m_document.get(), this);

    // The find bar, shown by Ctrl+F: Enter or F3 finds the next place, Shift+Enter or
    // Shift+F3 the previous one, Esc hides it.
    m_findBar = new QWidget(this);
    m_findText = new QLineEdit(m_findBar);
    m_findText->setPlaceholderText(tr("Texto a localizar"));
    m_findText->setClearButtonEnabled(true);
    auto *findPrevious = new QToolButton(m_findBar);
    findPrevious->setText(tr("Anterior"));
    findPrevious->setToolTip(tr("Ocorrência anterior (Shift+F3)"));
    findPrevious->setAutoRaise(true);
    auto *findNextButton = new QToolButton(m_findBar);
    findNextButton->setText(tr("Próxima"));
    findNextButton->setToolTip(tr("Próxima ocorrência (F3)"));
    findNextButton->setAutoRaise(true);
    auto *findClose = new QToolButton(m_findBar);
    findClose->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    findClose->setToolTip(tr("Fechar a busca (Esc)"));
    findClose->setAutoRaise(true);
    m_findStatus = new QLabel(m_findBar);
    auto *findLayout = new QHBoxLayout(m_findBar);
    findLayout->setContentsMargins(6, 2, 6, 2);
    findLayout->addWidget(new QLabel(tr("Localizar:"), m_findBar));
    findLayout->addWidget(m_findText, 1);
    findLayout->addWidget(findPrevious);
    findLayout->addWidget(findNextButton);
    findLayout->addWidget(m_findStatus, 1);
    findLayout->addWidget(findClose);
    m_findBar->hide();

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(6, 4, 6, 4);
    bar->addWidget(m_first);
    bar->addWidget(m_previous);
    bar->addWidget(new QLabel(tr("Página"), this));
    bar->addWidget(m_page);
    bar->addWidget(m_pageCount);
    bar->addWidget(m_next);
    bar->addWidget(m_last);
    bar->addSpacing(16);
    bar->addWidget(new QLabel(tr("Zoom"), this));
    bar->addWidget(m_zoom);
    bar->addWidget(find);
    bar->addStretch(1);
    bar->addWidget(m_save);
    bar->addWidget(print);
    bar->addWidget(close);
    auto *status = new QHBoxLayout;
    status->setContentsMargins(6, 2, 6, 4);
    status->addWidget(m_status, 1);
    status->addWidget(m_stop);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_findBar);
    layout->addLayout(status);

    connect(m_first, &QToolButton::clicked, this, [this] { m_view->goToPage(0); });
    connect(m_previous, &QToolButton::clicked, this,
            [this] { m_view->goToPage(m_view->currentPage() - 1); });
    connect(m_next, &QToolButton::clicked, this,
            [this] { m_view->goToPage(m_view->currentPage() + 1); });
    connect(m_last, &QToolButton::clicked, this,
            [this] { m_view->goToPage(m_document->pageCount() - 1); });
    // The spin box also changes when updatePageControls follows the view; the comparison avoids a
    // jump when it already shows the current page.
    connect(m_page, &QSpinBox::valueChanged, this, [this](int page) {
        if (m_view->currentPage() != page - 1)
            m_view->goToPage(page - 1);
    });
    connect(m_view, &ReportPageView::currentPageChanged, this,
            [this](int) { updatePageControls(); });
    connect(m_zoom, &QComboBox::activated, this, &ReportPreviewDialog::zoomTextChosen);
    connect(m_zoom->lineEdit(), &QLineEdit::returnPressed, this, &ReportPreviewDialog::zoomTyped);
    connect(m_view, &ReportPageView::zoomChanged, this, &ReportPreviewDialog::showZoom);
    connect(find, &QToolButton::clicked, this, &ReportPreviewDialog::openFind);
    connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this,
            &ReportPreviewDialog::openFind);
    connect(new QShortcut(QKeySequence::FindNext, this), &QShortcut::activated, this,
            [this] { findNext(true); });
    connect(new QShortcut(QKeySequence::FindPrevious, this), &QShortcut::activated, this,
            [this] { findNext(false); });
    // returnPressed carries no modifiers, so the direction comes from the keyboard state at that
    // moment.
    connect(m_findText, &QLineEdit::returnPressed, this,
            [this] { findNext(!(QApplication::keyboardModifiers() & Qt::ShiftModifier)); });
    connect(m_findText, &QLineEdit::textEdited, this, [this] {
        // A new term is looked for from the page in sight.
        m_found = {};
        m_findStatus->clear();
    });
    connect(findPrevious, &QToolButton::clicked, this, [this] { findNext(false); });
    connect(findNextButton, &QToolButton::clicked, this, [this] { findNext(true); });
    connect(findClose, &QToolButton::clicked, this, [this] {
        m_findBar->hide();
        m_view->setHighlight(-1, {});
        m_view->setFocus();
    });
    // print throws when the reading or the printer fails, so it runs inside guarded.
    connect(print, &QPushButton::clicked, this, [this] { guarded([this] { this->print(); }); });
    connect(m_save, &QPushButton::clicked, this, &ReportPreviewDialog::saveAs);
    connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this,
            &ReportPreviewDialog::saveAs);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(m_stop, &QPushButton::clicked, this, &ReportPreviewDialog::stopReading);
    connect(&m_readTimer, &QTimer::timeout, this, &ReportPreviewDialog::readSlice);

    // A4 at the width of the window, as tall as the screen allows.
    QSize size(900, 1000);
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    resize(size);

    // The rest of the rows are read once the first page is on screen.
    if (m_query && !m_document->isFinished()) {
        // The flag is shared by every copy of the lambda, so only the first paint that draws at
        // least one page starts the reading. The zero-interval timer then calls readSlice on each
        // pass of the event loop.
        auto started = std::make_shared<bool>(false);
        connect(m_view, &ReportPageView::painted, this, [this, started](int pages) {
            if (*started || pages == 0)
                return;
            *started = true;
            if (isReading())
                m_readTimer.start(0);
        });
    }
    updateStatus();
    updatePageControls();
    showZoom();
    m_view->setFocus();
}

// Stops the timer before releasing the query, so no slice can start on a query that is going away.
ReportPreviewDialog::~ReportPreviewDialog()
{
    m_readTimer.stop();
    m_query.reset();
}

bool ReportPreviewDialog::isReading() const
{
    return m_query && !m_document->isFinished();
}

// Reads one bounded portion of rows into the document. It then updates the view, the status line
// and the page controls, and emits readingFinished once reading has ended for any reason.
void ReportPreviewDialog::readSlice()
{
    if (!isReading()) {
        m_readTimer.stop();
        return;
    }
    // The wait below lets the window keep painting while the server is slow, so a timer tick can
    // arrive during a slice; this flag turns that nested call away.
    if (m_inSlice)
        return;
    const QScopedValueRollback<bool> inSlice(m_inSlice, true);
    const int before = m_document->pageCount();
    try {
        ReportDocument *document = m_document.get();
        // A slice is short; should the server stall, the window still paints and offers to
        // stop reading.
        WindowWait wait(tr("Lendo os dados do relatório..."), 150);
        m_query->setWait(&wait);
        const bool done =
            m_query->read([document](const SqlRow &row) { document->addRow(row); }, 25);
        m_query->setWait(nullptr);
        // A stop requested through the wait ends the reading like the Stop button: the document is
        // closed as incomplete.
        if (m_query->stopped()) {
            stopReading();
            return;
        }
        if (done) {
            m_document->finish();
            m_query.reset();
        }
    } catch (const EAppError &e) {
        m_failure = e.message();
        m_query.reset();
        m_document->finishInterrupted(tr("Leitura interrompida por um erro: o "
                                         "relatório está incompleto e sem totais."));
        messagePresenter()->show(MessagePresenter::Kind::Error, e.message());
    } catch (...) {
        m_query.reset();
        m_document->finishInterrupted(tr("Leitura interrompida por um erro: o "
                                         "relatório está incompleto e sem totais."));
        reportException(std::current_exception());
    }
    if (!isReading())
        m_readTimer.stop();
    // The view is refreshed only when pages were added or reading has ended, so slices that add no
    // page cost no repaint.
    if (m_document->pageCount() != before || !isReading())
        m_view->documentChanged();
    updateStatus();
    updatePageControls();
    if (!isReading())
        emit readingFinished();
}

// Closes the document as interrupted; the document is told it is incomplete and without totals.
void ReportPreviewDialog::stopReading()
{
    if (!isReading())
        return;
    m_readTimer.stop();
    m_query.reset();
    m_document->finishInterrupted(tr("Leitura interrompida pelo usuário: o relatório "
                                     "está incompleto e sem totais."));
    m_view->documentChanged();
    updateStatus();
    updatePageControls();
    emit readingFinished();
}

// Reads every remaining row at once behind a progress window. When the user cancels, it returns
// false and restarts the slice timer, so reading goes on in the background. EAbort is passed on
// untouched; any other error closes the document as interrupted and is then rethrown.
bool ReportPreviewDialog::readAll()
{
    if (!isReading())
        return true;
    m_readTimer.stop();
    bool cancel = false;
    ReportProgress progress(this, this, windowTitle(), &cancel);
    progress.setPhase(tr("Lendo os dados do relatório..."), 0);
    ReportDocument *document = m_document.get();
    try {
        if (!ReportRun::readRows(*m_query, &progress,
                                 [document](const SqlRow &row) { document->addRow(row); })) {
            m_readTimer.start(0);
            return false;
        }
    } catch (const EAbort &) {
        throw;
    } catch (...) {
        m_query.reset();
        m_document->finishInterrupted(tr("Leitura interrompida por um erro: o "
                                         "relatório está incompleto e sem totais."));
        m_view->documentChanged();
        updateStatus();
        updatePageControls();
        throw;
    }
    m_document->finish();
    m_query.reset();
    m_view->documentChanged();
    updateStatus();
    updatePageControls();
    emit readingFinished();
    return true;
}

void ReportPreviewDialog::print()
{
    if (!readAll())
        return;
    QPrinter printer(QPrinter::HighResolution);
    setupReportPrinter(&printer, *m_document);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(tr("Imprimir"));
    dialog.setMinMax(1, m_document->pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // "Current page" in the print dialog becomes the page in view, converted to the printer's
    // 1-based numbering.
    if (printer.printRange() == QPrinter::CurrentPage)
        printer.setFromTo(m_view->currentPage() + 1, m_view->currentPage() + 1);
    bool cancel = false;
    ReportProgress progress(this, this, tr("Imprimir"), &cancel);
    progress.setPhase(tr("Imprimindo..."), m_document->pageCount());
    // A cancelled print also returns false; only a failure without a cancel raises an error.
    if (!printReportDocument(*m_document, &printer, &progress) && !progress.cancelled())
        throw EAppError(tr("Não foi possível imprimir o relatório."));
}

void ReportPreviewDialog::updateStatus()
{
    const QString lines = lineCount(m_document->rowCount());
    const QString pages = pageCount(m_document->pageCount());
    if (isReading()) {
        m_status->setText(tr("Lendo os dados: %1, %2 até agora...").arg(lines, pages));
        m_stop->show();
    } else {
        // Once reading has ended, a recorded failure replaces the counts.
        m_status->setText(m_failure.isEmpty() ? tr("%1 em %2.").arg(lines, pages) : m_failure);
        m_stop->hide();
    }
}

void ReportPreviewDialog::updatePageControls()
{
    const int pages = m_document->pageCount();
    const int current = m_view->currentPage();
    {
        // Blocks the spin box's signals so that setting its value does not send the view back to a
        // page.
        const QSignalBlocker blocker(m_page);
        m_page->setRange(1, qMax(1, pages));
        m_page->setValue(current + 1);
    }
    // While rows are still arriving the total page count is not known, so it shows as "…".
    m_pageCount->setText(isReading() ? tr("de …") : tr("de %1").arg(number(pages)));
    m_first->setEnabled(current > 0);
    m_previous->setEnabled(current > 0);
    m_next->setEnabled(current < pages - 1);
    m_last->setEnabled(current < pages - 1);
}

QString ReportPreviewDialog::statusText() const
{
    return m_status->text();
}

// Items 0 and 1 are the two fit modes; every other item carries its percent as item data.
void ReportPreviewDialog::zoomTextChosen(int index)
{
    if (index == 0) {
        m_view->setFitMode(ReportPageView::FitWidth);
    } else if (index == 1) {
        m_view->setFitMode(ReportPageView::FitPage);
    } else {
        m_view->setFitMode(ReportPageView::FitNone);
        m_view->setZoom(m_zoom->itemData(index).toInt() / 100.0);
    }
    showZoom();
}

void ReportPreviewDialog::zoomTyped()
{
    QString text = m_zoom->currentText();
    text.remove(QLatin1Char('%'));
    bool ok = false;
    const int percent = text.trimmed().toInt(&ok);
    if (ok && percent > 0) {
        // setFitMode(FitNone) only records the mode, since applyFit returns at once for FitNone.
        // setZoom then clamps: "1000" becomes 4.0 and shows as 400%.
        m_view->setFitMode(ReportPageView::FitNone);
        m_view->setZoom(percent / 100.0);
    }
    showZoom(); // a text that is no zoom gives way to the real one
}

// The box names the fit while one is on, otherwise the zoom as it is ("156%").
void ReportPreviewDialog::showZoom()
{
    const QSignalBlocker blocker(m_zoom);
    switch (m_view->fitMode()) {
    case ReportPageView::FitWidth:
        m_zoom->setCurrentIndex(0);
        break;
    case ReportPageView::FitPage:
        m_zoom->setCurrentIndex(1);
        break;
    case ReportPageView::FitNone: {
        const int percent = qRound(m_view->zoom() * 100);
        // A zoom that matches a preset selects that item; any other zoom leaves no item selected
        // and is written into the edit field, as in "156%".
        const int index = m_zoom->findData(percent);
        if (index >= 0)
            m_zoom->setCurrentIndex(index);
        else
            m_zoom->setCurrentIndex(-1);
        m_zoom->setEditText(QStringLiteral("%1%").arg(percent));
        break;
    }
    }
}

void ReportPreviewDialog::openFind()
{
    m_findBar->show();
    m_findText->setFocus(Qt::ShortcutFocusReason);
    m_findText->selectAll();
}

// With the bar hidden, the first F3 opens it and returns while the field is empty, so the user can
// type a term. A search with no previous match starts on the page in view with an empty box.
void ReportPreviewDialog::findNext(bool forward)
{
    if (!m_findBar->isVisible()) {
        openFind();
        if (m_findText->text().isEmpty())
            return;
    }
    if (m_findText->text().trimmed().isEmpty())
        return;
    ReportTextFinder finder(m_document.get());
    ReportTextFinder::Match from = m_found;
    if (from.page < 0)
        // A new search starts on the page in sight.
        from = {m_view->currentPage(), QRectF()};
    const ReportTextFinder::Match found = finder.find(m_findText->text(), from, forward);
    // When nothing is found, m_found is cleared so the next search starts again from the page in
    // view.
    if (found.page < 0) {
        m_found = {};
        m_view->setHighlight(-1, {});
        m_findStatus->setText(tr("Texto não encontrado."));
        return;
    }
    m_found = found;
    m_view->setHighlight(found.page, found.box);
    m_findStatus->setText(tr("Página %1").arg(number(found.page + 1)));
    // Showing the match can scroll the view, so the page controls are brought back into step.
    updatePageControls();
}

void ReportPreviewDialog::keyPressEvent(QKeyEvent *event)
{
    // Esc closes the find bar first; only when the bar is hidden does it reach QDialog, which
    // closes the window.
    if (event->key() == Qt::Key_Escape && m_findBar->isVisible()) {
        m_findBar->hide();
        m_view->setHighlight(-1, {});
        m_view->setFocus();
        return;
    }
    if (event->matches(QKeySequence::Print)) {
        guarded([this] { print(); });
        return;
    }
    QDialog::keyPressEvent(event);
}

// The action returns the path it wrote, or an empty text when nothing was saved. Without an action
// the button stays hidden and saveAs does nothing.
void ReportPreviewDialog::setSaveAction(std::function<QString()> action)
{
    m_saveAction = std::move(action);
    m_save->setVisible(bool(m_saveAction));
}

void ReportPreviewDialog::saveAs()
{
    if (!m_saveAction)
        return;
    guarded([this] {
        const QString path = m_saveAction();
        if (!path.isEmpty())
            m_status->setText(
                tr("Relatório gravado em \"%1\".").arg(QDir::toNativeSeparators(path)));
    });
}

QString ReportPreviewDialog::saveFilters()
{
    return ReportExporters::fileDialogFilters();
}
