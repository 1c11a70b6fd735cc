/*
 * Implements a read-only query that reads its result a page at a time by keyset paging, plus the
 * dataset and data-source objects that hand its rows to other components. plan() turns the SQL
 * text into a cached Plan holding bound parameter values, paging keys and the single source table.
 * pageStatement wraps that source in a subquery with the filter, the after-this-row condition, the
 * order and a row limit. readRows runs the statement and maps result columns to field positions.
 * Open reads the first page, Next reads the page after the last row of a full page, and setSQL,
 * Open, Close and removeField drop the plan or close the query.
 */
#include "dataset.h"

#include "dialect.h"
#include "errors.h"
#include "sqlrow.h"
#include "sqlscanner.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// The value a parameter sends: the empty text stays text, dates go as dates on servers and as
// 'YYYY-MM-DD' text on SQLite (which compares text), an unassigned parameter as NULL.
QVariant bindValueOf(const TParam *param, const DbDialect &dialect)
{
    // A missing or unassigned parameter, or one holding an invalid value, binds as a null value of
    // text type.
    if (!param || !param->isAssigned() || !param->AsVariant().isValid())
        return QVariant(QMetaType::fromType<QString>());
    const QVariant value = param->AsVariant();
    // A whole day (no milliseconds) goes through the dialect; otherwise it becomes 'yyyy-MM-dd
    // HH:mm:ss' text with milliseconds dropped, so a value whose fraction is .5 sends 12:00:00.
    if (param->DataType() == TFieldType::ftDateTime) {
        const TDateTime t = param->AsDateTime();
        const QDate date = dateTimeToDate(t);
        const int ms = timeOfDayMs(t);
        if (ms == 0)
            return dialect.dateValue(date);
        return QVariant(isoDate(date) + QLatin1Char(' ') +
                        QTime::fromMSecsSinceStartOfDay(ms).toString(QStringLiteral("HH:mm:ss")));
    }
    // A null QString would bind as NULL; a non-null empty string keeps the empty text as text.
    if (value.typeId() == QMetaType::QString && value.toString().isNull())
        return QVariant(QString(QLatin1String("")));
    return value;
}

} // namespace

// What a query runs once open: its statement as the source of the pages, the columns that
// order the pages, and the values of its parameters.
struct TADOIBQuery::Plan
{
    // The SQL every page selects from as a subquery: the statement itself, or the statement
    // wrapped with a row number when no paging key is declared.
    QString source;
    // Column names in paging order; the last is qd_rn when the query has no paging key.
    QStringList keys;
    // Placeholder and value pairs for the statement's parameters, fixed when the plan is built.
    TdtmDBGeral::Bindings params;
    QString table; // the one table the statement reads, when it reads one
    // Its search index, read the first time a filter needs it.
    bool indexRead = false;
    // The key column of the search index, taken from the row whose first column is 'k'.
    QString indexKey;
    // The indexed columns, taken from every other row of the index description.
    QStringList indexColumns;
};

// The query is the QObject parent; query() recovers it from the parent and is null if the parent
// is not a query.
TQueryDataset::TQueryDataset(TADOIBQuery *query)
    : QObject(query)
{}

TADOIBQuery *TQueryDataset::query() const
{
    return qobject_cast<TADOIBQuery *>(parent());
}

// Opens the query lazily; any exception from Open propagates to the caller.
TADOIBQuery *TQueryDataset::openQuery() const
{
    TADOIBQuery *q = query();
    if (!q)
        throw EAppError(
            QCoreApplication::translate("TADOIBQuery", "Conjunto de dados sem consulta."));
    if (!q->Active())
        q->Open();
    return q;
}

QList<TRow> TQueryDataset::fetchPage(const TRow *after, int limit, const QString &filterText,
                                     int sortField, bool descending) const
{
    // Read before openQuery, which makes the query active.
    const bool opening = query() && !query()->Active();
    TADOIBQuery *q = openQuery();
    // The first page in the query's own order was just read by the open: not read twice.
    if (opening && !after && filterText.isEmpty() && sortField < 0 && !descending &&
        (limit <= q->m_page.size() || q->m_page.size() < q->m_pageSize))
        return q->m_page.mid(0, limit);
    return q->readRows(after, limit, filterText, -1, sortField, descending);
}

QStringList TQueryDataset::fetchColumn(const QString &fieldName, const QString &filterText) const
{
    TADOIBQuery *q = openQuery();
    // FieldByName throws when the field is unknown; the index is the field's position in every
    // row.
    const int index = q->fieldIndex(q->FieldByName(fieldName));
    // Read in large pages so a server never holds the whole result for one statement.
    constexpr int chunk = 5000;
    QStringList values;
    TRow last;
    bool first = true;
    // Each full chunk continues after its last row; the first short chunk ends the loop, so 12000
    // rows take reads of 5000, 5000 and 2000, and exactly 10000 rows take a third read that
    // returns nothing.
    for (;;) {
        const QList<TRow> rows = q->readRows(first ? nullptr : &last, chunk, filterText, index);
        for (const TRow &row : rows)
            values << TField::valueText(index < row.size() ? row.at(index) : QVariant());
        if (rows.size() < chunk)
            break;
        last = rows.constLast();
        first = false;
    }
    return values;
}

void TQueryDataset::setCurrentRow(const TRow &row)
{
    if (TADOIBQuery *q = query())
        q->setCurrentRow(row);
}

TADOIBQuery::TADOIBQuery(QObject *parent)
    : QObject(parent)
    , m_dataset(new TQueryDataset(this))
{
    m_dataset->setObjectName(QStringLiteral("Query"));
}

TADOIBQuery::~TADOIBQuery()
{
    // The fields die with their parent after this; they must not call back into a half-gone
    // query.
    for (TField *field : std::as_const(m_fields))
        disconnect(field, nullptr, this, nullptr);
    m_fields.clear();
}

void TADOIBQuery::setSQL(const QStringList &lines)
{
    // Changing the SQL closes an open query and drops the plan so placeholders are rebuilt; with
    // ParamCheck the parameter list is reread from the new text.
    if (m_active)
        Close();
    m_sql = lines;
    m_plan.reset();
    if (m_paramCheck)
        m_params.setFromSql(sqlText());
}

void TADOIBQuery::resolveReferences(const ComponentLookup &lookup)
{
    // An empty reference is accepted; otherwise it must resolve to a connection object or be one
    // of the known names, else EAppError names the property.
    const auto checkConnection = [&](const QString &reference, const char *property) {
        if (reference.isEmpty())
            return;
        if (qobject_cast<TConnectionObject *>(lookup ? lookup(reference) : nullptr))
            return;
        // The shared data module may be created after the screen's layout was read: its
        // connection objects are accepted by name.
        static const QStringList known = {QStringLiteral("dtmDBGeral.adcGeral"),
                                          QStringLiteral("dtmDBGeral.dtbGeral"),
                                          QStringLiteral("dtmDBGeral.ibtGeral")};
        if (known.contains(reference))
            return;
        throw EAppError(
            QCoreApplication::translate("TADOIBQuery", "Conexão '%1' desconhecida em %2.%3.")
                .arg(reference, objectName(), QLatin1String(property)));
    };
    checkConnection(m_adoConnection, "ADOConnection");
    checkConnection(m_dataBase, "DataBase");
    checkConnection(m_transaction, "Transaction");
    // A data source name, when set, must resolve to a TDataSource.
    if (!m_dataSourceName.isEmpty() && !qobject_cast<TDataSource *>(lookup(m_dataSourceName)))
        throw EAppError(QCoreApplication::translate("TADOIBQuery",
                                                    "Fonte de dados '%1' não encontrada para %2.")
                            .arg(m_dataSourceName, objectName()));
}

QSqlDatabase TADOIBQuery::database() const
{
    TdtmDBGeral *dm = dtmDBGeral();
    if (!dm)
        throw EDatabaseError(QCoreApplication::translate(
            "TADOIBQuery", "O módulo de dados da aplicação não foi criado."));
    return dm->database();
}

// The plan is built once and kept until setSQL, Open or Close resets it, so parameter values are
// read at build time.
TADOIBQuery::Plan &TADOIBQuery::plan()
{
    if (m_plan)
        return *m_plan;
    TdtmDBGeral *dm = dtmDBGeral();
    if (!dm)
        throw EDatabaseError(QCoreApplication::translate(
            "TADOIBQuery", "O módulo de dados da aplicação não foi criado."));
    // The module's own dialect when it has one, else one chosen from its database.
    const DbDialect &dialect = dm->dialect() ? *dm->dialect() : DbDialect::of(dm->database());

    auto plan = std::make_unique<Plan>();
    // Every parameter occurrence gets its own placeholder: drivers differ in how they treat a
    // name used twice or spelt in another case.
    int occurrence = 0;
    // With ParamCheck off, names stay as written and nothing is bound; otherwise "a = :X OR b =
    // :x" becomes ":qd_p0" and ":qd_p1", each bound to the value of the parameter found by that
    // name.
    const QString cleaned = replaceSqlParameters(sqlText(), [&](const QString &name) {
        if (!m_paramCheck)
            return QLatin1Char(':') + name;
        const QString placeholder = QStringLiteral(":qd_p%1").arg(occurrence++);
        plan->params << qMakePair(placeholder, bindValueOf(m_params.FindParam(name), dialect));
        return placeholder;
    });
    // Pages impose their own order, so a trailing ORDER BY is removed; a statement left empty is
    // refused.
    const QString base = withoutTrailingOrderBy(cleaned);
    if (base.trimmed().isEmpty())
        throw EAppError(
            QCoreApplication::translate("TADOIBQuery", "A consulta %1 não tem instrução SQL.")
                .arg(objectName()));

    // Keys are pasted into SQL, so each is trimmed and must be a plain identifier.
    for (const QString &key : m_pagingKey) {
        const QString column = key.trimmed();
        if (!isPlainIdentifier(column))
            throw EAppError(QCoreApplication::translate("TADOIBQuery",
                                                        "Coluna de paginação inválida '%1' em %2.")
                                .arg(key, objectName()));
        plan->keys << column;
    }
    if (plan->keys.isEmpty()) {
        // No key: the rows are numbered in the statement's own order and paged by that number.
        // Fine for small lookups; large tables declare a paging key.
        plan->source = QStringLiteral("SELECT qd_n.*, ROW_NUMBER() OVER () AS qd_rn FROM (%1) qd_n")
                           .arg(withoutStatementEnd(cleaned));
        plan->keys << QStringLiteral("qd_rn");
    } else {
        plan->source = base;
    }
    plan->table = singleSourceTable(base);
    m_plan = std::move(plan);
    return *m_plan;
}

// Returns empty when the statement reads no single table, the dialect offers no index description,
// or the dialect yields no term for the text.
QString TADOIBQuery::indexedFilter(Plan &p, const DbDialect &dialect, const QString &filterText,
                                   TdtmDBGeral::Bindings &bindings)
{
    const QString columnsStatement = dialect.searchIndexColumns();
    const QVariant term = dialect.indexedTerm(filterText);
    if (p.table.isEmpty() || columnsStatement.isEmpty() || term.isNull())
        return {};
    // The index description is read at most once per plan, with the table name bound as :qd_t.
    if (!p.indexRead) {
        dtmDBGeral()->select(columnsStatement,
                             {qMakePair(QStringLiteral(":qd_t"), QVariant(p.table))},
                             [&](const SqlRow &row) {
                                 if (row.value(0).toString() == QLatin1String("k"))
                                     p.indexKey = row.value(1).toString();
                                 else
                                     p.indexColumns << row.value(1).toString();
                             });
        p.indexRead = true;
    }
    if (p.indexKey.isEmpty())
        return {};
    // The index answers for the key only when every searched field is one of its columns.
    const auto isField = [&](const QString &name) {
        for (TField *field : std::as_const(m_fields))
            if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    // The index key must be reachable in the outer query, as a paging key or as a field.
    if (!p.keys.contains(p.indexKey, Qt::CaseInsensitive) && !isField(p.indexKey))
        return {};
    // Every field the OR filter searches (visible, plain name) must be an indexed column, or the
    // index could miss matches.
    for (TField *field : std::as_const(m_fields))
        if (field->Visible() && isPlainIdentifier(field->FieldName()) &&
            !p.indexColumns.contains(field->FieldName(), Qt::CaseInsensitive))
            return {};
    // The caller ANDs this condition with the OR list, so the index narrows the rows and the OR
    // list still decides.
    bindings << qMakePair(QStringLiteral(":qd_i"), term);
    return dialect.indexedContains(p.table, p.indexKey, QStringLiteral(":qd_i"));
}

// Mirrors the layout readRows builds: with fields [CODE, NAME], keys [NAME, qd_rn] give [1, 2],
// and keys [ID, qd_x] give [2, 3].
QList<int> TADOIBQuery::keyPositions(const Plan &p) const
{
    // Where each paging key sits in a row: in its field, or after the fields.
    QList<int> positions;
    int hidden = 0;
    for (const QString &key : p.keys) {
        int position = -1;
        for (int i = 0; i < m_fields.size(); ++i)
            if (m_fields.at(i)->FieldName().compare(key, Qt::CaseInsensitive) == 0) {
                position = i;
                break;
            }
        positions << (position >= 0 ? position : int(m_fields.size()) + hidden++);
    }
    return positions;
}

TADOIBQuery::PageStatement TADOIBQuery::pageStatement(const TRow *after, int limit,
                                                      const QString &filterText, int sortField,
                                                      bool descending)
{
    TdtmDBGeral *dm = dtmDBGeral();
    if (!dm)
        throw EDatabaseError(QCoreApplication::translate(
            "TADOIBQuery", "O módulo de dados da aplicação não foi criado."));
    Plan &p = plan();
    const DbDialect &dialect = dm->dialect() ? *dm->dialect() : DbDialect::of(dm->database());

    PageStatement page;
    TdtmDBGeral::Bindings &bindings = page.bindings;
    // Bindings start with the statement's parameter values.
    bindings = p.params;
    QStringList where;
    if (!filterText.isEmpty()) {
        QStringList any;
        // One pattern is bound once per searched field as :qd_f0, :qd_f1 and so on.
        const QVariant pattern = dialect.containsPattern(filterText);
        for (TField *field : std::as_const(m_fields)) {
            if (!field->Visible() || !isPlainIdentifier(field->FieldName()))
                continue;
            const QString placeholder = QStringLiteral(":qd_f%1").arg(any.size());
            any << dialect.containsMatch(field->FieldName(), placeholder);
            bindings << qMakePair(placeholder, pattern);
        }
        if (any.isEmpty())
            return page; // nothing shown, nothing can contain the text
        // The index condition, when there is one, comes before the OR list.
        const QString indexed = indexedFilter(p, dialect, filterText, bindings);
        if (!indexed.isEmpty())
            where << indexed;
        where << QLatin1Char('(') + any.join(QLatin1String(" OR ")) + QLatin1Char(')');
    }
    // The order of the pages: a chosen field's text first (a missing value as the empty
    // text, so keyset paging never meets a NULL), then the paging key.
    QStringList order = p.keys;
    QString sortExpression;
    // A sort field out of range or without a plain name is ignored and the key order alone
    // applies.
    if (sortField >= 0 && sortField < m_fields.size() &&
        isPlainIdentifier(m_fields.at(sortField)->FieldName())) {
        sortExpression = QStringLiteral("COALESCE(%1, '')")
                             .arg(dialect.textCast(m_fields.at(sortField)->FieldName()));
        order.prepend(sortExpression);
    }
    // Keyset paging: the values the after row holds for the sort expression and each key are bound
    // and compared by the dialect against the order columns.
    if (after) {
        const QList<int> positions = keyPositions(p);
        QStringList placeholders;
        if (!sortExpression.isEmpty()) {
            placeholders << QStringLiteral(":qd_s");
            // Taken at the sort field's position; a null becomes the empty text to match the
            // COALESCE in the order.
            const QVariant value = sortField < after->size() ? after->at(sortField) : QVariant();
            bindings << qMakePair(
                placeholders.constLast(),
                QVariant(value.isNull() ? QString(QLatin1String("")) : value.toString()));
        }
        for (int k = 0; k < p.keys.size(); ++k) {
            const int position = positions.at(k);
            // A row too short to hold a key cannot continue the paging.
            if (position >= after->size())
                throw EAppError(QCoreApplication::translate(
                                    "TADOIBQuery", "Linha sem a chave de paginação '%1' em %2.")
                                    .arg(p.keys.at(k), objectName()));
            placeholders << QStringLiteral(":qd_k%1").arg(k);
            bindings << qMakePair(placeholders.constLast(), after->at(position));
        }
        where << dialect.keysetAfter(order, placeholders, descending);
    }
    QString select = QStringLiteral("SELECT * FROM (%1) qd_q").arg(p.source);
    if (!where.isEmpty())
        select += QLatin1String(" WHERE ") + where.join(QLatin1String(" AND "));
    const QString direction = descending ? QStringLiteral(" DESC") : QString();
    // The direction follows every order term, so keys [A, B] descending give "A DESC, B DESC".
    page.sql =
        dialect.limitRows(select, order.join(direction + QLatin1String(", ")) + direction, limit);
    return page;
}

QList<TRow> TADOIBQuery::readRows(const TRow *after, int limit, const QString &filterText,
                                  int onlyField, int sortField, bool descending)
{
    Q_UNUSED(onlyField) // rows always carry every field, so positions stay those of the fields
    if (limit <= 0)
        return {};
    const PageStatement page = pageStatement(after, limit, filterText, sortField, descending);
    // An empty statement means the filter can match nothing, so no query runs.
    if (page.sql.isEmpty())
        return {};
    const Plan &p = plan();

    QList<TRow> rows;
    QList<int> columns;       // result column of each field
    QList<int> hiddenColumns; // result column of each key that is no field
    bool mapped = false;
    dtmDBGeral()->select(page.sql, page.bindings, [&](const SqlRow &query) {
        // Column mapping is done on the first row only; a result with no rows creates no automatic
        // fields.
        if (!mapped) {
            const QSqlRecord record = query.record();
            // Automatic fields skip the row-number column and take the upper-cased column name,
            // with the query name prefixed for the object name.
            if (m_fields.isEmpty()) {
                // A query that declares no field shows every column of its result.
                for (int c = 0; c < record.count(); ++c) {
                    if (record.fieldName(c).compare(QLatin1String("qd_rn"), Qt::CaseInsensitive) ==
                        0)
                        continue;
                    auto *field = new TADOIBStringField(this);
                    field->setObjectName(objectName() + record.fieldName(c).toUpper());
                    field->setFieldName(record.fieldName(c).toUpper());
                    m_autoFields << field;
                    addField(field);
                }
            }
            for (TField *field : std::as_const(m_fields)) {
                // Each declared field must be a result column; a missing one throws.
                const int column = record.indexOf(field->FieldName());
                if (column < 0)
                    throw EAppError(
                        QCoreApplication::translate("TADOIBQuery",
                                                    "Campo '%1' não encontrado no resultado de %2.")
                            .arg(field->FieldName(), objectName()));
                columns << column;
            }
            const QList<int> positions = keyPositions(p);
            // Key columns that are no field go after the fields in key order, matching
            // keyPositions.
            for (int k = 0; k < p.keys.size(); ++k)
                if (positions.at(k) >= m_fields.size())
                    hiddenColumns << record.indexOf(p.keys.at(k));
            mapped = true;
        }
        TRow row;
        row.reserve(columns.size() + hiddenColumns.size());
        for (int column : std::as_const(columns))
            row << query.value(column);
        for (int column : std::as_const(hiddenColumns))
            row << query.value(column);
        rows << row;
    });
    return rows;
}

void TADOIBQuery::Open()
{
    if (m_active)
        return;
    // Leftovers of a failed open: columns are found again from the result.
    for (const QPointer<TField> &field : std::as_const(m_autoFields))
        delete field.data();
    m_autoFields.clear();
    // A fresh plan rebinds the current parameter values at each open.
    m_plan.reset();
    const QList<TRow> rows = readRows(nullptr, m_pageSize, QString());
    m_page = rows;
    m_pos = 0;
    m_onFirstPage = true;
    // An empty first page makes the query empty and at its end at once.
    m_empty = rows.isEmpty();
    m_eof = m_empty;
    m_current = m_empty ? TRow() : rows.constFirst();
    m_active = true;
}

void TADOIBQuery::Close()
{
    // Cleared first, so the destroyed signals of deleted automatic fields reach removeField
    // without closing again.
    m_active = false;
    m_page.clear();
    m_current.clear();
    m_pos = 0;
    m_eof = true;
    m_empty = true;
    m_onFirstPage = true;
    m_plan.reset();
    for (const QPointer<TField> &field : std::as_const(m_autoFields))
        delete field.data();
    m_autoFields.clear();
}

void TADOIBQuery::setActive(bool a)
{
    if (a)
        Open();
    else
        Close();
}

bool TADOIBQuery::IsEmpty() const
{
    return !m_active || m_empty;
}

TField *TADOIBQuery::FindField(const QString &fieldName) const
{
    // Names compare case-insensitively and the first match wins.
    for (TField *field : m_fields)
        if (field->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return field;
    return nullptr;
}

TField *TADOIBQuery::FieldByName(const QString &fieldName) const
{
    if (TField *field = FindField(fieldName))
        return field;
    throw EAppError(QCoreApplication::translate("TADOIBQuery", "Campo '%1' não encontrado em %2.")
                        .arg(fieldName, objectName()));
}

void TADOIBQuery::addField(TField *field)
{
    // Null and duplicate fields are ignored.
    if (!field || m_fields.contains(field))
        return;
    m_fields << field;
    field->m_dataSet = this;
    // The connection keeps m_fields free of deleted fields.
    connect(field, &QObject::destroyed, this, &TADOIBQuery::removeField);
}

void TADOIBQuery::removeField(QObject *field)
{
    // Compared as QObject pointers, since a destroyed object can no longer be cast to a field.
    const qsizetype removed =
        m_fields.removeIf([field](TField *f) { return static_cast<QObject *>(f) == field; });
    // A row no longer matches the fields once one is gone.
    if (removed > 0 && m_active)
        Close();
}

void TADOIBQuery::First()
{
    if (!m_active)
        return;
    // The first page is reread only after Next has moved past it.
    if (!m_onFirstPage) {
        m_page = readRows(nullptr, m_pageSize, QString());
        m_onFirstPage = true;
    }
    m_pos = 0;
    m_eof = m_page.isEmpty();
    m_current = m_eof ? TRow() : m_page.constFirst();
}

void TADOIBQuery::Next()
{
    if (!m_active || m_eof)
        return;
    if (m_pos + 1 < m_page.size()) {
        ++m_pos;
        m_current = m_page.at(m_pos);
        return;
    }
    // At the end of a page: a short page was the last one, a full one may have a successor.
    if (m_page.size() < m_pageSize) {
        m_eof = true;
        return;
    }
    // The next page is read after the last row of the full page.
    const TRow last = m_page.constLast();
    const QList<TRow> more = readRows(&last, m_pageSize, QString());
    if (more.isEmpty()) {
        m_eof = true;
        return;
    }
    m_page = more;
    m_pos = 0;
    m_onFirstPage = false;
    m_current = m_page.constFirst();
}

bool TADOIBQuery::Eof() const
{
    return !m_active || m_eof;
}

void TADOIBQuery::setCurrentRow(const TRow &row)
{
    m_current = row;
}

// ---------------------------------------------------------------------------------------------
// Data sources

TDataSource::TDataSource(QObject *parent)
    : QObject(parent)
{}

// An empty name leaves the current dataset as it is; otherwise the name may be a dataset, a query
// (its inner dataset) or "name.Query".
void TDataSource::resolveReferences(const ComponentLookup &lookup)
{
    if (m_dataSetName.isEmpty())
        return;
    QObject *object = lookup ? lookup(m_dataSetName) : nullptr;
    if (auto *dataset = qobject_cast<TQueryDataset *>(object)) {
        m_dataSet = dataset;
        return;
    }
    if (auto *query = qobject_cast<TADOIBQuery *>(object)) {
        m_dataSet = query->Query();
        return;
    }
    // "qryX.Query" when the lookup knows only plain names.
    const QString suffix = QStringLiteral(".Query");
    if (lookup && m_dataSetName.endsWith(suffix)) {
        if (auto *query =
                qobject_cast<TADOIBQuery *>(lookup(m_dataSetName.chopped(suffix.size())))) {
            m_dataSet = query->Query();
            return;
        }
    }
    throw EAppError(
        QCoreApplication::translate("TADOIBQuery", "Conjunto de dados '%1' não encontrado para %2.")
            .arg(m_dataSetName, objectName()));
}
