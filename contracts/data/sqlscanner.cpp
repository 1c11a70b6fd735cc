/*
 * Splits SQL text into tokens and builds text operations on that one scan. scanSqlTokens walks the
 * text once, recognising quoted runs, line and block comments, "::" casts and ":NAME" parameters,
 * and emits the plain text between them as Code tokens, so consumers look at words only where they
 * are SQL code. replaceSqlParameters rebuilds the text from the tokens; withoutTrailingOrderBy and
 * singleSourceTable run word scanners over the Code tokens, counting parenthesis depth so only
 * top-level clauses count. Token texts are views into the scanned string and live only as long as
 * it does.
 */
#include "sqlscanner.h"

#include <QStringList>

// Only ASCII letters and '_' start a name, so a colon before a digit or an accented letter stays
// in the code instead of starting a parameter.
bool isSqlIdentStart(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
}

bool isSqlIdentChar(QChar c)
{
    return isSqlIdentStart(c) || (c.unicode() >= '0' && c.unicode() <= '9');
}

bool isPlainIdentifier(const QString &name)
{
    if (name.isEmpty() || !isSqlIdentStart(name.at(0)))
        return false;
    for (QChar c : name)
        if (!isSqlIdentChar(c))
            return false;
    return true;
}

void scanSqlTokens(QStringView sql, const std::function<void(const SqlToken &)> &onToken)
{
    const qsizetype n = sql.size();
    qsizetype codeStart = 0;
    // push first flushes the code since the previous token as a Code token, so the tokens cover
    // the text with no gap; codeStart then moves past the token just emitted.
    const auto push = [&](SqlToken::Kind kind, qsizetype start, qsizetype end, bool closed,
                          qsizetype nameStart = -1) {
        if (codeStart < start)
            onToken(SqlToken{
                SqlToken::Code, codeStart, start, true, sql.mid(codeStart, start - codeStart), {}});
        SqlToken token{kind, start, end, closed, sql.mid(start, end - start), {}};
        if (nameStart >= 0)
            token.name = sql.mid(nameStart, end - nameStart);
        onToken(token);
        codeStart = end;
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        // Past the end the null QChar matches none of the tested characters, so a trailing '-',
        // '/' or ':' stays plain code.
        const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote stays inside.
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    closed = true;
                    break;
                }
                ++j;
            }
            push(SqlToken::Quoted, i, j, closed);
            i = j;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            // The newline is not part of the comment; it begins the following code.
            const qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
            push(SqlToken::LineComment, i, j < 0 ? n : j, true);
            i = j < 0 ? n : j;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype j = sql.indexOf(QLatin1String("*/"), i + 2);
            push(SqlToken::BlockComment, i, j < 0 ? n : j + 2, j >= 0);
            i = j < 0 ? n : j + 2;
        } else if (c == QLatin1Char(':') && next == QLatin1Char(':')) {
            // Tested before the parameter case, so "x::int" gives a cast and no parameter named
            // "int".
            push(SqlToken::Cast, i, i + 2, true);
            i += 2;
        } else if (c == QLatin1Char(':') && isSqlIdentStart(next)) {
            qsizetype j = i + 1;
            while (j < n && isSqlIdentChar(sql.at(j)))
                ++j;
            // The name starts after the colon: ":ID2," gives text ":ID2" and name "ID2", the comma
            // left to the next code.
            push(SqlToken::Parameter, i, j, true, i + 1);
            i = j;
        } else {
            ++i;
        }
    }
    // Code after the last special token, or the whole text when there was none, is flushed here.
    if (codeStart < n)
        onToken(SqlToken{SqlToken::Code, codeStart, n, true, sql.mid(codeStart), {}});
}

QString replaceSqlParameters(const QString &sql,
                             const std::function<QString(const QString &name)> &onParam)
{
    QString out;
    out.reserve(sql.size());
    scanSqlTokens(sql, [&](const SqlToken &token) {
        switch (token.kind) {
        case SqlToken::LineComment:
        case SqlToken::BlockComment:
            out += QLatin1Char(' ');
            break;
        case SqlToken::Parameter:
            out += onParam(token.name.toString());
            break;
        default:
            out += token.text;
        }
    });
    return out;
}

QString withoutStatementEnd(const QString &sql)
{
    qsizetype end = sql.size();
    // Example: "SELECT 1 ; \n" gives "SELECT 1"; a text of only blanks and ';' gives the empty
    // text.
    while (end > 0 && (sql.at(end - 1).isSpace() || sql.at(end - 1) == QLatin1Char(';')))
        --end;
    return sql.left(end);
}

QString withoutTrailingOrderBy(const QString &sql)
{
    qsizetype orderPos = -1;
    bool limitAfter = false;
    // depth counts open parentheses so an ORDER BY inside a subquery is never taken; orderPos
    // keeps the start of the last top-level ORDER BY, and limitAfter whether a row-limiting word
    // followed it.
    int depth = 0;
    // Words of the code between literals and comments: "ORDER" remembered until "BY" follows.
    qsizetype pendingOrder = -1;
    scanSqlTokens(sql, [&](const SqlToken &token) {
        if (token.kind == SqlToken::LineComment || token.kind == SqlToken::BlockComment)
            return; // a comment between ORDER and BY keeps them a pair
        if (token.kind != SqlToken::Code) {
            // A literal, parameter or cast between ORDER and BY means the two are not the clause.
            pendingOrder = -1;
            return;
        }
        const QStringView code = token.text;
        const qsizetype n = code.size();
        qsizetype i = 0;
        while (i < n) {
            const QChar c = code.at(i);
            if (c == QLatin1Char('(')) {
                ++depth;
                pendingOrder = -1;
                ++i;
            } else if (c == QLatin1Char(')')) {
                --depth;
                pendingOrder = -1;
                ++i;
            } else if (isSqlIdentStart(c) && (i == 0 || !isSqlIdentChar(code.at(i - 1)))) {
                qsizetype j = i;
                while (j < n && isSqlIdentChar(code.at(j)))
                    ++j;
                const QString word = code.mid(i, j - i).toString().toUpper();
                if (depth == 0) {
                    if (word == QLatin1String("ORDER")) {
                        pendingOrder = token.start + i;
                    } else if (word == QLatin1String("BY") && pendingOrder >= 0) {
                        // A later top-level ORDER BY replaces an earlier one and clears
                        // limitAfter, so only limit words after the last one count.
                        orderPos = pendingOrder;
                        limitAfter = false;
                        pendingOrder = -1;
                    } else {
                        pendingOrder = -1;
                        // Example: "SELECT a FROM t ORDER BY a LIMIT 10" sets limitAfter and is
                        // returned whole; "SELECT a FROM t ORDER BY a" is cut at ORDER and loses
                        // the blank left before it.
                        if (orderPos >= 0 &&
                            (word == QLatin1String("LIMIT") || word == QLatin1String("OFFSET") ||
                             word == QLatin1String("FETCH") || word == QLatin1String("ROWS")))
                            limitAfter = true;
                    }
                }
                i = j;
            } else {
                // Any non-blank sign between ORDER and BY, such as a comma, breaks the pair.
                if (!c.isSpace())
                    pendingOrder = -1;
                ++i;
            }
        }
    });
    return withoutStatementEnd(orderPos >= 0 && !limitAfter ? sql.left(orderPos) : sql);
}

QString singleSourceTable(const QString &sql)
{
    // Top-level words and signs after FROM: the table, an optional alias, then only a WHERE
    // (and the ORDER BY) may follow; a join, a list of tables, grouping or a set operation
    // make the rows something else than the table's.
    enum class State { BeforeFrom, Table, AfterTable, Alias, Where, Failed };
    // state runs BeforeFrom, Table, AfterTable, an optional Alias, then Where; once Failed it
    // stays so and the callback ignores every later token.
    State state = State::BeforeFrom;
    QString table;
    int depth = 0;
    const auto isClauseEnd = [](const QString &word) {
        return word == QLatin1String("WHERE") || word == QLatin1String("ORDER");
    };
    const auto breaksTable = [](const QString &word) {
        static const QStringList words{
            QStringLiteral("JOIN"),   QStringLiteral("LEFT"),    QStringLiteral("RIGHT"),
            QStringLiteral("INNER"),  QStringLiteral("OUTER"),   QStringLiteral("FULL"),
            QStringLiteral("CROSS"),  QStringLiteral("NATURAL"), QStringLiteral("GROUP"),
            QStringLiteral("HAVING"), QStringLiteral("UNION"),   QStringLiteral("INTERSECT"),
            QStringLiteral("EXCEPT"), QStringLiteral("LIMIT"),   QStringLiteral("WINDOW"),
            QStringLiteral("FROM"),   QStringLiteral("OFFSET"),  QStringLiteral("FETCH"),
            QStringLiteral("ROWS"),   QStringLiteral("PLAN"),    QStringLiteral("AS"),
            QStringLiteral("ON"),     QStringLiteral("USING"),   QStringLiteral("SELECT")};
        return words.contains(word);
    };
    // After WHERE, rows stay rows of the table unless grouped or combined with others.
    const auto mixesRows = [](const QString &word) {
        static const QStringList words{QStringLiteral("GROUP"),  QStringLiteral("HAVING"),
                                       QStringLiteral("UNION"),  QStringLiteral("INTERSECT"),
                                       QStringLiteral("EXCEPT"), QStringLiteral("WINDOW"),
                                       QStringLiteral("FROM"),   QStringLiteral("JOIN")};
        return words.contains(word);
    };
    scanSqlTokens(sql, [&](const SqlToken &token) {
        if (state == State::Failed || token.kind == SqlToken::LineComment ||
            token.kind == SqlToken::BlockComment)
            return;
        if (token.kind != SqlToken::Code) {
            // A quoted name where the table or its alias stands is not followed.
            if (depth == 0 && state != State::BeforeFrom && state != State::Where)
                state = State::Failed;
            return;
        }
        const QStringView code = token.text;
        const qsizetype n = code.size();
        qsizetype i = 0;
        while (i < n && state != State::Failed) {
            const QChar c = code.at(i);
            if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
                depth += c == QLatin1Char('(') ? 1 : -1;
                // Only a parenthesis opened at the top level where the source stands fails;
                // parentheses in the select list or WHERE, such as COUNT(*) or IN (...), pass.
                if (c == QLatin1Char('(') && depth == 1 && state != State::BeforeFrom &&
                    state != State::Where)
                    state = State::Failed; // a derived table or a function as the source
                ++i;
            } else if (isSqlIdentStart(c) && (i == 0 || !isSqlIdentChar(code.at(i - 1)))) {
                qsizetype j = i;
                while (j < n && isSqlIdentChar(code.at(j)))
                    ++j;
                if (depth == 0) {
                    const QString word = code.mid(i, j - i).toString();
                    const QString upper = word.toUpper();
                    switch (state) {
                    case State::BeforeFrom:
                        if (upper == QLatin1String("FROM"))
                            state = State::Table;
                        else if (upper == QLatin1String("UNION") || upper == QLatin1String("WITH"))
                            state = State::Failed;
                        break;
                    case State::Table:
                        if (!isPlainIdentifier(word) || breaksTable(upper) || isClauseEnd(upper))
                            state = State::Failed;
                        else {
                            table = word;
                            state = State::AfterTable;
                        }
                        break;
                    // Example: in "SELECT * FROM orders o WHERE id = 1", orders is the table, o
                    // the alias, and WHERE moves to Where. A second word after an alias, or AS,
                    // JOIN or any breaking word after the table, fails, so "FROM t AS a" is
                    // rejected.
                    case State::AfterTable:
                    case State::Alias:
                        if (isClauseEnd(upper))
                            state = State::Where;
                        else if (state == State::AfterTable && !breaksTable(upper))
                            state = State::Alias;
                        else
                            state = State::Failed;
                        break;
                    case State::Where:
                        if (mixesRows(upper))
                            state = State::Failed;
                        break;
                    case State::Failed:
                        break;
                    }
                }
                i = j;
            } else {
                // A sign at the top level between the table and WHERE (a list of tables).
                if (depth == 0 && !c.isSpace() && c != QLatin1Char(';') &&
                    (state == State::Table || state == State::AfterTable || state == State::Alias))
                    state = State::Failed;
                ++i;
            }
        }
    });
    // Ending before a table word (no FROM, or nothing after it) gives the empty text, as does
    // failure; AfterTable, Alias and Where return the table as written, case kept.
    if (state == State::Failed || state == State::BeforeFrom || state == State::Table)
        return {};
    return table;
}
