// The demo database and the generator: schema and demo rows load on SQLite and PostgreSQL,
// registration numbers carry valid check digits, and dbgen writes consistent data sets.

#include "mask.h"
#include "testsupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {

// Only the ASCII digits 0 to 9 count, and an empty string is refused.
bool allDigits(const QString &s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !s.isEmpty();
}

int digitAt(const QString &s, int i)
{
    // Callers check allDigits first, so the subtraction gives 0 to 9.
    return s.at(i).unicode() - '0';
}

// CPF: two check digits, each (sum of digits times weights from n+1 down to 2) * 10 mod 11,
// 10 counting as 0; a number of one repeated digit is never valid.
bool validCpf(const QString &s)
{
    // The guard turns away any wrong length, any non-digit and any number of one repeated digit
    // before the check digits are computed.
    if (s.size() != 11 || !allDigits(s) || s.count(s.at(0)) == 11)
        return false;
    // Pass n = 9 weighs digits 0 to 8 by 10 down to 2; pass n = 10 also takes in the first check
    // digit, with weights 11 down to 2. Worked for 52998224725: the first sum is 295, 2950 mod 11
    // is 2, which matches the digit at index 9. The second sum is 347, 3470 mod 11 is 5, which
    // matches the last digit.
    for (int n = 9; n <= 10; ++n) {
        int sum = 0;
        for (int i = 0; i < n; ++i)
            sum += digitAt(s, i) * (n + 1 - i);
        // The final mod 10 turns a remainder of 10 into the digit 0.
        if ((sum * 10) % 11 % 10 != digitAt(s, n))
            return false;
    }
    return true;
}

// CNPJ: two check digits with weights 5..2,9..2 and 6..2,9..2; a remainder below 2 gives 0.
bool validCnpj(const QString &s)
{
    // Same guards as validCpf, sized for 14 digits.
    if (s.size() != 14 || !allDigits(s) || s.count(s.at(0)) == 14)
        return false;
    const int w1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    const int w2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    // Worked for 11222333000181: the first sum is 102, remainder 3, so d1 = 8. The second sum,
    // taken over the first 13 digits including that 8, is 120, remainder 10, so d2 = 1. Both match
    // the last two digits.
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += digitAt(s, i) * w1[i];
    const int d1 = sum % 11 < 2 ? 0 : 11 - sum % 11;
    sum = 0;
    for (int i = 0; i < 13; ++i)
        sum += digitAt(s, i) * w2[i];
    const int d2 = sum % 11 < 2 ? 0 : 11 - sum % 11;
    return d1 == digitAt(s, 12) && d2 == digitAt(s, 13);
}

QList<QStringList> rows(QSqlDatabase db, const QString &sql)
{
    // Rows are read forward only. A failed statement throws EAppError carrying the driver's
    // message with the SQL below it, and every value comes back as the text TField::valueText
    // makes of it.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw EAppError(q.lastError().text() + QLatin1Char('\n') + sql);
    // Read once: Qt's Firebird driver asks the catalog for every field of a record.
    const int columns = q.record().count();
    QList<QStringList> result;
    while (q.next()) {
        QStringList row;
        for (int c = 0; c < columns; ++c)
            row << TField::valueText(q.value(c));
        result << row;
    }
    return result;
}

qint64 scalar(QSqlDatabase db, const QString &sql)
{
    // The first column of the first row; an empty result gives an empty string, which converts to
    // 0.
    return rows(db, sql).value(0).value(0).toLongLong();
}

// The eight tables counted by counts; the data sets are compared through these counts.
const QStringList kTables = {"FILIAL",  "TIPOEVENTO", "TIPOSERVEVEN", "FORNECEDOR",
                             "CLIENTE", "PRODUTO",    "ORCAEVENTO",   "ITORCAEVENTO"};

QMap<QString, qint64> counts(QSqlDatabase db)
{
    // A map keyed by table name, so two results compare equal only when every table's count
    // matches.
    QMap<QString, qint64> c;
    for (const QString &t : kTables)
        c[t] = scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(t));
    return c;
}

// What every data set of this schema must hold, demo or generated.
void checkConsistency(QSqlDatabase db)
{
    // The same check runs for suppliers and clients. The suffix fills both column names, so
    // FORNECEDOR's columns are IDTPIJURFORN and NRINSJURFORN. Type F must carry a valid CPF and
    // type J a valid CNPJ; any other type fails. Both types must turn up in each table.
    for (const auto &table : {std::pair{"FORNECEDOR", "FORN"}, std::pair{"CLIENTE", "CLIE"}}) {
        const QString suffix = QString::fromLatin1(table.second);
        const QList<QStringList> docs =
            rows(db, QStringLiteral("SELECT IDTPIJUR%1, NRINSJUR%1 FROM %2")
                         .arg(suffix, QString::fromLatin1(table.first)));
        QVERIFY(!docs.isEmpty());
        QSet<QString> types;
        for (const QStringList &d : docs) {
            types << d.at(0);
            if (d.at(0) == QLatin1String("F"))
                QVERIFY2(validCpf(d.at(1)), qPrintable(d.join(QLatin1Char(' '))));
            else if (d.at(0) == QLatin1String("J"))
                QVERIFY2(validCnpj(d.at(1)), qPrintable(d.join(QLatin1Char(' '))));
            else
                QFAIL(qPrintable(QStringLiteral("tipo de pessoa '%1'").arg(d.at(0))));
        }
        QCOMPARE(types, (QSet<QString>{"F", "J"}));
    }

    // Tree codes of group, subgroup and item, shown as 9.99.999.
    const QRegularExpression shown(QStringLiteral("^\\d\\.\\d\\d\\.\\d\\d\\d$"));
    for (const QStringList &p : rows(db, QStringLiteral("SELECT CDARVPROD FROM PRODUTO"))) {
        // The stored code is six bare digits; formatting it with the product-tree picture must
        // give one, two and three digits joined by dots.
        QVERIFY2(p.first().size() == 6 && allDigits(p.first()), qPrintable(p.first()));
        const QString text = FormatMaskText(DBPict(TPictType::ptArvProd), p.first());
        QVERIFY2(shown.match(text).hasMatch(), qPrintable(text));
    }

    // Each underscore matches exactly one character, so this counts branch codes that are not four
    // characters long; the next query does the same for ten-character budget numbers.
    QCOMPARE(
        scalar(db, QStringLiteral("SELECT COUNT(*) FROM FILIAL WHERE CDFILIAL NOT LIKE '____'")),
        0);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM ORCAEVENTO WHERE "
                                       "NRORCAEVENTO NOT LIKE '__________'")),
             0);
    // Every budget of 2026, every budget with items, every item of a budget.
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM ORCAEVENTO WHERE DTEVENTO < "
                                       "'2026-01-01' OR DTEVENTO > '2026-12-31'")),
             0);
    // Budgets with no item at all.
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM ORCAEVENTO O WHERE NOT EXISTS "
                                       "(SELECT 1 FROM ITORCAEVENTO I WHERE I.CDFILIAL = "
                                       "O.CDFILIAL AND I.NRORCAEVENTO = O.NRORCAEVENTO)")),
             0);
    // The joins of the report find every item's lookups.
    const qint64 items = scalar(db, QStringLiteral("SELECT COUNT(*) FROM ITORCAEVENTO"));
    // Inner joins drop any item whose budget, branch, client, event type, service type, supplier
    // or product is missing, so the join count must equal the plain item count.
    QCOMPARE(scalar(db, QStringLiteral(
                            "SELECT COUNT(*) FROM ITORCAEVENTO I "
                            "JOIN ORCAEVENTO O ON O.CDFILIAL = I.CDFILIAL AND O.NRORCAEVENTO = "
                            "I.NRORCAEVENTO JOIN FILIAL F ON F.CDFILIAL = O.CDFILIAL "
                            "JOIN CLIENTE C ON C.CDCLIENTE = O.CDCLIENTE "
                            "JOIN TIPOEVENTO E ON E.CDTIPOEVENTO = O.CDTIPOEVENTO "
                            "JOIN TIPOSERVEVEN S ON S.CDTPSERVEVEN = I.CDTPSERVEVEN "
                            "JOIN FORNECEDOR N ON N.CDFORNECED = I.CDFORNECED "
                            "JOIN PRODUTO P ON P.CDPRODUTO = I.CDPRODUTO")),
             items);
}

QString dbgenPath()
{
    // The generator is looked for in the directory that moduleDir returns.
    return QDir(moduleDir()).filePath(QStringLiteral("dbgen"));
}

// Runs the generator; its exit code and what it wrote to stderr.
int runDbgen(const QStringList &arguments, QString *errors = nullptr)
{
    // Waits up to 40000 ms. On a timeout the process is killed and waited for, so QProcess is not
    // destroyed while it still runs, and -1 is returned with errors left untouched.
    QProcess process;
    process.start(dbgenPath(), arguments);
    if (!process.waitForFinished(40000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (errors)
        *errors = QString::fromLocal8Bit(process.readAllStandardError());
    // A crash also gives -1, so only a normal exit passes its own code through.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QStringList serverArguments(const TdtmDBGeral::Settings &s)
{
    QStringList args{QStringLiteral("--driver"),   s.driver,
                     QStringLiteral("--host"),     s.host,
                     QStringLiteral("--port"),     QString::number(s.port),
                     QStringLiteral("--user"),     s.user,
                     QStringLiteral("--database"), s.database};
    // The password is passed only when one is set.
    if (!s.password.isEmpty())
        args << QStringLiteral("--password") << s.password;
    return args;
}

// The rows of a table in key order, as text that reads alike from every database: dates in
// ISO form, numbers with three decimals, texts without trailing blanks.
QList<QStringList> comparableRows(QSqlDatabase db, const QString &table, const QString &key)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Numbers arrive as doubles rather than text, so the switch below can format them alike.
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    const QString sql = QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, key);
    if (!q.exec(sql))
        throw EAppError(q.lastError().text() + QLatin1Char('\n') + sql);
    const int columns = q.record().count();
    QList<QStringList> result;
    while (q.next()) {
        QStringList row;
        for (int c = 0; c < columns; ++c) {
            const QVariant v = q.value(c);
            // Integers and decimals are all written with three decimals, so 5 from one database
            // and 5.0 from another both become "5.000".
            switch (v.typeId()) {
            case QMetaType::QDate:
                row << v.toDate().toString(Qt::ISODate);
                break;
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::Double:
                row << QString::number(v.toDouble(), 'f', 3);
                break;
            default: {
                // Firebird's CHAR(1) in UTF-8 reaches Qt padded to its four bytes.
                QString text = v.toString();
                while (text.endsWith(QLatin1Char(' ')))
                    text.chop(1);
                row << text;
            }
            }
        }
        result << row;
    }
    return result;
}

// dbgen writes on db the very rows it writes on SQLite for the same sizes, so the pick lists'
// filter terms find the same rows on every database.
void sameRowsAsOnSqlite(QSqlDatabase db, const QStringList &sizes)
{
    // The temporary directory and its file are removed when the function returns.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("same.db"));
    // The same sizes are given to a SQLite run into a fresh file, whose rows are the reference.
    QCOMPARE(runDbgen(QStringList{QStringLiteral("--driver"), QStringLiteral("QSQLITE"),
                                  QStringLiteral("--database"), file} +
                      sizes),
             0);
    TdtmDBGeral sqlite;
    TdtmDBGeral::Settings s;
    s.database = file;
    QVERIFY(sqlite.open(s));
    // Key columns for ORDER BY, since both sides must list their rows in the same order to be
    // compared one by one.
    const QList<std::pair<const char *, const char *>> tables = {
        {"FILIAL", "CDFILIAL"},
        {"TIPOEVENTO", "CDTIPOEVENTO"},
        {"TIPOSERVEVEN", "CDTPSERVEVEN"},
        {"FORNECEDOR", "CDFORNECED"},
        {"CLIENTE", "CDCLIENTE"},
        {"PRODUTO", "CDPRODUTO"},
        {"ORCAEVENTO", "CDFILIAL, NRORCAEVENTO"},
        {"ITORCAEVENTO", "CDFILIAL, NRORCAEVENTO, NRITEM"}};
    for (const auto &[table, key] : tables) {
        const QList<QStringList> there =
            comparableRows(db, QString::fromLatin1(table), QString::fromLatin1(key));
        const QList<QStringList> here =
            comparableRows(sqlite.database(), QString::fromLatin1(table), QString::fromLatin1(key));
        // An empty reference table would make the comparison pass with nothing compared.
        QVERIFY2(!here.isEmpty(), table);
        QCOMPARE(there.size(), here.size());
        // The message names the table and both rows, joined by '|'.
        for (qsizetype r = 0; r < here.size(); ++r)
            QVERIFY2(
                there.at(r) == here.at(r),
                qPrintable(QStringLiteral("%1: %2 <> %3")
                               .arg(QString::fromLatin1(table), there.at(r).join(QLatin1Char('|')),
                                    here.at(r).join(QLatin1Char('|')))));
    }
}

} // namespace

class TestDemoDb : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function and sets what setDtmDBGeral holds back to null.
    void cleanup() { setDtmDBGeral(nullptr); }

    void documentCheckDigits_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("cpf");
        QTest::addColumn<bool>("valid");
        // "CPF with dots" fails on its length of 14 alone; "CNPJ short" has 13 digits.
        QTest::newRow("CPF") << "52998224725" << true << true;
        QTest::newRow("CPF 2") << "11144477735" << true << true;
        QTest::newRow("CPF wrong last digit") << "52998224724" << true << false;
        QTest::newRow("CPF wrong first check digit") << "52998224735" << true << false;
        QTest::newRow("CPF one digit repeated") << "11111111111" << true << false;
        QTest::newRow("CPF with dots") << "529.982.247-25" << true << false;
        QTest::newRow("CNPJ") << "11222333000181" << false << true;
        QTest::newRow("CNPJ 2") << "11444777000161" << false << true;
        QTest::newRow("CNPJ wrong last digit") << "11222333000180" << false << false;
        QTest::newRow("CNPJ short") << "1122233300018" << false << false;
    }
    void documentCheckDigits()
    {
        QFETCH(QString, number);
        QFETCH(bool, cpf);
        QFETCH(bool, valid);
        // Each number goes to the checker its row names.
        QCOMPARE(cpf ? validCpf(number) : validCnpj(number), valid);
    }

    void demoOnSqlite()
    {
        TempSqliteDb db;
        // TempSqliteDb loads the demo script into a fresh database.
        db.execFile(sourcePath(QStringLiteral("db/demo.sql")));
        QSqlDatabase sql = db.dtm()->database();
        checkConsistency(sql);
        QVERIFY(rows(sql, QStringLiteral("PRAGMA foreign_key_check")).isEmpty());
        const QMap<QString, qint64> c = counts(sql);
        QVERIFY(c.value("FILIAL") >= 4);
        QVERIFY(c.value("ORCAEVENTO") >= 50);
        QVERIFY(c.value("ITORCAEVENTO") >= 250);
        // Dates are kept as 'YYYY-MM-DD' text, so they compare as dates.
        QVERIFY(rows(sql, QStringLiteral("SELECT DTEVENTO FROM ORCAEVENTO"))
                    .first()
                    .first()
                    .contains(QRegularExpression(QStringLiteral("^2026-\\d\\d-\\d\\d$"))));
    }

    void demoOnPostgres()
    {
        // Skips the test when no PostgreSQL server is set up.
        REQUIRE_PG_OR_SKIP();
        TdtmDBGeral pg;
        QVERIFY2(pg.open(PgServer::freshDatabase(QStringLiteral("tst_demodb"))),
                 qPrintable(pg.lastError()));
        // The schema goes in before the demo rows that depend on it.
        for (const char *file : {"db/schema.sql", "db/demo.sql"}) {
            QFile f(sourcePath(QString::fromLatin1(file)));
            QVERIFY(f.open(QIODevice::ReadOnly));
            // PostgreSQL enforces the column sizes and the foreign keys while loading.
            execSqlStatements(pg.database(), QString::fromUtf8(f.readAll()));
        }
        checkConsistency(pg.database());

        TempSqliteDb sqlite;
        sqlite.execFile(sourcePath(QStringLiteral("db/demo.sql")));
        // The demo must load the same number of rows per table as on SQLite.
        QCOMPARE(counts(pg.database()), counts(sqlite.dtm()->database()));
        // The schema declares seven foreign keys, and all of them must exist after the load.
        QCOMPARE(scalar(pg.database(),
                        QStringLiteral("SELECT COUNT(*) FROM pg_constraint WHERE contype = 'f'")),
                 7);
    }

    void demoOnFirebird()
    {
        // Skips the test when no Firebird server is set up.
        REQUIRE_FB_OR_SKIP();
        // dbgen writes the schema and the demo rows in Firebird's own forms (no IF NOT EXISTS,
        // one row per INSERT): the same rows as on SQLite.
        TdtmDBGeral fb;
        QVERIFY2(fb.open(FbServer::demoDatabase(QStringLiteral("tst_demodb"))),
                 qPrintable(fb.lastError()));
        checkConsistency(fb.database());
        TempSqliteDb sqlite;
        sqlite.execFile(sourcePath(QStringLiteral("db/demo.sql")));
        // Firebird's foreign keys are counted from its own system tables.
        QCOMPARE(counts(fb.database()), counts(sqlite.dtm()->database()));
        QCOMPARE(
            scalar(fb.database(), QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS "
                                                 "WHERE RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'")),
            7);
        // A pattern with a non-ASCII letter must find as many suppliers on Firebird as on SQLite.
        QCOMPARE(scalar(fb.database(),
                        QStringLiteral("SELECT COUNT(*) FROM FORNECEDOR WHERE NMRAZSOCFORN LIKE "
                                       "'%Gonçalves%'")),
                 scalar(sqlite.dtm()->database(),
                        QStringLiteral("SELECT COUNT(*) FROM FORNECEDOR WHERE NMRAZSOCFORN LIKE "
                                       "'%Gonçalves%'")));
    }

    void generatorOnSqlite()
    {
        // Fails with the path it looked at when the generator is not built.
        QVERIFY2(QFile::exists(dbgenPath()), qPrintable(dbgenPath()));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("gen.db"));
        const QStringList args = {QStringLiteral("--driver"),    QStringLiteral("QSQLITE"),
                                  QStringLiteral("--database"),  file,
                                  QStringLiteral("--suppliers"), QStringLiteral("3000"),
                                  QStringLiteral("--clients"),   QStringLiteral("700"),
                                  QStringLiteral("--products"),  QStringLiteral("1500"),
                                  QStringLiteral("--items"),     QStringLiteral("2000")};
        QString errors;
        QCOMPARE(runDbgen(args, &errors), 0);
        {
            TdtmDBGeral dtm;
            TdtmDBGeral::Settings s;
            s.database = file;
            QVERIFY(dtm.open(s));
            const QMap<QString, qint64> c = counts(dtm.database());
            QCOMPARE(c.value("FORNECEDOR"), 3000);
            QCOMPARE(c.value("CLIENTE"), 700);
            QCOMPARE(c.value("PRODUTO"), 1500);
            QCOMPARE(c.value("ITORCAEVENTO"), 2000);
            // No budget count is passed here; the generator derives it from the item count, 2000 /
            // 5 = 400.
            QCOMPARE(c.value("ORCAEVENTO"), 400); // a fifth of the items
            checkConsistency(dtm.database());
            QVERIFY(rows(dtm.database(), QStringLiteral("PRAGMA foreign_key_check")).isEmpty());
        }
        // An existing database is kept unless replacing is asked for.
        QVERIFY(runDbgen(args, &errors) != 0);
        QVERIFY2(errors.contains(QStringLiteral("--replace")), qPrintable(errors));
        QCOMPARE(runDbgen(QStringList{QStringLiteral("--driver"), QStringLiteral("QSQLITE"),
                                      QStringLiteral("--database"), file, QStringLiteral("--demo"),
                                      QStringLiteral("--replace")},
                          &errors),
                 0);
        TdtmDBGeral dtm;
        TdtmDBGeral::Settings s;
        s.database = file;
        QVERIFY(dtm.open(s));
        TempSqliteDb demo;
        demo.execFile(sourcePath(QStringLiteral("db/demo.sql")));
        // --demo --replace writes the same table sizes as the demo script.
        QCOMPARE(counts(dtm.database()), counts(demo.dtm()->database()));
    }

    void generatorOnPostgres()
    {
        REQUIRE_PG_OR_SKIP();
        const TdtmDBGeral::Settings s = PgServer::freshDatabase(QStringLiteral("tst_demodb_gen"));
        // --budgets sets the budget count directly; sizes not passed are not checked.
        const QStringList sizes = {QStringLiteral("--suppliers"), QStringLiteral("2500"),
                                   QStringLiteral("--items"),     QStringLiteral("1200"),
                                   QStringLiteral("--budgets"),   QStringLiteral("100")};
        QString errors;
        QCOMPARE(runDbgen(serverArguments(s) + sizes, &errors), 0);
        TdtmDBGeral pg;
        QVERIFY(pg.open(s));
        const QMap<QString, qint64> c = counts(pg.database());
        QCOMPARE(c.value("FORNECEDOR"), 2500);
        QCOMPARE(c.value("ITORCAEVENTO"), 1200);
        QCOMPARE(c.value("ORCAEVENTO"), 100);
        checkConsistency(pg.database());
        // The foreign keys set aside for the load are back.
        QCOMPARE(scalar(pg.database(),
                        QStringLiteral("SELECT COUNT(*) FROM pg_constraint WHERE contype = 'f'")),
                 7);
        // The rows themselves, not only their counts, must match what dbgen writes on SQLite.
        sameRowsAsOnSqlite(pg.database(), sizes);
    }

    void generatorOnFirebird()
    {
        REQUIRE_FB_OR_SKIP();
        const TdtmDBGeral::Settings s = FbServer::freshDatabase(QStringLiteral("tst_demodb_gen"));
        // Sizes of several digits and not powers of ten: the integers are crossed digits there.
        const QStringList sizes = {QStringLiteral("--suppliers"), QStringLiteral("2345"),
                                   QStringLiteral("--clients"),   QStringLiteral("301"),
                                   QStringLiteral("--products"),  QStringLiteral("1000"),
                                   QStringLiteral("--items"),     QStringLiteral("1203"),
                                   QStringLiteral("--budgets"),   QStringLiteral("97")};
        QString errors;
        QCOMPARE(runDbgen(serverArguments(s) + sizes, &errors), 0);
        TdtmDBGeral fb;
        QVERIFY(fb.open(s));
        const QMap<QString, qint64> c = counts(fb.database());
        QCOMPARE(c.value("FORNECEDOR"), 2345);
        QCOMPARE(c.value("CLIENTE"), 301);
        QCOMPARE(c.value("PRODUTO"), 1000);
        QCOMPARE(c.value("ITORCAEVENTO"), 1203);
        QCOMPARE(c.value("ORCAEVENTO"), 97);
        checkConsistency(fb.database());
        QCOMPARE(
            scalar(fb.database(), QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS "
                                                 "WHERE RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'")),
            7);
        // The indexes' selectivity was measured over the loaded rows (built on empty tables,
        // Firebird would keep 0): the key of 2345 suppliers selects one in 2345.
        const QList<QStringList> selectivity =
            rows(fb.database(), QStringLiteral("SELECT I.RDB$STATISTICS FROM RDB$INDICES I "
                                               "JOIN RDB$RELATION_CONSTRAINTS R ON "
                                               "R.RDB$INDEX_NAME = I.RDB$INDEX_NAME WHERE "
                                               "R.RDB$RELATION_NAME = 'FORNECEDOR' AND "
                                               "R.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"));
        QCOMPARE(selectivity.size(), 1);
        // The statistic for a unique key over 2345 rows is 1/2345, about 0.000426; times 2345 it
        // must be within 0.001 of 1.
        QVERIFY2(qAbs(selectivity.first().first().toDouble() * 2345 - 1) < 1e-3,
                 qPrintable(selectivity.first().first()));
        sameRowsAsOnSqlite(fb.database(), sizes);
        // The rows lie in the table in key order, as the other databases insert them: a read
        // without ORDER BY (a natural scan) meets them sorted.
        QStringList stored;
        for (const QStringList &row :
             rows(fb.database(), QStringLiteral("SELECT CDFORNECED FROM FORNECEDOR")))
            stored << row.first();
        // A text sort of the codes read without ORDER BY must equal the order they were read in.
        QStringList sorted = stored;
        sorted.sort();
        QCOMPARE(stored, sorted);

        // An existing database is kept unless replacing is asked for; replaced, it holds the
        // new sizes.
        QVERIFY(runDbgen(serverArguments(s) + sizes, &errors) != 0);
        QVERIFY2(errors.contains(QStringLiteral("--replace")), qPrintable(errors));
        // The connection is closed before dbgen replaces the database.
        fb.close();
        const QStringList smaller = {QStringLiteral("--suppliers"), QStringLiteral("9"),
                                     QStringLiteral("--clients"),   QStringLiteral("10"),
                                     QStringLiteral("--products"),  QStringLiteral("11"),
                                     QStringLiteral("--items"),     QStringLiteral("12")};
        QCOMPARE(runDbgen(serverArguments(s) + smaller + QStringList{QStringLiteral("--replace")},
                          &errors),
                 0);
        QVERIFY(fb.open(s));
        // With the smaller sizes the supplier table now holds 9 rows, and the rows again match a
        // SQLite run.
        QCOMPARE(counts(fb.database()).value("FORNECEDOR"), 9);
        sameRowsAsOnSqlite(fb.database(), smaller);
    }
};

// Builds the program's main, which runs every private slot of TestDemoDb, calling cleanup after
// each.
QTEST_MAIN(TestDemoDb)
#include "tst_demodb.moc"
