#pragma once

// The data layer for screens: parameters, fields, the shared data module, the query component
// with its pager, and data sources.
#include "component.h"
#include "data_global.h"
#include "datetimevalue.h"
#include "dtmdbgeral.h"
#include "fields.h"
#include "params.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class DbDialect;

class TQueryDataset;

// The inner dataset of a query, which data sources hand to search and pick lists. Rows are read
// a page at a time by the query's paging key, so a million-row table is never read whole.
class DATA_EXPORT TQueryDataset : public QObject
{
    Q_OBJECT
public:
    explicit TQueryDataset(TADOIBQuery *query);
    TADOIBQuery *query() const;

    // Rows (values in field order) after the given row in paging-key order, at most limit
    // rows, restricted to rows where a visible field contains filterText (case-insensitive,
    // '%' and '_' literal). after null means from the start.
    // With sortField (a field's position) the rows come in the order of that field's text
    // (no value first), then of the paging key; descending reverses both.
    QList<TRow> fetchPage(const TRow *after, int limit, const QString &filterText = {},
                          int sortField = -1, bool descending = false) const;
    // Every value of one field over the rows matching the filter, in paging order.
    QStringList fetchColumn(const QString &fieldName, const QString &filterText = {}) const;
    // Makes the row the query's current row, so its fields read it.
    void setCurrentRow(const TRow &row);

private:
    // The query, opened when it is not yet; raises EAppError when the dataset has none.
    TADOIBQuery *openQuery() const;
};

// A read-only query over the shared data module's connection, with parameters taken from its
// SQL text and text fields declared by the layout.
class DATA_EXPORT TADOIBQuery : public QObject, public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QStringList SQL READ SQL WRITE setSQL)
    Q_PROPERTY(QString DataSource READ dataSourceName WRITE setDataSourceName)
    Q_PROPERTY(QString ADOConnection READ ADOConnection WRITE setADOConnection)
    Q_PROPERTY(QString DataBase READ DataBase WRITE setDataBase)
    Q_PROPERTY(QString Transaction READ Transaction WRITE setTransaction)
    Q_PROPERTY(QStringList PagingKey READ PagingKey WRITE setPagingKey)
    Q_PROPERTY(bool Active READ Active WRITE setActive)
    Q_PROPERTY(bool ParamCheck READ ParamCheck WRITE setParamCheck)
public:
    explicit TADOIBQuery(QObject *parent = nullptr);
    ~TADOIBQuery() override;

    QStringList SQL() const { return m_sql; }
    void setSQL(const QStringList &lines);
    QString sqlText() const { return m_sql.join(QLatin1Char('\n')); }
    QString dataSourceName() const { return m_dataSourceName; }
    void setDataSourceName(const QString &n) { m_dataSourceName = n; }
    QString ADOConnection() const { return m_adoConnection; }
    void setADOConnection(const QString &n) { m_adoConnection = n; }
    QString DataBase() const { return m_dataBase; }
    void setDataBase(const QString &n) { m_dataBase = n; }
    QString Transaction() const { return m_transaction; }
    void setTransaction(const QString &n) { m_transaction = n; }
    // Columns that order the rows uniquely: the ORDER BY columns plus a key column. Pages are
    // read in this order. Without a paging key the rows are numbered in the statement's own
    // order and paged by that number, which reads the whole result per page: only for small
    // lookups.
    QStringList PagingKey() const { return m_pagingKey; }
    void setPagingKey(const QStringList &k) { m_pagingKey = k; }
    bool ParamCheck() const { return m_paramCheck; }
    void setParamCheck(bool c) { m_paramCheck = c; }

    void resolveReferences(const ComponentLookup &lookup) override;

    // Runs the query and reads its first page; the current row is the first one. Opening an
    // open query does nothing. Raises EDatabaseError on failure.
    void Open();
    void Close();
    bool Active() const { return m_active; }
    void setActive(bool a);
    // True when the open query has no row (no scan: the first page tells).
    bool IsEmpty() const;

    TParams *Params() { return &m_params; }
    TParam *ParamByName(const QString &name) { return m_params.ParamByName(name); }

    QList<TField *> Fields() const { return m_fields; }
    TField *FindField(const QString &fieldName) const;
    TField *FieldByName(const QString &fieldName) const;
    int fieldIndex(const TField *field) const
    {
        return m_fields.indexOf(const_cast<TField *>(field));
    }
    void addField(TField *field);

    // Current-row navigation over the first page and the pages after it.
    void First();
    void Next();
    bool Eof() const;
    const TRow &currentRow() const { return m_current; }
    void setCurrentRow(const TRow &row);

    TQueryDataset *Query() const { return m_dataset; }
    QSqlDatabase database() const;

    // Rows read per page; Open reads one page, Next the following ones when it gets there.
    static constexpr int DefaultPageSize = 200;
    int pageSize() const { return m_pageSize; }
    void setPageSize(int rows) { m_pageSize = rows > 0 ? rows : DefaultPageSize; }
    // Rows the open query holds in memory (at most one page).
    int loadedRowCount() const { return int(m_page.size()); }

    // The statement of a page as the pager reads it: the query without its ORDER BY as a
    // subquery, the filter, the rows after a row, the chosen order, `limit` rows. Empty when
    // the filter can match nothing (no shown field). Tools that time the pager run it alone.
    struct PageStatement
    {
        QString sql;
        TdtmDBGeral::Bindings bindings;
    };
    PageStatement pageStatement(const TRow *after, int limit, const QString &filterText,
                                int sortField = -1, bool descending = false);

private:
    friend class TQueryDataset;
    struct Plan;
    Plan &plan();
    QList<int> keyPositions(const Plan &p) const;
    // The search index's condition for a filter, its term added to the bindings, or empty
    // when the table has no index that covers the shown fields or the term is too short for it.
    QString indexedFilter(Plan &p, const DbDialect &dialect, const QString &filterText,
                          TdtmDBGeral::Bindings &bindings);
    QList<TRow> readRows(const TRow *after, int limit, const QString &filterText,
                         int onlyField = -1, int sortField = -1, bool descending = false);
    void removeField(QObject *field);
    std::unique_ptr<Plan> m_plan;
    QList<QPointer<TField>> m_autoFields; // made at Open for a query that declares none
    int m_pageSize = DefaultPageSize;
    bool m_empty = true;
    bool m_onFirstPage = true;
    QStringList m_sql;
    QString m_dataSourceName;
    QString m_adoConnection;
    QString m_dataBase;
    QString m_transaction;
    QStringList m_pagingKey;
    bool m_paramCheck = true;
    bool m_active = false;
    TParams m_params;
    QList<TField *> m_fields;
    TQueryDataset *m_dataset;
    QList<TRow> m_page;
    int m_pos = 0;
    TRow m_current;
    bool m_eof = true;
};

// Hands a query's rows to search buttons and pick lists.
class DATA_EXPORT TDataSource : public QObject, public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QString DataSet READ dataSetName WRITE setDataSetName)
public:
    explicit TDataSource(QObject *parent = nullptr);
    QString dataSetName() const { return m_dataSetName; }
    void setDataSetName(const QString &n) { m_dataSetName = n; }
    void resolveReferences(const ComponentLookup &lookup) override;
    TQueryDataset *DataSet() const { return m_dataSet; }
    void setDataSet(TQueryDataset *ds) { m_dataSet = ds; }

private:
    QString m_dataSetName;
    QPointer<TQueryDataset> m_dataSet;
};
