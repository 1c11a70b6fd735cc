#pragma once

#include "data_global.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <QVariantList>

// One row of a result as its reader gets it: the result's fields and the row's values by
// position. The row is only valid during the call it is handed to.
class DATA_EXPORT SqlRow
{
public:
    virtual ~SqlRow() = default;
    virtual QSqlRecord record() const = 0;
    virtual QVariant value(int column) const = 0;
};

// The current row of a query read on this thread.
class DATA_EXPORT QuerySqlRow : public SqlRow
{
public:
    explicit QuerySqlRow(const QSqlQuery &query)
        : m_query(query)
    {}
    QSqlRecord record() const override { return m_query.record(); }
    QVariant value(int column) const override { return m_query.value(column); }

private:
    const QSqlQuery &m_query;
};

// A row read on another thread and handed over as its values.
class DATA_EXPORT ValuesSqlRow : public SqlRow
{
public:
    ValuesSqlRow(const QSqlRecord &record, const QVariantList &values)
        : m_record(record)
        , m_values(values)
    {}
    QSqlRecord record() const override { return m_record; }
    QVariant value(int column) const override { return m_values.value(column); }

private:
    const QSqlRecord &m_record;
    const QVariantList &m_values;
};

// The values of the current row of a query, to hand it to another thread.
inline QVariantList rowValues(const QSqlQuery &query, int columns)
{
    QVariantList values;
    values.reserve(columns);
    for (int c = 0; c < columns; ++c)
        values << query.value(c);
    return values;
}
