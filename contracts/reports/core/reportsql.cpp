/*
 * Turns a report's SQL into a statement for the connected database and prepares the values bound
 * to it. Expander walks the scanner's tokens: it copies literals, comments and casts, turns each
 * named parameter into a "?" recorded in bind order, and expands the {IN …} and {DATE …} macros
 * through the dialect. Errors carry an offset into the SQL, which textPosition turns into a line
 * and a column. sqlDialect picks the dialect from the connection's driver, and reportBindValue
 * converts a parameter's value into what that dialect binds, as a date, a pick list or a plain
 * value.
 */
#include "reportsql.h"

#include "dataset.h"
#include "dialect.h"
#include "errors.h"
#include "pesquisalista.h"
#include "sqlscanner.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QSqlDriver>

namespace {

// Decides where a macro's leading word ends.
bool isIdentChar(QChar c)
{
    return isSqlIdentChar(c);
}

// Expands a report's SQL on the tokens of the one SQL scanner: literals, comments and casts
// are copied, parameters become positional placeholders, and the macros in the code between
// them are expanded through the database's dialect.
class Expander
{
public:
    Expander(const QString &sql, const DbDialect &dialect)
        : m_sql(sql)
        , m_dialect(dialect)
    {}

    ExpandedSql run()
    {
        // After a macro the text is scanned again from its end, so a quote or comment that
        // starts inside a macro's braces never swallows the text after it.
        qsizetype from = 0;
        // next stays -1 when a scan reaches the end of the text without a macro, which ends the
        // loop; otherwise the scan starts again just past the macro's closing brace.
        while (from >= 0 && from < m_sql.size()) {
            qsizetype next = -1;
            scanSqlTokens(QStringView(m_sql).mid(from), [&](const SqlToken &token) {
                // Once a macro was expanded, the rest of this scan's tokens are ignored, because
                // that text is scanned again from next.
                if (next >= 0)
                    return;
                // Token offsets are relative to the view that starts at from, so they are shifted
                // to offsets in the whole SQL for error positions.
                const qsizetype start = from + token.start;
                switch (token.kind) {
                case SqlToken::Quoted:
                    // An unclosed quote is reported at its opening offset instead of being passed
                    // on to the database.
                    if (!token.closed)
                        throw ReportSqlError{int(start),
                                             QCoreApplication::translate(
                                                 "ReportSql", "texto entre aspas sem fechamento")};
                    m_out.text += token.text;
                    break;
                case SqlToken::BlockComment:
                    if (!token.closed)
                        throw ReportSqlError{
                            int(start), QCoreApplication::translate(
                                            "ReportSql", "comentário /* sem */ de fechamento")};
                    m_out.text += token.text;
                    break;
                // Line comments and casts are copied as they stand; the scanner keeps a cast's
                // colons apart from parameters.
                case SqlToken::LineComment:
                case SqlToken::Cast:
                    m_out.text += token.text;
                    break;
                case SqlToken::Parameter:
                    // Names are upper-cased, so :p_data and :P_DATA bind the same parameter.
                    plainParameter(token.name.toString().toUpper());
                    break;
                case SqlToken::Code:
                    // If the code opens a macro, code returns where to scan again, and that ends
                    // this scan.
                    next = code(start, from + token.end);
                    break;
                }
            });
            from = next;
        }
        return m_out;
    }

private:
    // The code between start and end; -1, or where the scan starts again after a macro.
    qsizetype code(qsizetype start, qsizetype end)
    {
        // Plain code is copied one character at a time, so a "?" or a stray "}" is reported at its
        // exact offset.
        for (qsizetype i = start; i < end; ++i) {
            const QChar c = m_sql.at(i);
            if (c == QLatin1Char('?'))
                throw ReportSqlError{int(i), QCoreApplication::translate(
                                                 "ReportSql", "use parâmetros com nome (:P_NOME) "
                                                              "em vez de \"?\"")};
            if (c == QLatin1Char('}'))
                throw ReportSqlError{int(i), QStringLiteral("\"}\" sem macro aberta")};
            // macro returns the offset just past its "}", and nothing after the brace is copied
            // here.
            if (c == QLatin1Char('{'))
                return macro(int(i));
            m_out.text += c;
        }
        return -1;
    }

    QString placeholder(const QString &name)
    {
        // bindOrder gets one entry per occurrence, since each "?" needs its own value, while names
        // lists each distinct name once in order of first use. For ":A … :B … :A", bindOrder is A,
        // B, A and names is A, B.
        m_out.bindOrder.append(name);
        if (!m_out.names.contains(name))
            m_out.names.append(name);
        return QStringLiteral("?");
    }

    // A parameter outside the macros, typed where the database cannot tell its type.
    void plainParameter(const QString &name)
    {
        // The dialect gets the "?" and returns the text that is written in its place.
        m_out.text += m_dialect.textParameter(placeholder(name));
    }

    int macro(int start)
    {
        const int close = int(m_sql.indexOf(QLatin1Char('}'), start));
        const int nested = int(m_sql.indexOf(QLatin1Char('{'), start + 1));
        // The body ends at the first "}". A "{" before it means a nested macro, which is refused,
        // as is a missing "}".
        if (close < 0 || (nested >= 0 && nested < close))
            throw ReportSqlError{
                start, QCoreApplication::translate("ReportSql", "macro sem \"}\" de fechamento")};
        // The trimmed body's leading identifier characters are the macro's word, compared without
        // case, and the rest is its argument. For "{ in cod_filial :P_FILIAIS }", word is "IN" and
        // rest is "cod_filial :P_FILIAIS".
        const QString body = m_sql.mid(start + 1, close - start - 1).trimmed();
        int w = 0;
        while (w < body.size() && isIdentChar(body.at(w)))
            ++w;
        const QString word = body.left(w).toUpper();
        const QString rest = body.mid(w).trimmed();

        if (word == QLatin1String("IN")) {
            // The expression, then the pick-list parameter as the last word.
            const int colon = int(rest.lastIndexOf(QLatin1Char(':')));
            const QString expression = colon > 0 ? rest.left(colon).trimmed() : QString();
            const QString param = colon >= 0 ? rest.mid(colon) : QString();
            if (expression.isEmpty() || !isParamToken(param))
                throw ReportSqlError{start, QCoreApplication::translate(
                                                "ReportSql", "a macro {IN} espera uma expressão e "
                                                             "um parâmetro: {IN COLUNA :P_LISTA}")};
            // The expression is pasted into the statement as it stands, so a parameter inside it
            // would never become a placeholder; such expressions are refused.
            if (hasParameterOrText(expression))
                throw ReportSqlError{start, QCoreApplication::translate(
                                                "ReportSql", "a expressão da macro {IN} não pode "
                                                             "ter parâmetros nem textos")};
            const QString name = param.mid(1).toUpper();
            // lists and dates name the parameters that must be bound as pick lists or as dates.
            m_out.lists.insert(name);
            m_out.text += m_dialect.listMembership(expression, placeholder(name));
        } else if (word == QLatin1String("DATE")) {
            if (!isParamToken(rest))
                throw ReportSqlError{start, QCoreApplication::translate(
                                                "ReportSql", "a macro {DATE} espera um parâmetro: "
                                                             "{DATE :P_DATA}")};
            const QString name = rest.mid(1).toUpper();
            m_out.dates.insert(name);
            m_out.text += m_dialect.dateParameter(placeholder(name));
        } else {
            throw ReportSqlError{start, QCoreApplication::translate(
                                            "ReportSql", "macro desconhecida \"{%1\" (use {IN …} "
                                                         "ou {DATE …})")
                                            .arg(body.left(w > 0 ? w : 12))};
        }
        // Scanning resumes just past the "}".
        return close + 1;
    }

    // True when an expression holds a parameter or a quoted text ("::" casts are fine).
    static bool hasParameterOrText(const QString &expression)
    {
        bool found = false;
        scanSqlTokens(expression, [&](const SqlToken &token) {
            // Inside code, any ":" that the scanner did not take as part of a cast counts as a
            // parameter.
            found = found || token.kind == SqlToken::Quoted || token.kind == SqlToken::Parameter ||
                    (token.kind == SqlToken::Code && token.text.contains(QLatin1Char(':')));
        });
        return found;
    }

    // ":NAME" and nothing else.
    static bool isParamToken(const QString &token)
    {
        // ":P_DATA" passes; ":" alone, or a name without its leading colon, does not.
        return token.size() >= 2 && token.at(0) == QLatin1Char(':') &&
               isPlainIdentifier(token.mid(1));
    }

    const QString &m_sql;
    const DbDialect &m_dialect;
    ExpandedSql m_out;
};

const DbDialect &dbDialect(SqlDialect dialect)
{
    // SQLite is also the answer for any value the switch does not name.
    switch (dialect) {
    case SqlDialect::PostgreSQL:
        return dialects::postgresql();
    case SqlDialect::Firebird:
        return dialects::firebird();
    case SqlDialect::SQLite:
        break;
    }
    return dialects::sqlite();
}

} // namespace

ExpandedSql expandReportSql(const QString &sql, SqlDialect dialect)
{
    return Expander(sql, dbDialect(dialect)).run();
}

SqlDialect sqlDialect(const QSqlDatabase &db)
{
    // The dialect is matched by identity against the three known dialect objects; any other driver
    // is refused with the list of supported drivers.
    const DbDialect *dialect = DbDialect::forDriver(db.driverName());
    if (dialect == &dialects::sqlite())
        return SqlDialect::SQLite;
    if (dialect == &dialects::postgresql())
        return SqlDialect::PostgreSQL;
    if (dialect == &dialects::firebird())
        return SqlDialect::Firebird;
    throw EAppError(
        QCoreApplication::translate("ReportSql",
                                    "Os relatórios não funcionam com o banco de dados \"%1\" "
                                    "(use %2).")
            .arg(db.driverName(), DbDialect::supportedDrivers().join(QLatin1String(", "))));
}

QVariant reportBindValue(const TParam *param, SqlDialect dialect, bool asDate, bool asList)
{
    const QVariant value = param->AsVariant();
    // A value is bound as a date when the SQL asks for one, when the parameter is declared
    // date-time, or when its value already holds a date or date-time.
    const bool dateType = param->DataType() == TFieldType::ftDateTime ||
                          value.typeId() == QMetaType::QDate ||
                          value.typeId() == QMetaType::QDateTime;
    if (asDate || dateType) {
        QDate date;
        bool ok = true;
        // A date-time parameter is reduced to its day, and a null or blank value becomes the
        // no-date day, which is bound as a null date below.
        if (param->DataType() == TFieldType::ftDateTime)
            date = dateTimeToDate(param->AsDateTime());
        else if (value.isNull() ||
                 (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty()))
            date = noDateDay();
        else
            date = variantToDate(value, &ok);
        // A value that variantToDate cannot read, or that gives an invalid date, is an error
        // naming the parameter.
        if (!ok || !date.isValid())
            throw EAppError(QCoreApplication::translate(
                                "ReportSql", "O parâmetro %1 do relatório deve receber uma data.")
                                .arg(param->Name()));
        // The date-time 0 (the no-date day) is an open end of a range.
        return dbDialect(dialect).dateValue(isNoDate(date) ? QDate() : date);
    }
    if (asList) {
        const QString list = value.toString();
        // A value that is not a pick-list string is refused before anything reaches the database.
        if (!isPickListString(list))
            throw EAppError(QCoreApplication::translate(
                                "ReportSql", "O parâmetro %1 do relatório não contém uma lista de "
                                             "códigos válida.")
                                .arg(param->Name()));
        // The keys as this library read them, written out again: the database's JSON parser
        // is stricter than Qt's, and must read exactly the keys that were checked.
        return dbDialect(dialect).listValue(pickListToString(pickListKeys(list)));
    }
    // Numbers and booleans keep their own type; anything else is bound as text.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        return value;
    default: {
        const QString text = value.toString();
        // A null text would bind as SQL NULL; the parameters hold the empty text instead.
        return text.isNull() ? QString(QLatin1String("")) : text;
    }
    }
}

QString textPosition(const QString &text, int offset)
{
    int line = 1;
    int column = 1;
    for (int i = 0; i < offset && i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\n')) {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return QStringLiteral("linha %1, coluna %2").arg(line).arg(column);
}
