/*
 * Default SQL builders shared by every dialect, the search-term folding and escaping, the lookup
 * of client-library functions, and the mapping from a driver name to one of the three dialect
 * singletons. containsMatch and containsPattern work as a pair: the pattern comes from searchTerm,
 * wrapped in '%' and escaped with the same '\' that the ESCAPE clause names. Each dialect
 * overrides only the parts where its SQL differs.
 */
#include "dialect.h"

#include "errors.h"

#include <QCoreApplication>
#include <QSqlDriver>

#ifdef Q_OS_UNIX
#include <dlfcn.h>
#endif

void *DbDialect::clientFunction(const char *library, const char *name)
{
#ifdef Q_OS_UNIX
    // Only a library the driver already loaded: the handle belongs to that copy.
    void *handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    return handle ? dlsym(handle, name) : nullptr;
#else
    Q_UNUSED(library)
    Q_UNUSED(name)
    return nullptr;
#endif
}

QVariant DbDialect::nativeHandle(const QSqlDatabase &db)
{
    return db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
}

DbDialect::~DbDialect() = default;

void DbDialect::prepareConnection(const QSqlDatabase &) const {}

QString DbDialect::limitRows(const QString &select, const QString &orderBy, int limit) const
{
    return QStringLiteral("%1 ORDER BY %2 LIMIT %3").arg(select, orderBy).arg(limit);
}

// keys and placeholders must be the same non-empty size. Example: keys {A, B} and placeholders
// {:a, :b}, ascending, give "(A, B) > (:a, :b)".
QString DbDialect::keysetAfter(const QStringList &keys, const QStringList &placeholders,
                               bool descending) const
{
    const QString op = descending ? QStringLiteral("<") : QStringLiteral(">");
    if (keys.size() == 1)
        return QStringLiteral("%1 %2 %3").arg(keys.first(), op, placeholders.first());
    return QStringLiteral("(%1) %2 (%3)")
        .arg(keys.join(QLatin1String(", ")), op, placeholders.join(QLatin1String(", ")));
}

QString DbDialect::containsMatch(const QString &expression, const QString &placeholder) const
{
    return QStringLiteral("lower(%1) LIKE lower(%2) ESCAPE '\\'")
        .arg(textCast(expression), placeholder);
}

// NFD splits "Ã" into "A" plus a combining tilde, which is Mark_NonSpacing and dropped, so "JOÃO"
// folds to "joao".
QString DbDialect::foldForSearch(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            folded += c;
    return folded.toLower();
}

QString DbDialect::accentedLetters()
{
    // Each letter here pairs with the letter at the same index of plainLetters (33 each).
    // foldLevels and the PostgreSQL translate() rely on that alignment.
    return QString::fromUtf8("áàâãäåāéèêëēíìîïīóòôõöøōúùûüūçñýÿ"); // not a user text
}

QString DbDialect::plainLetters()
{
    return QStringLiteral("aaaaaaaeeeeeiiiiiooooooouuuuucnyy");
}

// "43.288.005/0001-74" gives "43288005000174". Any other character, including a non-ASCII digit,
// ends the scan and folds the whole text. A mask without digits, such as "--", is folded too.
QString DbDialect::searchTerm(const QString &typed)
{
    bool digits = false;
    bool onlyNumberMask = true;
    QString numbers;
    for (QChar c : typed) {
        if (c.isDigit() && c.unicode() < 0x80) {
            digits = true;
            numbers += c;
        } else if (c != QLatin1Char('.') && c != QLatin1Char('/') && c != QLatin1Char('-') &&
                   c != QLatin1Char(' ')) {
            onlyNumberMask = false;
            break;
        }
    }
    if (digits && onlyNumberMask)
        return numbers;
    return foldForSearch(typed);
}

QVariant DbDialect::containsPattern(const QString &typed) const
{
    const QString term = searchTerm(typed);
    QString escaped;
    escaped.reserve(term.size() + 2);
    escaped += QLatin1Char('%');
    // "50%" yields "%50\%%", so the '%' the user typed is matched literally.
    for (QChar c : term) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    escaped += QLatin1Char('%');
    return escaped;
}

QStringList DbDialect::searchIndexes(const QString &, const QString &, const QStringList &) const
{
    return {};
}

QString DbDialect::indexedContains(const QString &, const QString &, const QString &) const
{
    return {};
}

QVariant DbDialect::indexedTerm(const QString &) const
{
    return {};
}

QVariant DbDialect::dateValue(const QDate &date) const
{
    // A null QVariant of the QDate type, so the NULL carries a date type.
    return date.isValid() ? QVariant(date) : QVariant(QMetaType::fromType<QDate>());
}

QString DbDialect::dateParameter(const QString &placeholder) const
{
    return QStringLiteral("CAST(%1 AS DATE)").arg(placeholder);
}

QString DbDialect::textParameter(const QString &placeholder) const
{
    return placeholder;
}

QVariant DbDialect::listValue(const QString &pickList) const
{
    // A null pick list binds the empty text, not NULL, which the listMembership SQL treats as
    // holding no key.
    return pickList.isNull() ? QString(QLatin1String("")) : pickList;
}

const DbDialect *DbDialect::forDriver(const QString &driver)
{
    // The first dialect whose driver name matches exactly, otherwise nullptr.
    for (const DbDialect *d : {&dialects::sqlite(), &dialects::postgresql(), &dialects::firebird()})
        if (driver == d->driver())
            return d;
    return nullptr;
}

const DbDialect &DbDialect::of(const QSqlDatabase &db)
{
    if (const DbDialect *d = forDriver(db.driverName()))
        return *d;
    throw EDatabaseError(QCoreApplication::translate(
                             "DbDialect", "O banco de dados \"%1\" não é suportado (use %2).")
                             .arg(db.driverName(), supportedDrivers().join(QLatin1String(", "))));
}

QStringList DbDialect::supportedDrivers()
{
    return {dialects::sqlite().driver(), dialects::postgresql().driver(),
            dialects::firebird().driver()};
}
