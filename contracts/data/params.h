#pragma once

#include "data_global.h"
#include "datetimevalue.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

enum class TFieldType { ftUnknown, ftString, ftDateTime, ftInteger, ftFloat };
enum class TParamType { ptUnknown, ptInput };

// One named parameter of a query. A parameter is "assigned" once any setter ran.
class DATA_EXPORT TParam
{
public:
    explicit TParam(const QString &name, TFieldType type = TFieldType::ftUnknown);

    QString Name() const { return m_name; }
    TFieldType DataType() const { return m_dataType; }
    void setDataType(TFieldType type) { m_dataType = type; }
    TParamType ParamType() const { return m_paramType; }
    void setParamType(TParamType type) { m_paramType = type; }

    // Text: DataType becomes ftString. A null QString is stored as the empty text, never NULL.
    void SetAsString(const QString &value);
    QString AsString() const;
    // General value; a text value leaves DataType ftString, other values their own type.
    void SetAsVariant(const QVariant &value);
    QVariant AsVariant() const { return m_value; }
    // Date-time (day count); DataType becomes ftDateTime.
    void SetAsDateTime(TDateTime value);
    TDateTime AsDateTime() const;

    bool isAssigned() const { return m_assigned; }
    void clear();

private:
    QString m_name;
    TFieldType m_dataType;
    TParamType m_paramType = TParamType::ptUnknown;
    QVariant m_value;
    bool m_assigned = false;
};

// Ordered collection of parameters; names match without regard to case.
class DATA_EXPORT TParams
{
public:
    TParams();
    ~TParams();
    TParams(const TParams &) = delete;
    TParams &operator=(const TParams &) = delete;

    // The parameter names of an SQL text (":NAME"), in order of first use; text inside quotes,
    // comments and "::" casts is not a parameter (see sqlscanner.h).
    static QStringList parseNames(const QString &sql);
    // Replaces the collection by the parameters named in the SQL text, keeping the values of
    // those that stay.
    void setFromSql(const QString &sql);

    TParam *Add(const QString &name, TFieldType type = TFieldType::ftUnknown);
    TParam *FindParam(const QString &name) const;
    // Raises EAppError naming the parameter when there is none.
    TParam *ParamByName(const QString &name) const;
    int Count() const { return int(m_items.size()); }
    TParam *at(int i) const { return m_items.at(size_t(i)).get(); }
    QStringList names() const;

private:
    std::vector<std::unique_ptr<TParam>> m_items;
};

// The report pack's test for a declared parameter.
DATA_EXPORT bool ExistParam(const TParams *params, const QString &name);
