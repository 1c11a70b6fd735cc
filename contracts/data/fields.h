#pragma once

#include "component.h"
#include "data_global.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVector>

class TADOIBQuery;

// A field of a query: reads its column of the current row.
class DATA_EXPORT TField : public QObject, public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QString FieldName READ FieldName WRITE setFieldName)
    Q_PROPERTY(QString DisplayLabel READ DisplayLabel WRITE setDisplayLabel)
    Q_PROPERTY(int Size READ Size WRITE setSize)
    Q_PROPERTY(int DisplayWidth READ DisplayWidth WRITE setDisplayWidth)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(QString EditMask READ EditMask WRITE setEditMask)
public:
    explicit TField(QObject *parent = nullptr);

    TFieldGetTextEvent OnGetText;
    QStringList eventNames() const override { return {QStringLiteral("OnGetText")}; }
    BindResult bindEvent(const QString &event, const std::any &handler) override;

    QString FieldName() const { return m_fieldName; }
    void setFieldName(const QString &n) { m_fieldName = n; }
    // The heading: DisplayLabel, or the field name when there is none.
    QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_fieldName : m_displayLabel; }
    void setDisplayLabel(const QString &l) { m_displayLabel = l; }
    int Size() const { return m_size; }
    void setSize(int s) { m_size = s; }
    // Display width in characters: DisplayWidth when set, else the size.
    int DisplayWidth() const { return m_displayWidth > 0 ? m_displayWidth : m_size; }
    void setDisplayWidth(int w) { m_displayWidth = w; }
    bool Visible() const { return m_visible; }
    void setVisible(bool v) { m_visible = v; }
    QString EditMask() const { return m_editMask; }
    void setEditMask(const QString &m) { m_editMask = m; }

    TADOIBQuery *DataSet() const;
    // Text of the current row; trailing blanks of padded CHAR values are trimmed.
    QString AsString() const;
    QVariant Value() const;
    // Display text of a value of this field: through OnGetText when bound, else through
    // EditMask when set, else the value itself. Never both.
    QString displayText(const QVariant &value);
    // Display text of the current row.
    QString DisplayText();

    // The text of a column value as fields give it: trailing blanks of padded CHAR values
    // removed, a null value as the empty text.
    static QString valueText(const QVariant &value);

private:
    friend class TADOIBQuery;
    QPointer<QObject> m_dataSet; // the query that holds the field
    QString m_fieldName;
    QString m_displayLabel;
    int m_size = 20;
    int m_displayWidth = 0;
    bool m_visible = true;
    QString m_editMask;
};

class DATA_EXPORT TADOIBStringField : public TField
{
    Q_OBJECT
public:
    explicit TADOIBStringField(QObject *parent = nullptr);
};

using TRow = QVector<QVariant>;
