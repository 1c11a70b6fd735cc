/*
 * A field finds its query through the recorded m_dataSet or else its QObject parent. It reads its
 * own column of that query's current row and turns the value into text: trailing blanks are
 * trimmed, then a bound OnGetText handler or the edit mask shapes the display text.
 */
#include "fields.h"

#include "dataset.h"
#include "mask.h"

TField::TField(QObject *parent)
    : QObject(parent)
{}

TEventSource::BindResult TField::bindEvent(const QString &event, const std::any &handler)
{
    if (event == QLatin1String("OnGetText"))
        return assign(OnGetText, handler);
    return BindResult::NoSuchEvent;
}

TADOIBQuery *TField::DataSet() const
{
    // The recorded query comes first; a field that has no such record but is a child of a query
    // still finds it through its parent.
    if (auto *query = qobject_cast<TADOIBQuery *>(m_dataSet.data()))
        return query;
    return qobject_cast<TADOIBQuery *>(parent());
}

QString TField::valueText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString(QLatin1String(""));
    QString text = value.toString();
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    text.truncate(end);
    return text;
}

QVariant TField::Value() const
{
    TADOIBQuery *query = DataSet();
    if (!query)
        return {};
    const int index = query->fieldIndex(this);
    const TRow &row = query->currentRow();
    // An index outside the row, including -1 for a field the query does not list, gives an invalid
    // QVariant instead of failing.
    if (index < 0 || index >= row.size())
        return {};
    const QVariant &value = row.at(index);
    // Only text values are trimmed here, so a padded CHAR column reads the same through Value()
    // and AsString().
    if (value.typeId() == QMetaType::QString)
        return QVariant(valueText(value));
    return value;
}

QString TField::AsString() const
{
    return valueText(Value());
}

QString TField::displayText(const QVariant &value)
{
    QString text = valueText(value);
    if (OnGetText) {
        OnGetText(this, text, true);
        return text;
    }
    if (!m_editMask.isEmpty())
        return FormatMaskText(m_editMask, text);
    return text;
}

QString TField::DisplayText()
{
    return displayText(Value());
}

TADOIBStringField::TADOIBStringField(QObject *parent)
    : TField(parent)
{}
