/*
 * Builds a modal lookup dialog over a query dataset: a filter box, a table fed by a PagedRowsModel
 * and a row of buttons, which in multi-pick mode adds mark-all, unmark-all and a count of picked
 * keys. Typing restarts a single-shot timer, and when it fires applyFilter hands the text to the
 * model, which reads a new first page inside a model reset; each reset then makes the first row
 * current. Key presses in the filter box and the table go through eventFilter, which picks,
 * filters at once, moves the list or toggles a check. Checks live in m_picked, which the model
 * reads through a pointer, so bulk changes must be followed by pickedReset and updateCount. The
 * constructor reads no rows; load reads the first page.
 */
#include "lookupdialog.h"

#include "busycursor.h"
#include "errors.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The pause after the last keystroke before the filter goes to the database, so typing a word
// costs one query instead of one per letter.
const int kFilterDelayMs = 300;

// Auto-default is turned off so that a button does not become the dialog's default just by taking
// focus; only the multi-pick OK is made default below.
QPushButton *makeButton(const QString &text, const char *name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

} // namespace

// m_keyField is kept only in multiple mode, so a single pick gives the model an empty key and no
// key column is looked up. m_model is declared after m_keyField, which means it receives the
// already-chosen key. The model's constructor throws EAppError when the key field is missing.
LookupDialog::LookupDialog(Mode mode, TQueryDataset *dataset, const QString &keyField,
                           const QString &title, const QStringList &picked, QWidget *parent)
    : QDialog(parent)
    , m_mode(mode)
    , m_dataset(dataset)
    , m_keyField(mode == Mode::Multiple ? keyField : QString())
    , m_model(dataset, m_keyField, this)
{
    const bool multiple = mode == Mode::Multiple;
    setObjectName(multiple ? QStringLiteral("PesquisaListaDialog")
                           : QStringLiteral("PesquisaDialog"));
    // A single pick with no title gets a default one, while a multiple pick shows the given title
    // even when it is empty.
    setWindowTitle(title.isEmpty() && !multiple
                       ? QCoreApplication::translate("LookupDialog", "Pesquisar")
                       : title);
    setModal(true);

    auto *filterLabel = new QLabel(QCoreApplication::translate("LookupDialog", "Filtrar:"), this);
    m_filterEdit = new QLineEdit(this);
    m_filterEdit->setObjectName(QStringLiteral("filterEdit"));
    m_filterEdit->setClearButtonEnabled(true);
    filterLabel->setBuddy(m_filterEdit);
    // Filtering the box's events lets eventFilter turn Enter and the arrow keys into list actions.
    m_filterEdit->installEventFilter(this);

    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("resultView"));
    m_view->setModel(&m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setAlternatingRowColors(true);
    m_view->verticalHeader()->hide();
    // Each row is the font's height plus 6 pixels.
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_view->installEventFilter(this);
    // A click on a heading sorts by that column on the server; the query's own order first.
    m_view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Because the indicator was set to -1, the view's first sort call is sort(-1), which the model
    // ignores as unchanged, so no query runs here.
    m_view->setSortingEnabled(true);

    // An empty list says so inside the list, where the user looks for rows.
    m_emptyNote =
        new QLabel(QCoreApplication::translate("LookupDialog", "Nenhum registro encontrado."),
                   m_view->viewport());
    m_emptyNote->setObjectName(QStringLiteral("emptyNote"));
    m_emptyNote->setAlignment(Qt::AlignCenter);
    // Clicks pass through the note to the view beneath it.
    m_emptyNote->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The layout keeps the note centered on the viewport as the viewport resizes.
    auto *noteLayout = new QVBoxLayout(m_view->viewport());
    noteLayout->addWidget(m_emptyNote);
    const auto updateEmptyNote = [this] {
        m_emptyNote->setVisible(m_model.rowCount() == 0);
    };
    connect(&m_model, &QAbstractItemModel::modelReset, this, updateEmptyNote);
    connect(&m_model, &QAbstractItemModel::rowsInserted, this, updateEmptyNote);
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this, updateEmptyNote);
    // The model holds no rows yet, so the note shows until a page arrives.
    updateEmptyNote();

    auto *buttons = new QHBoxLayout;
    if (multiple) {
        // Checks are held as a set of keys, never per row, so marking a million rows costs one
        // read of the key column and the list shows only the rows scrolled to.
        m_picked.reserve(picked.size());
        for (const QString &key : picked)
            m_picked.insert(key);
        // setPicked repaints the checks of any loaded rows, and the callback keeps the count label
        // in step with each toggle.
        m_model.setPicked(&m_picked, [this] { updateCount(); });

        m_countLabel = new QLabel(this);
        m_countLabel->setObjectName(QStringLiteral("countLabel"));
        auto *selectAll = makeButton(QCoreApplication::translate("LookupDialog", "Marcar todos"),
                                     "selectAllButton", this);
        auto *selectNone =
            makeButton(QCoreApplication::translate("LookupDialog", "Desmarcar todos"),
                       "selectNoneButton", this);
        auto *ok = makeButton(QCoreApplication::translate("LookupDialog", "OK"), "okButton", this);
        // With OK as the default, Enter in the list (which eventFilter lets through in multiple
        // mode) accepts the dialog.
        ok->setAutoDefault(true);
        ok->setDefault(true);
        auto *cancel = makeButton(QCoreApplication::translate("LookupDialog", "Cancelar"),
                                  "cancelButton", this);
        buttons->addWidget(selectAll);
        buttons->addWidget(selectNone);
        buttons->addWidget(m_countLabel, 1);
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        connect(selectAll, &QPushButton::clicked, this,
                [this] { guarded([this] { markFiltered(true); }); });
        connect(selectNone, &QPushButton::clicked, this,
                [this] { guarded([this] { markFiltered(false); }); });
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        // Names of the rows shown, so the pick can be named after the dialog is gone.
        auto noteNames = [this](int first, int last) {
            // The name column is the first field whose name starts with NM, otherwise the first
            // field that is not the key, otherwise there is none. With columns ID (the key) and
            // DESCR, DESCR is used.
            int nameColumn = -1;
            const QList<TField *> columns = m_model.columns();
            for (int c = 0; c < columns.size() && nameColumn < 0; ++c)
                if (columns.at(c)->FieldName().startsWith(QLatin1String("NM"), Qt::CaseInsensitive))
                    nameColumn = c;
            for (int c = 0; c < columns.size() && nameColumn < 0; ++c)
                if (columns.at(c)->FieldName().compare(m_keyField, Qt::CaseInsensitive) != 0)
                    nameColumn = c;
            if (nameColumn < 0)
                return;
            // On a reset to zero rows, last is -1 and nothing is noted. Names gathered under
            // earlier filters stay, and a later name for the same key overwrites the earlier one.
            for (int r = first; r <= last && r < m_model.rowCount(); ++r)
                m_seenNames.insert(
                    m_model.key(r),
                    m_model.data(m_model.index(r, nameColumn), Qt::DisplayRole).toString());
        };
        connect(&m_model, &QAbstractItemModel::rowsInserted, this,
                [noteNames](const QModelIndex &, int first, int last) { noteNames(first, last); });
        connect(&m_model, &QAbstractItemModel::modelReset, this,
                [this, noteNames] { noteNames(0, m_model.rowCount() - 1); });
        // Shows the count of the keys that came in before any row is loaded.
        updateCount();
    } else {
        auto *ok = makeButton(QCoreApplication::translate("LookupDialog", "OK"), "okButton", this);
        auto *cancel = makeButton(QCoreApplication::translate("LookupDialog", "Cancelar"),
                                  "cancelButton", this);
        buttons->addStretch(1);
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        // The selection covers whole rows, so a double click on any cell makes that row current
        // before pick reads it.
        connect(m_view, &QAbstractItemView::doubleClicked, this, [this] { pick(); });
        connect(ok, &QPushButton::clicked, this, [this] { pick(); });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    // Widths must be set before the sum below reads them.
    applyColumnWidths();

    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_filterEdit, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filterRow);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);

    // The dialog's width is the sum of the columns plus 80, bounded. Three columns of 100 give
    // 380, which a single pick keeps; a multiple pick raises it to its minimum of 480.
    int width = 0;
    for (int c = 0; c < m_model.columnCount(); ++c)
        width += m_view->columnWidth(c);
    if (multiple)
        resize(qBound(480, width + 80, 900), 460);
    else
        resize(qBound(360, width + 80, 900), 420);

    m_filterTimer.setSingleShot(true);
    m_filterTimer.setInterval(kFilterDelayMs);
    connect(&m_filterTimer, &QTimer::timeout, this, [this] { applyFilter(); });
    // Each keystroke restarts the single-shot timer, so only the pause after the last key triggers
    // a filter.
    connect(m_filterEdit, &QLineEdit::textChanged, this, [this] { m_filterTimer.start(); });
    // After every reset, whether from a filter or a sort, the first row becomes current, so Enter
    // always has a row to pick.
    connect(&m_model, &QAbstractItemModel::modelReset, this, [this] { selectFirstRow(); });
    m_filterEdit->setFocus();
}

void LookupDialog::load()
{
    // The read is not guarded here, so a database failure reaches the caller. The resulting reset
    // also triggers selectFirstRow through the connection.
    m_model.setFilter(QString());
    selectFirstRow();
}

// In single mode, Enter picks from either widget. In multiple mode, Enter in the filter box
// filters, and Enter in the list falls through to the default OK button.
bool LookupDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_mode == Mode::Single) {
            pick();
            return true;
        }
        if (watched == m_filterEdit) {
            // Enter in the filter box filters at once instead of closing the dialog.
            applyFilter();
            return true;
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // The filter box steers the list, so the user can type and choose without the mouse.
        if (watched == m_filterEdit) {
            // A new event is sent to the view, and returning true stops the original from also
            // editing the box's cursor.
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
            QCoreApplication::sendEvent(m_view, &copy);
            return true;
        }
        break;
    case Qt::Key_Space:
        if (m_mode == Mode::Multiple && watched == m_view) {
            // Space checks or unchecks the current row, whichever column is current.
            m_model.toggle(m_view->currentIndex().row());
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void LookupDialog::applyColumnWidths()
{
    // The fields' display widths in characters of the view's font.
    const QFontMetrics fm(m_view->font());
    const int charWidth = fm.horizontalAdvance(QLatin1Char('0'));
    const QList<TField *> columns = m_model.columns();
    for (int c = 0; c < columns.size(); ++c) {
        // Width is the display width (bounded to 4–60 characters) times the width of a digit, plus
        // 12. With a display width of 10 and a digit 7 pixels wide, that is 82, or 106 for the
        // first column of a multiple pick.
        const int chars = qBound(4, columns.at(c)->DisplayWidth(), 60);
        int width = chars * charWidth + 12;
        if (m_mode == Mode::Multiple && c == 0)
            width += 24; // room for the check box
        // Never narrower than the column's heading (its text, margins and sort arrow).
        const QFontMetrics headingMetrics(m_view->horizontalHeader()->font());
        const QString heading = m_model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        width = qMax(width, headingMetrics.horizontalAdvance(heading) + 24);
        m_view->setColumnWidth(c, width);
    }
    // The last column absorbs any spare width of the view.
    if (!columns.isEmpty())
        m_view->horizontalHeader()->setStretchLastSection(true);
}

void LookupDialog::applyFilter()
{
    // Stopping the timer keeps an Enter-triggered filter from running a second time when the
    // pending timeout fires.
    m_filterTimer.stop();
    if (m_model.filter() == m_filterEdit->text())
        return;
    // guarded shows a database failure rather than throwing it into the event loop. On a cancelled
    // read the model keeps its previous filter, so the same text is tried again next time.
    guarded([this] { m_model.setFilter(m_filterEdit->text()); });
}

void LookupDialog::selectFirstRow()
{
    if (m_model.rowCount() > 0)
        m_view->setCurrentIndex(m_model.index(0, 0));
}

void LookupDialog::pick()
{
    if (m_filterTimer.isActive())
        applyFilter(); // a filter typed just before Enter applies first
    QModelIndex current = m_view->currentIndex();
    // When no row is current but rows exist, the first row is picked.
    if (!current.isValid() && m_model.rowCount() > 0)
        current = m_model.index(0, 0);
    if (!current.isValid())
        return; // nothing to pick under this filter
    m_pickedRow = m_model.rowValues(current.row());
    m_hasPick = true;
    accept();
}

// Marks or unmarks every row under the current filter (all rows without one). Unmarking
// without a filter also drops picked keys that no row shows any more.
void LookupDialog::markFiltered(bool mark)
{
    if (m_filterTimer.isActive())
        applyFilter();
    const QString filter = m_model.filter();
    // Unmarking without a filter needs no query, because every key goes.
    if (!mark && filter.isEmpty()) {
        m_picked.clear();
    } else {
        BusyCursor busy;
        // The column's texts are keys as the rows give them (trailing blanks trimmed).
        const QStringList keys = m_dataset->fetchColumn(m_keyField, filter);
        if (mark) {
            m_picked.reserve(m_picked.size() + keys.size());
            for (const QString &key : keys)
                m_picked.insert(key);
        } else {
            for (const QString &key : keys)
                m_picked.remove(key);
        }
    }
    // Only the check marks of loaded rows are repainted; later pages read their state from the
    // set.
    m_model.pickedReset();
    updateCount();
}

void LookupDialog::updateCount()
{
    const qsizetype n = m_picked.size();
    // One picked key uses the singular text, and every other count, zero included, uses the
    // plural.
    m_countLabel->setText(
        n == 1 ? QCoreApplication::translate("LookupDialog", "1 selecionado")
               : QCoreApplication::translate("LookupDialog", "%1 selecionados").arg(n));
}
