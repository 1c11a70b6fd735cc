/*
 * Implements PickSet, an ordered set of keys, and PagedRowsModel, a table model that reads a query
 * dataset's rows from the database PageSize rows at a time. setFilter and sort replace the rows
 * with a first page inside a model reset. The view's fetchMore appends the next page, passing the
 * last loaded row to fetchPage as the point to continue after. Display texts are computed lazily
 * per row by making that row current in the dataset. Check states come from a PickSet the caller
 * owns; toggle and setData change it and report through dataChanged and the onChange callback.
 */
#include "pagedrowsmodel.h"

#include "errors.h"

#include <QCoreApplication>

// Positions are stored plus one, so a fresh entry of operator[] (0) means "not picked" and a
// pick costs one hash lookup.
void PickSet::insert(const QString &key)
{
    // Inserting a key already present keeps its first position. After inserting A then B, A holds
    // 1, B holds 2 and the order is [A, B].
    qsizetype &position = m_position[key];
    if (position)
        return;
    m_order.append(key);
    position = m_order.size();
}

void PickSet::remove(const QString &key)
{
    // Only the hash entry goes; its string stays in m_order as a stale entry. Compaction starts
    // when m_order exceeds twice the live count plus 1024: with 3000 entries and 500 live, 3000 >
    // 2024, so the order is rebuilt.
    if (!m_position.remove(key))
        return;
    if (m_order.size() > 2 * m_position.size() + 1024) {
        const QStringList live = keys();
        m_order = live;
        for (qsizetype i = 0; i < live.size(); ++i)
            m_position[live.at(i)] = i + 1;
    }
}

void PickSet::clear()
{
    m_position.clear();
    m_order.clear();
}

void PickSet::reserve(qsizetype n)
{
    m_position.reserve(n);
    m_order.reserve(n);
}

QStringList PickSet::keys() const
{
    // Equal sizes mean no stale entry is left.
    if (m_order.size() == m_position.size())
        return m_order; // nothing was unpicked: every entry is live
    QStringList live;
    live.reserve(m_position.size());
    for (qsizetype i = 0; i < m_order.size(); ++i) {
        const auto it = m_position.constFind(m_order.at(i));
        // A position must match the entry's own index, so a key removed and picked again appears
        // only at its later place. Inserting A, removing A and inserting A gives [A, A] with A at
        // 2, so entry 0 is skipped.
        if (it != m_position.constEnd() && it.value() == i + 1)
            live.append(m_order.at(i));
    }
    return live;
}

PagedRowsModel::PagedRowsModel(TQueryDataset *dataset, const QString &keyField, QObject *parent)
    : QAbstractTableModel(parent)
    , m_dataset(dataset)
{
    TADOIBQuery *query = dataset->query();
    const QList<TField *> fields = query->Fields();
    // Columns are the visible fields only; m_columnIndexes maps each column back to its field's
    // position in a row.
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i)->Visible()) {
            m_columns << fields.at(i);
            m_columnIndexes << i;
        }
    }
    if (!keyField.isEmpty()) {
        TField *key = query->FindField(keyField);
        if (!key)
            throw EAppError(QCoreApplication::translate("PagedRowsModel",
                                                        "Campo '%1' não encontrado na consulta.")
                                .arg(keyField));
        // The key's index counts all fields, so the key may be a hidden field.
        m_keyIndex = query->fieldIndex(key);
    }
}

QString PagedRowsModel::keyText(const QString &value)
{
    return TField::valueText(value);
}

QString PagedRowsModel::keyText(const QVariant &value)
{
    return TField::valueText(value);
}

QList<PagedRowsModel::Row> PagedRowsModel::readPage(const TRow *after) const
{
    // The guard clears m_reading in its destructor, so the flag drops even when fetchPage throws.
    // While it is set, canFetchMore refuses, so painting during the read starts no second read.
    struct Reading
    {
        bool &flag;
        explicit Reading(bool &f)
            : flag(f)
        {
            flag = true;
        }
        ~Reading() { flag = false; }
    } reading(m_reading);
    // The sort column is mapped from a visible column to a field position, and -1 asks for the
    // query's own order.
    const QList<TRow> page = m_dataset->fetchPage(
        after, PageSize, m_filter, m_sortColumn >= 0 ? m_columnIndexes.at(m_sortColumn) : -1,
        m_sortOrder == Qt::DescendingOrder);
    QList<Row> rows;
    rows.reserve(page.size());
    for (const TRow &values : page) {
        Row row;
        row.values = values;
        // A row whose values do not reach the key index keeps an empty key.
        if (m_keyIndex >= 0 && m_keyIndex < values.size())
            row.key = keyText(values.at(m_keyIndex));
        rows << row;
    }
    return rows;
}

void PagedRowsModel::setFilter(const QString &text)
{
    const QString previous = m_filter;
    m_filter = text;
    QList<Row> rows;
    bool atEnd = true;
    std::exception_ptr failure;
    try {
        // The page is read before beginResetModel, so the view keeps the old rows during the read.
        rows = readPage(nullptr);
        // A short page is the last one. 150 rows end the paging; exactly 200 leave it open, and
        // the next fetch may return nothing.
        atEnd = rows.size() < PageSize;
    } catch (const EAbort &) {
        // The user cancelled the read: the list keeps what it showed.
        m_filter = previous;
        throw;
    } catch (...) {
        // Any other failure still resets the model, to an empty list at its end, so that
        // beginResetModel and endResetModel stay paired; the error is rethrown afterwards.
        failure = std::current_exception();
    }
    beginResetModel();
    m_rows = rows;
    m_atEnd = atEnd;
    endResetModel();
    if (failure)
        std::rethrow_exception(failure);
}

void PagedRowsModel::sort(int column, Qt::SortOrder order)
{
    // A column past the visible ones falls back to the query's own order.
    if (column >= m_columns.size())
        column = -1;
    // Asking for the current column and order again does nothing. For -1 the order does not
    // matter.
    if (column == m_sortColumn && (column < 0 || order == m_sortOrder))
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    // Called by the view's heading: a database failure is shown, never thrown through Qt.
    guarded([this] { setFilter(m_filter); });
}

void PagedRowsModel::setPicked(PickSet *picked, std::function<void()> onChange)
{
    m_picked = picked;
    m_onPickedChange = std::move(onChange);
    pickedReset();
}

void PagedRowsModel::pickedReset()
{
    // Only column 0 carries a check box, so only that column is signalled.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, 0), {Qt::CheckStateRole});
}

void PagedRowsModel::toggle(int row)
{
    if (!m_picked || row < 0 || row >= m_rows.size())
        return;
    const QString &k = m_rows.at(row).key;
    if (m_picked->contains(k))
        m_picked->remove(k);
    else
        m_picked->insert(k);
    emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
    if (m_onPickedChange)
        m_onPickedChange();
}

int PagedRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PagedRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

const QStringList &PagedRowsModel::textsOf(const Row &row) const
{
    // Texts are taken once and kept in the mutable cache. With no columns, or once the dataset has
    // been destroyed, an empty list is returned.
    if (!row.texts.isEmpty() || m_columns.isEmpty() || !m_dataset)
        return row.texts;
    // Display handlers read the fields of the current row, so the row is made current while
    // its texts are taken; the query's own current row is put back afterwards.
    TADOIBQuery *query = m_dataset->query();
    const TRow saved = query->currentRow();
    m_dataset->setCurrentRow(row.values);
    QStringList texts;
    for (int c = 0; c < m_columns.size(); ++c) {
        const int i = m_columnIndexes.at(c);
        const QVariant value = i < row.values.size() ? row.values.at(i) : QVariant();
        QString text;
        try {
            text = m_columns.at(c)->displayText(value);
        } catch (...) {
            // A failing display handler must not hide the row: show the value itself.
            text = value.toString();
        }
        texts << text;
    }
    // Restores the query's own current row, so code reading it elsewhere is not disturbed by
    // painting.
    m_dataset->setCurrentRow(saved);
    row.texts = texts;
    return row.texts;
}

QVariant PagedRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // A column past the cached texts yields an empty string.
        return textsOf(row).value(index.column());
    case Qt::CheckStateRole:
        if (m_picked && index.column() == 0)
            return m_picked->contains(row.key) ? Qt::Checked : Qt::Unchecked;
        return {};
    default:
        return {};
    }
}

bool PagedRowsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_picked || role != Qt::CheckStateRole || !index.isValid() || index.column() != 0)
        return false;
    const bool checked = value.toInt() == Qt::Checked;
    // toggle runs only when the state really changes, so onChange fires once per change; an
    // unchanged request still reports success.
    if (checked != m_picked->contains(m_rows.at(index.row()).key))
        toggle(index.row());
    return true;
}

Qt::ItemFlags PagedRowsModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (m_picked && index.isValid() && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant PagedRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_columns.size())
        return m_columns.at(section)->DisplayLabel();
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool PagedRowsModel::canFetchMore(const QModelIndex &parent) const
{
    // With no rows, paging waits for setFilter to load a first page.
    return !parent.isValid() && !m_atEnd && !m_rows.isEmpty() && !m_reading;
}

void PagedRowsModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // Called by the view from the event loop: a failure is reported here and ends the paging.
    QList<Row> rows;
    // A copy of the last row's values serves as the point the next page continues after.
    const TRow last = m_rows.constLast().values;
    bool cancelled = false;
    if (!guarded([&] {
            try {
                rows = readPage(&last);
            } catch (const EAbort &) {
                cancelled = true; // the user stopped this page; scrolling asks again
            }
        })) {
        // After a failure the view stops asking for more; after a cancel m_atEnd stays false, so
        // the next scroll tries again.
        m_atEnd = true;
        return;
    }
    if (cancelled)
        return;
    m_atEnd = rows.size() < PageSize;
    if (rows.isEmpty())
        return;
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + rows.size()) - 1);
    m_rows << rows;
    endInsertRows();
}
