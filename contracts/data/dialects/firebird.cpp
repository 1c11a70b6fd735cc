#include "dialect.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Firebird 3: a server database (or a file opened by the embedded engine when no host is
// given). No row values, no JSON functions, no type for a bare parameter: parameters whose
// type the statement does not fix are cast.
class FirebirdDialect final : public DbDialect
{
public:
    QString driver() const override { return QStringLiteral("QIBASE"); }
    QString displayName() const override { return QStringLiteral("Firebird"); }
    bool isFileDatabase(const QString &host) const override { return host.isEmpty(); }

    QString connectOptions(const QString &given) const override
    {
        // Texts travel as UTF-8 whatever the database's default character set is.
        QStringList options;
        if (!given.isEmpty())
            options << given;
        if (!given.contains(QLatin1String("ISC_DPB_LC_CTYPE")))
            options << QStringLiteral("ISC_DPB_LC_CTYPE=UTF8");
        return options.join(QLatin1Char(';'));
    }

    QString probeStatement() const override { return QStringLiteral("SELECT 1 FROM RDB$DATABASE"); }

    QString limitRows(const QString &select, const QString &orderBy, int limit) const override
    {
        return QStringLiteral("%1 ORDER BY %2 ROWS %3").arg(select, orderBy).arg(limit);
    }

    // (a, b) > (x, y) written out: a > x OR (a = x AND b > y).
    QString keysetAfter(const QStringList &keys, const QStringList &placeholders,
                        bool descending) const override
    {
        const QString op = descending ? QStringLiteral("<") : QStringLiteral(">");
        QStringList any;
        for (int k = 0; k < keys.size(); ++k) {
            QStringList all;
            for (int e = 0; e < k; ++e)
                all << QStringLiteral("%1 = %2").arg(keys.at(e), placeholders.at(e));
            all << QStringLiteral("%1 %2 %3").arg(keys.at(k), op, placeholders.at(k));
            any << QLatin1Char('(') + all.join(QLatin1String(" AND ")) + QLatin1Char(')');
        }
        return QLatin1Char('(') + any.join(QLatin1String(" OR ")) + QLatin1Char(')');
    }

    QString textCast(const QString &expression) const override
    {
        return QStringLiteral("CAST(%1 AS VARCHAR(200))").arg(expression);
    }
    // The UNICODE_CI_AI collation compares without case and accents, LIKE included.
    QString containsMatch(const QString &expression, const QString &placeholder) const override
    {
        return QStringLiteral("CAST(%1 AS VARCHAR(200) CHARACTER SET UTF8) COLLATE UNICODE_CI_AI "
                              "LIKE CAST(%2 AS VARCHAR(1000) CHARACTER SET UTF8) ESCAPE '\\'")
            .arg(expression, placeholder);
    }

    // ":P = ''" would type the parameter CHAR(0); a bare ":P IS NULL" has no type at all.
    QString textParameter(const QString &placeholder) const override
    {
        return QStringLiteral("CAST(%1 AS VARCHAR(8191))").arg(placeholder);
    }

    // The keys are bound as one text "|k1|k2|...|" in which every key has its '\' written
    // as "\\" and its '|' as "\p": a '|' of the text is always a separator, so the expression,
    // written the same way and between separators, is found exactly when it is one of the
    // keys. The empty list binds "" and finds nothing.
    QString listMembership(const QString &expression, const QString &placeholder) const override
    {
        return QStringLiteral("POSITION('|' || REPLACE(REPLACE(%1, '\\', '\\\\'), '|', '\\p') || "
                              "'|' IN CAST(%2 AS BLOB SUB_TYPE TEXT CHARACTER SET UTF8)) > 0")
            .arg(textCast(expression), placeholder);
    }

    // fb_cancel_operation on the attachment, allowed from another thread while it runs.
    Canceller canceller(const QSqlDatabase &db) const override
    {
        const QVariant handle = nativeHandle(db);
        using CancelOperation = long (*)(long *status, unsigned int *attachment, unsigned short);
        const auto cancelOperation = reinterpret_cast<CancelOperation>(
            clientFunction("libfbclient.so.2", "fb_cancel_operation"));
        bool ok = false;
        const unsigned int attachment = handle.toUInt(&ok);
        if (!cancelOperation || !ok || attachment == 0)
            return {};
        return [cancelOperation, attachment] {
            long status[20] = {};
            unsigned int h = attachment;
            constexpr unsigned short kCancelRaise = 3; // fb_cancel_raise
            return cancelOperation(status, &h, kCancelRaise) == 0;
        };
    }

    QVariant listValue(const QString &pickList) const override
    {
        if (pickList.isEmpty())
            return QString(QLatin1String(""));
        const QJsonArray keys = QJsonDocument::fromJson(pickList.toUtf8()).array();
        if (keys.isEmpty())
            return QString(QLatin1String(""));
        QString encoded = QStringLiteral("|");
        for (const QJsonValue &key : keys) {
            QString text = key.toString();
            text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
            text.replace(QLatin1Char('|'), QLatin1String("\\p"));
            encoded += text + QLatin1Char('|');
        }
        return encoded;
    }
};

} // namespace

const DbDialect &dialects::firebird()
{
    static const FirebirdDialect instance;
    return instance;
}
