#pragma once

#include "data_global.h"

#include <QString>
#include <QStringView>

#include <functional>

// The one reader of SQL texts, shared by the query component, its pager and the report macros:
// it splits a text into quoted literals and identifiers, comments, "::" casts, named
// parameters (":NAME", ASCII letters, digits and '_') and the code between them.
struct DATA_EXPORT SqlToken
{
    enum Kind { Code, Quoted, LineComment, BlockComment, Cast, Parameter };
    Kind kind = Code;
    qsizetype start = 0;
    qsizetype end = 0;  // one past the last character
    bool closed = true; // false for a literal or block comment that runs to the end
    QStringView text;   // the token as it stands in the SQL
    QStringView name;   // a parameter's name, without the colon
};

// Hands every token of the text to onToken, in order; the tokens cover the whole text.
DATA_EXPORT void scanSqlTokens(QStringView sql,
                               const std::function<void(const SqlToken &)> &onToken);

DATA_EXPORT bool isSqlIdentStart(QChar c);
DATA_EXPORT bool isSqlIdentChar(QChar c);
// A plain ASCII identifier, safe to write into SQL as a column name.
DATA_EXPORT bool isPlainIdentifier(const QString &name);

// The text with literals and casts as they stand, each comment replaced by a blank and every
// parameter by what onParam returns for its name.
DATA_EXPORT QString replaceSqlParameters(
    const QString &sql, const std::function<QString(const QString &name)> &onParam);

// The statement without its trailing top-level ORDER BY (a pager imposes its own order). A text
// whose ORDER BY is followed by LIMIT, OFFSET, FETCH or ROWS keeps it: the order then decides
// which rows belong to the result. Trailing blanks and ';' are dropped as well.
DATA_EXPORT QString withoutTrailingOrderBy(const QString &sql);
// The statement without trailing blanks and ';' (it goes inside a subquery).
DATA_EXPORT QString withoutStatementEnd(const QString &sql);
// The one table a plain SELECT reads ("SELECT ... FROM T [alias] [WHERE ...] [ORDER BY ...]"),
// so each result row is one row of it; empty for joins, several tables, derived tables,
// grouping and set operations.
DATA_EXPORT QString singleSourceTable(const QString &sql);
