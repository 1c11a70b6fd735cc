/*
 * Keeps a query's named parameters: each TParam holds a value and a data type that its setters
 * derive from the value, and TParams keeps them in the order the SQL first names them. setFromSql
 * rebuilds the list through parseNames, moving existing TParam objects across so their values and
 * assigned flags survive a change of text. Lookups by name ignore case, and ParamByName is
 * FindParam that raises instead of returning null.
 */
#include "params.h"

#include "errors.h"
#include "sqlscanner.h"

#include <QCoreApplication>

#include <algorithm>

TParam::TParam(const QString &name, TFieldType type)
    : m_name(name)
    , m_dataType(type)
{}

void TParam::SetAsString(const QString &value)
{
    m_value = QVariant(value.isNull() ? QString(QLatin1String("")) : value);
    m_dataType = TFieldType::ftString;
    m_assigned = true;
}

QString TParam::AsString() const
{
    if (!m_value.isValid())
        return QString(QLatin1String(""));
    // A date-time parameter stores a day count as a double, so it is formatted through AsDateTime
    // rather than printed as that number.
    if (m_dataType == TFieldType::ftDateTime) {
        return formatDateTime(AsDateTime());
    }
    const QString text = m_value.toString();
    return text.isNull() ? QString(QLatin1String("")) : text;
}

void TParam::SetAsVariant(const QVariant &value)
{
    m_assigned = true;
    if (!value.isValid()) {
        m_value = QVariant();
        return;
    }
    // Integer types and Bool map to ftInteger, floating types to ftFloat, dates to ftDateTime; any
    // other type keeps the previous DataType while the value is stored as given.
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::QChar:
    case QMetaType::QByteArray: {
        const QString text = value.toString();
        m_value = QVariant(text.isNull() ? QString(QLatin1String("")) : text);
        m_dataType = TFieldType::ftString;
        return;
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        m_dataType = TFieldType::ftInteger;
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        m_dataType = TFieldType::ftFloat;
        break;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        m_dataType = TFieldType::ftDateTime;
        break;
    default:
        break;
    }
    m_value = value;
}

void TParam::SetAsDateTime(TDateTime value)
{
    m_value = QVariant(double(value));
    m_dataType = TFieldType::ftDateTime;
    m_assigned = true;
}

TDateTime TParam::AsDateTime() const
{
    return m_value.isValid() ? variantToDateTime(m_value) : 0.0;
}

void TParam::clear()
{
    m_value = QVariant();
    m_assigned = false;
}

TParams::TParams() = default;
TParams::~TParams() = default;

QStringList TParams::parseNames(const QString &sql)
{
    QStringList names;
    // The replacement text is discarded; the scan only serves to visit each parameter outside
    // literals and comments. A name used as ":id" and ":ID" is listed once, spelled as at its
    // first use.
    replaceSqlParameters(sql, [&names](const QString &name) {
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
        return QString();
    });
    return names;
}

void TParams::setFromSql(const QString &sql)
{
    std::vector<std::unique_ptr<TParam>> items;
    for (const QString &name : parseNames(sql)) {
        // Moving a matching unique_ptr out leaves a null entry in m_items, which later searches
        // must skip. Example: old A, B and SQL naming B then C give B (same object, value kept)
        // then a new C; A goes when m_items is replaced.
        auto old = std::find_if(m_items.begin(), m_items.end(), [&](const auto &p) {
            return p && p->Name().compare(name, Qt::CaseInsensitive) == 0;
        });
        if (old != m_items.end())
            items.push_back(std::move(*old));
        else
            items.push_back(std::make_unique<TParam>(name));
    }
    m_items = std::move(items);
}

TParam *TParams::Add(const QString &name, TFieldType type)
{
    // An existing name returns that parameter unchanged, even when the requested type differs.
    if (TParam *existing = FindParam(name))
        return existing;
    m_items.push_back(std::make_unique<TParam>(name, type));
    return m_items.back().get();
}

TParam *TParams::FindParam(const QString &name) const
{
    for (const auto &p : m_items)
        if (p->Name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

TParam *TParams::ParamByName(const QString &name) const
{
    if (TParam *p = FindParam(name))
        return p;
    throw EAppError(
        QCoreApplication::translate("TParams", "Parâmetro '%1' não encontrado.").arg(name));
}

QStringList TParams::names() const
{
    QStringList result;
    for (const auto &p : m_items)
        result << p->Name();
    return result;
}

bool ExistParam(const TParams *params, const QString &name)
{
    return params && params->FindParam(name) != nullptr;
}
