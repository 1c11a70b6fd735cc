// Data access of the component library: parameters taken from SQL text, fields, queries read a
// page at a time by key, the shared data module and its reconnection, on SQLite and on the
// PostgreSQL test server.

#include "dataset.h"
#include "dialect.h"
#include "errors.h"
#include "sqlrow.h"
#include "sqlscanner.h"
#include "testsupport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

namespace {

// The parts of a lookup that makeQuery turns into a query. An empty pagingKey leaves setPagingKey
// with no columns; pagesWithoutKeyKeepTheStatementOrder shows that such a query pages in the
// statement's own order.
struct QuerySpec
{
    // One entry per SQL line, kept as a stored layout holds them, blank and empty trailing lines
    // included. The paged path and directRows must agree on the statement these lines make.
    QStringList sql;
    // Names of the string fields to declare, in this order. readAll returns each row's texts in
    // the same order, and rowText indexes columns by it.
    QStringList fields;
    // A hidden field is still read into every row. It is left out of the text search, which
    // fieldsByNameAndTrimmed shows by hiding CDFILIAL and then finding no row by its code.
    QStringList hidden; // fields read but not shown
    // Columns a page continues after, in order. The tests compare paged reads against an ORDER BY
    // on the same columns: qryProduto's key needs CDPRODUTO to tell apart the many rows that share
    // one CDARVPROD.
    QStringList pagingKey;
};

// A query built the way a stored layout builds it: SQL lines, string fields in order.
std::unique_ptr<TADOIBQuery> makeQuery(const QuerySpec &lookup, const QString &name = {})
{
    // The caller owns the query. Each field is constructed with the query and then added to it.
    auto query = std::make_unique<TADOIBQuery>();
    // lookupQueries passes the lookup's own name, so a failing row names the screen query it
    // belongs to.
    query->setObjectName(name.isEmpty() ? QStringLiteral("qryTeste") : name);
    query->setSQL(lookup.sql);
    query->setPagingKey(lookup.pagingKey);
    for (const QString &fieldName : lookup.fields) {
        auto *field = new TADOIBStringField(query.get());
        // The field's object name is the query's name followed by the field name, for example
        // "qryPesqFilialCDFILIAL", so fields of two queries do not share names.
        field->setObjectName(query->objectName() + fieldName);
        field->setFieldName(fieldName);
        // Any name listed in hidden is made invisible, whether or not the SQL returns it.
        field->setVisible(!lookup.hidden.contains(fieldName));
        // The order of addField calls is the order of Fields(), which readAll and fieldIndex
        // depend on.
        query->addField(field);
    }
    return query;
}

// The seven lookups of the supplier report's criteria screen, SQL line by line.
QMap<QString, QuerySpec> screenLookups()
{
    // A QMap keeps its keys sorted. lookupQueries_data therefore makes its rows in name order, not
    // in the order written below.
    QMap<QString, QuerySpec> q;
    // The only lookup with a parameter. lookupQueries binds P_CDFILIAL for it on both paths and
    // expects exactly one row.
    q[QStringLiteral("qryVDFilial")] = {
        {"SELECT CDFILIAL, NMFILIAL", "  FROM FILIAL", " WHERE CDFILIAL = :P_CDFILIAL", " "},
        {"CDFILIAL", "NMFILIAL"},
        {},
        {"CDFILIAL"}};
    // Here the statement's ORDER BY and the paging key name the same column, so paged and direct
    // reads must give identical sequences.
    q[QStringLiteral("qryPesqFilial")] = {
        {"SELECT CDFILIAL, NMFILIAL", "  FROM FILIAL", " ORDER BY CDFILIAL "},
        {"CDFILIAL", "NMFILIAL"},
        {},
        {"CDFILIAL"}};
    // A two-column key, matching the two-column ORDER BY, spread over several SQL lines.
    q[QStringLiteral("qryPesqEvento")] = {{"SELECT CDTIPOEVENTO, NMTIPOEVENTO", "  FROM TIPOEVENTO",
                                           "ORDER BY", "   CDTIPOEVENTO,", "   NMTIPOEVENTO", " "},
                                          {"CDTIPOEVENTO", "NMTIPOEVENTO"},
                                          {},
                                          {"CDTIPOEVENTO", "NMTIPOEVENTO"}};
    // The same shape as qryPesqEvento, but with blanks inside the select list and before FROM,
    // which the SQL text keeps as written.
    q[QStringLiteral("qryPesqServico")] = {{"SELECT CDTPSERVEVEN , NMTPSERVEVEN ",
                                            "   FROM TIPOSERVEVEN", "ORDER BY ",
                                            "CDTPSERVEVEN, NMTPSERVEVEN"},
                                           {"CDTPSERVEVEN", "NMTPSERVEVEN"},
                                           {},
                                           {"CDTPSERVEVEN", "NMTPSERVEVEN"}};
    // The code and the person-type flag are hidden. The text filter therefore searches the
    // document number and the two names. millionRowsPagedByKeyAndFiltered and sortedByColumn rely
    // on this.
    q[QStringLiteral("qryPesqFornecedor")] = {
        {"SELECT CDFORNECED, IDTPIJURFORN, NRINSJURFORN, NMRAZSOCFORN, NMFANTFORN",
         "  FROM FORNECEDOR", "ORDER BY CDFORNECED", " "},
        {"CDFORNECED", "IDTPIJURFORN", "NRINSJURFORN", "NMRAZSOCFORN", "NMFANTFORN"},
        {"CDFORNECED", "IDTPIJURFORN"},
        {"CDFORNECED"}};
    // Built like qryPesqFornecedor, over CLIENTE, with the same two leading columns hidden.
    q[QStringLiteral("qryPesqCliente")] = {
        {"SELECT CDCLIENTE, IDTPIJURCLIE, NRINSJURCLIE, NMRAZSOCCLIE, NMFANTCLIE", "  FROM CLIENTE",
         "ORDER BY CDCLIENTE"},
        {"CDCLIENTE", "IDTPIJURCLIE", "NRINSJURCLIE", "NMRAZSOCCLIE", "NMFANTCLIE"},
        {"CDCLIENTE", "IDTPIJURCLIE"},
        {"CDCLIENTE"}};
    // ORDER BY names only CDARVPROD, while the key adds CDPRODUTO to break ties. CDPRODUTO is read
    // but hidden from the search.
    q[QStringLiteral("qryProduto")] = {
        {"SELECT CDARVPROD, NMPRODUTO, CDPRODUTO", "  FROM PRODUTO", "ORDER BY CDARVPROD", ""},
        {"CDARVPROD", "NMPRODUTO", "CDPRODUTO"},
        {"CDPRODUTO"},
        {"CDARVPROD", "CDPRODUTO"}};
    // A fresh map on each call, so callers can change their copy freely.
    return q;
}

// Every row of a query, read with Open and Next, as texts of its fields.
QList<QStringList> readAll(TADOIBQuery *query)
{
    // Rows are read from wherever Open leaves the query. Open on a query that is already open
    // keeps its rows (openIsEmptyNext).
    QList<QStringList> rows;
    // A closed query is opened with the parameter values set before the call.
    query->Open();
    // Next past the last loaded row reads the following page. With a page size of 4 or 7, this
    // loop therefore still visits every row while at most one page is loaded.
    for (; !query->Eof(); query->Next()) {
        QStringList texts;
        // On a query with no declared fields, Fields() holds the fields made from the result's
        // columns when it opened.
        for (TField *f : query->Fields())
            texts << f->AsString();
        rows << texts;
    }
    return rows;
}

// The rows of an SQL text run directly on the connection (trailing blanks trimmed).
QList<QStringList> directRows(QSqlDatabase db, const QString &sql,
                              const QList<QPair<QString, QVariant>> &bindings = {})
{
    // The reference path: the statement as written, with no paging, no key and no filter, to
    // compare against what the dataset returns.
    QSqlQuery q(db);
    // Rows are read once from front to back, so the driver need not keep the ones already read.
    q.setForwardOnly(true);
    // A failure throws EAppError carrying the driver's text, so a bad statement fails the test
    // with the cause instead of returning no rows.
    if (!q.prepare(sql))
        throw EAppError(q.lastError().text());
    // Binding names include the colon, for example ":P_CDFILIAL", as lookupQueries passes them.
    for (const auto &b : bindings)
        q.bindValue(b.first, b.second);
    // exec runs the statement once. Its errors throw like those of prepare.
    if (!q.exec())
        throw EAppError(q.lastError().text());
    QList<QStringList> rows;
    while (q.next()) {
        QStringList texts;
        // Columns are read by position, the same order as the select list and so as the query's
        // fields.
        for (int c = 0; c < q.record().count(); ++c)
            texts << TField::valueText(q.value(c));
        rows << texts;
    }
    return rows;
}

// TRow values are indexed by field position. millionRowsPagedByKeyAndFiltered reads 0 as
// CDFORNECED and 3 as NMRAZSOCFORN of qryPesqFornecedor.
QString rowText(const TRow &row, int column)
{
    // Formatting matches directRows, so keys from pages compare as text. For example, "0500001"
    // sorts after "0500000".
    return TField::valueText(row.value(column));
}

} // namespace

// Qt Test runs each private slot in turn, once per data row for slots with a _data partner.
// cleanup runs after each one. Server-backed rows skip themselves when no test server is
// reachable. The PostgreSQL and Firebird demo databases live for the whole run, so tables created
// on them stay for later tests.
class TestDataset : public QObject
{
    Q_OBJECT

private:
    // The demo database on the PostgreSQL test server, created once for the test run.
    TdtmDBGeral *pgDemo()
    {
        // The database is made and loaded on first use only. Later tests share the same data, and
        // any table made on it (TESTE_FILTRO, TESTE_CHAR) stays there.
        if (!m_pgDemo) {
            // The settings of a newly created database for this test program, so rows left by
            // earlier runs are not seen.
            const TdtmDBGeral::Settings s = PgServer::freshDatabase(QStringLiteral("tst_dataset"));
            m_pgDemo = std::make_unique<TdtmDBGeral>();
            // A failed open throws with the module's own message, failing the test that asked for
            // the database.
            if (!m_pgDemo->open(s))
                throw EAppError(m_pgDemo->lastError());
            // The schema runs before the demo rows, because the demo file inserts into the
            // schema's tables.
            for (const char *file : {"db/schema.sql", "db/demo.sql"}) {
                QFile f(sourcePath(QString::fromLatin1(file)));
                if (!f.open(QIODevice::ReadOnly))
                    throw EAppError(f.fileName());
                // Each file is read whole as UTF-8, so accented demo names such as "Matriz São
                // Paulo" arrive intact.
                execSqlStatements(m_pgDemo->database(), QString::fromUtf8(f.readAll()));
            }
        }
        // The test gets a pointer only. m_pgDemo keeps ownership until cleanupTestCase.
        return m_pgDemo.get();
    }
    // Stays empty when no PostgreSQL test runs, or when all of them skip before calling pgDemo.
    std::unique_ptr<TdtmDBGeral> m_pgDemo;

    // The demo database on the Firebird test server, created once for the test run.
    TdtmDBGeral *fbDemo()
    {
        // Unlike pgDemo, nothing is loaded here: FbServer::demoDatabase gives settings of a
        // database that already holds the demo data.
        if (!m_fbDemo) {
            m_fbDemo = std::make_unique<TdtmDBGeral>();
            // An open failure throws with lastError, as in pgDemo.
            if (!m_fbDemo->open(FbServer::demoDatabase(QStringLiteral("tst_dataset"))))
                throw EAppError(m_fbDemo->lastError());
        }
        // Owned by m_fbDemo for the whole run.
        return m_fbDemo.get();
    }
    // Reset in cleanupTestCase, together with m_pgDemo.
    std::unique_ptr<TdtmDBGeral> m_fbDemo;
    // filterCases creates TESTE_FILTRO once per server database, and a second CREATE TABLE would
    // fail. SQLite databases are new for each row, so they are never recorded here.
    QList<TdtmDBGeral *> m_filterTables; // server databases that hold TESTE_FILTRO

private slots:
    // Runs after each test function and data row. No test inherits a data module set by an earlier
    // one, and several of those are locals destroyed when their test ends.
    void cleanup() { setDtmDBGeral(nullptr); }
    // Server connections close at the end of the run. The servers' databases stay in place.
    void cleanupTestCase()
    {
        // Order does not matter: the two modules share no connection
        // (failuresNameDriverAndDatabase).
        m_pgDemo.reset();
        m_fbDemo.reset();
    }

    // --- Parameters ---------------------------------------------------------------------

    void parseNames_data()
    {
        // Each row gives an SQL text and the parameter names expected from it, in order.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("names");
        // Names come in order of first use, not alphabetical order: P_B before P_A.
        QTest::newRow("in order of first use")
            << "SELECT * FROM T WHERE B = :P_B AND A = :P_A" << QStringList{"P_B", "P_A"};
        // Repeats are matched without regard to case and kept once, with the spelling of their
        // first use: ":P1" and ":p1" give one "P1".
        QTest::newRow("repeated, other case")
            << "WHERE A = :P1 OR A = :p1 OR B = :P2" << QStringList{"P1", "P2"};
        // A longer name that contains a shorter one is read whole, so the two names stay distinct.
        QTest::newRow("similar names stay apart")
            << "WHERE X = :P_TTIPOEVENTO AND Y IN (:P_TIPOEVENTO)"
            << QStringList{"P_TTIPOEVENTO", "P_TIPOEVENTO"};
        // A colon inside a single-quoted literal does not start a parameter.
        QTest::newRow("string literal") << "WHERE A = ':NAO' AND B = :SIM" << QStringList{"SIM"};
        // A doubled quote does not end the literal, so ":NAO" after it is still text.
        QTest::newRow("doubled quote inside literal")
            << "WHERE A = 'd''agua :NAO' AND B = :SIM" << QStringList{"SIM"};
        // Double-quoted identifiers are skipped like literals.
        QTest::newRow("quoted identifier")
            << "SELECT \"a:NAO\" FROM T WHERE C = :SIM" << QStringList{"SIM"};
        // A line comment runs to the newline, and the parameter after the newline is found.
        QTest::newRow("line comment")
            << "SELECT 1 -- filtro :NAO\nFROM T WHERE A = :SIM" << QStringList{"SIM"};
        // A block comment may span lines. Both colons inside it are ignored.
        QTest::newRow("block comment")
            << "SELECT /* :NAO\n :NAO2 */ A FROM T WHERE A = :SIM" << QStringList{"SIM"};
        // A double colon is a PostgreSQL cast, not a parameter: ":Q::integer" yields Q alone, and
        // "a::text" yields nothing.
        QTest::newRow("casts") << "WHERE CAST(:P AS TEXT) = a::text AND b = :Q::integer"
                               << QStringList{"P", "Q"};
        // A parameter nested in function calls and a subquery is still found.
        QTest::newRow("json membership")
            << "WHERE C IN (SELECT json_array_elements_text(CAST(NULLIF(:P_CLIENTE, '') AS json)))"
            << QStringList{"P_CLIENTE"};
        // No colon at all gives an empty list, not an error.
        QTest::newRow("none") << "SELECT CDFILIAL FROM FILIAL" << QStringList{};
        // An unterminated literal swallows the rest of the text without raising an error.
        QTest::newRow("unterminated literal") << "SELECT ':NAO" << QStringList{};
        // A colon followed by a blank or a digit does not start a name.
        QTest::newRow("colon without name")
            << "SELECT a FROM t WHERE b = ': ' OR c = :1" << QStringList{};
    }
    // parseNames is static, so no TParams object is needed.
    void parseNames()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, names);
        // The comparison is on the whole list, so order and count both matter.
        QCOMPARE(TParams::parseNames(sql), names);
    }

    void paramsFollowTheSqlAndKeepValues()
    {
        // Parameters without any SQL. setFromSql fills them in.
        TParams params;
        // The list follows the SQL: one entry per distinct name.
        params.setFromSql(QStringLiteral("WHERE A = :P1 AND B = :P2"));
        // ParamByName finds "P1" when asked for "p1".
        params.ParamByName(QStringLiteral("p1"))->SetAsString(QStringLiteral("x"));
        // The object pointer is kept to show that the same object survives the next setFromSql.
        TParam *p1 = params.FindParam(QStringLiteral("P1"));
        // The new SQL reorders the list, keeps P1 with its value, adds P3 unassigned and drops P2.
        params.setFromSql(QStringLiteral("WHERE C = :P3 AND A = :P1"));
        QCOMPARE(params.names(), (QStringList{"P3", "P1"}));
        // The same object, not a copy carrying the value.
        QCOMPARE(params.FindParam(QStringLiteral("P1")), p1);
        QCOMPARE(p1->AsString(), QStringLiteral("x"));
        QVERIFY(!params.FindParam(QStringLiteral("P3"))->isAssigned());
        // Dropped names are gone entirely. FindParam returns null rather than throwing.
        QVERIFY(!params.FindParam(QStringLiteral("P2")));

        // ExistParam also ignores case, and with null params it returns false.
        QVERIFY(ExistParam(&params, QStringLiteral("p3")));
        QVERIFY(!ExistParam(&params, QStringLiteral("P2")));
        QVERIFY(!ExistParam(nullptr, QStringLiteral("P1")));
        // Unlike FindParam, ParamByName raises for a name the SQL lacks, and the message names it.
        try {
            params.ParamByName(QStringLiteral("P_NAO_HA"));
            QFAIL("an unknown parameter must raise");
        } catch (const EAppError &e) {
            QVERIFY(e.message().contains(QStringLiteral("P_NAO_HA")));
        }

        // A query takes its parameters from its SQL lines.
        TADOIBQuery query;
        // setSQL takes the SQL lines and refreshes the parameters from them, so they follow the
        // text.
        query.setSQL({QStringLiteral("SELECT CDFILIAL FROM FILIAL"),
                      QStringLiteral(" WHERE CDFILIAL = :P_CDFILIAL")});
        QCOMPARE(query.Params()->names(), QStringList{"P_CDFILIAL"});
    }

    void paramSetters_data()
    {
        // setter chooses the call used. The expected data type, text and day count follow in the
        // next columns.
        QTest::addColumn<int>("setter"); // 0 AsString, 1 AsVariant, 2 AsDateTime
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("dataType");
        QTest::addColumn<QString>("asString");
        QTest::addColumn<double>("asDateTime");
        // Rows that expect text use this code; their day count column is unused.
        const int s = int(TFieldType::ftString);
        QTest::newRow("text") << 0 << QVariant("0001") << s << "0001" << 0.0;
        // A null QString is stored as an empty text. The parameter is still assigned and typed as
        // a string.
        QTest::newRow("null text is the empty text") << 0 << QVariant(QString()) << s << "" << 0.0;
        QTest::newRow("variant text") << 1 << QVariant("T") << s << "T" << 0.0;
        QTest::newRow("variant empty text") << 1 << QVariant(QString()) << s << "" << 0.0;
        // A variant holding a number takes the number's type, and AsDateTime gives the number
        // itself: 42 reads as 42.0.
        QTest::newRow("variant integer")
            << 1 << QVariant(42) << int(TFieldType::ftInteger) << "42" << 42.0;
        // A fractional value is typed as float and printed without trailing zeros: "2.5".
        QTest::newRow("variant float")
            << 1 << QVariant(2.5) << int(TFieldType::ftFloat) << "2.5" << 2.5;
        // A QDate variant becomes a date-time, printed as day/month/year, with its day count in
        // the same counting as dayCounts.
        QTest::newRow("variant date") << 1 << QVariant(QDate(2000, 1, 1))
                                      << int(TFieldType::ftDateTime) << "01/01/2000" << 36526.0;
        // Zero is day zero. A whole count prints the date only.
        QTest::newRow("date-time zero")
            << 2 << QVariant(0.0) << int(TFieldType::ftDateTime) << "30/12/1899" << 0.0;
        // The fractional part is the time of day: .5 is noon, and a nonzero fraction adds hh:mm:ss
        // to the text.
        QTest::newRow("date-time with time")
            << 2 << QVariant(46096.5) << int(TFieldType::ftDateTime) << "15/03/2026 12:00:00"
            << 46096.5;
    }
    // Each row checks one setter through isAssigned, DataType, AsString, the value sent and clear.
    void paramSetters()
    {
        QFETCH(int, setter);
        QFETCH(QVariant, value);
        QFETCH(int, dataType);
        QFETCH(QString, asString);
        QFETCH(double, asDateTime);
        // A parameter constructed alone, outside any TParams.
        TParam p(QStringLiteral("P"));
        // A fresh parameter is unassigned until a setter runs.
        QVERIFY(!p.isAssigned());
        if (setter == 0)
            p.SetAsString(value.toString());
        else if (setter == 1)
            p.SetAsVariant(value);
        else
            p.SetAsDateTime(value.toDouble());
        QVERIFY(p.isAssigned());
        QCOMPARE(int(p.DataType()), dataType);
        QCOMPARE(p.AsString(), asString);
        // AsString never returns a null QString, even after a null input.
        QVERIFY(!p.AsString().isNull());
        if (dataType == int(TFieldType::ftString))
            QVERIFY(!p.AsVariant().toString().isNull()); // never sent as NULL
        else
            QCOMPARE(p.AsDateTime(), asDateTime);
        // clear makes the parameter unassigned again.
        p.clear();
        QVERIFY(!p.isAssigned());
    }

    // Dates map to whole-day counts from a fixed day zero, and back.
    void dayCounts()
    {
        // Day zero maps to 0.0.
        QCOMPARE(dateToDateTime(QDate(1899, 12, 30)), 0.0);
        // Two calendar days after day zero gives 2.0, so no day is skipped or repeated at the
        // century change.
        QCOMPARE(dateToDateTime(QDate(1900, 1, 1)), 2.0);
        QCOMPARE(dateToDateTime(QDate(2026, 3, 15)), 46096.0);
        // The fraction is dropped when going back: 46096.75 gives the same day as 46096.0.
        QCOMPARE(dateTimeToDate(46096.75), QDate(2026, 3, 15));
        // Negative counts go before day zero: -1 is the day before it.
        QCOMPARE(dateTimeToDate(-1.0), QDate(1899, 12, 29));
    }

    // --- Fields ---------------------------------------------------------------------------

    void fieldsByNameAndTrimmed()
    {
        // A new SQLite database per test. The query uses it without being told so.
        TempSqliteDb db;
        // The stored name has trailing blanks, for the trim check below.
        db.exec(
            QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES ('0001', 'Matriz   ')"));
        // The SQL names lower-case columns while the fields are upper-case, so fields are matched
        // to columns without regard to case.
        auto query = makeQuery({{"select cdfilial, nmfilial from filial"},
                                {"CDFILIAL", "NMFILIAL"},
                                {},
                                {"CDFILIAL"}});
        query->Open();
        // A mixed-case name finds the same field object as the exact name.
        TField *name = query->FieldByName(QStringLiteral("nmFilial"));
        QCOMPARE(name, query->FindField(QStringLiteral("NMFILIAL")));
        // Trailing blanks are removed when the value is read as text.
        QCOMPARE(name->AsString(), QStringLiteral("Matriz"));
        // A field points back to the query that owns it.
        QCOMPARE(name->DataSet(), query.get());
        // FindField returns null for an unknown name. FieldByName raises for the same name (see
        // below).
        QVERIFY(!query->FindField(QStringLiteral("NMFANTFORN")));
        // A hidden field is read but not searched.
        query->FieldByName(QStringLiteral("CDFILIAL"))->setVisible(false);
        // With the code hidden, a search for "0001" finds nothing: only visible fields are
        // searched.
        QVERIFY(query->Query()->fetchPage(nullptr, 10, QStringLiteral("0001")).isEmpty());
        // fetchColumn still returns values of a hidden column for the rows that match. "MATRIZ"
        // matches "Matriz" regardless of case, and the column name may be written in lower case.
        QCOMPARE(query->Query()->fetchColumn(QStringLiteral("cdfilial"), QStringLiteral("MATRIZ")),
                 QStringList{"0001"});
        // The same unknown name that FindField answered with null.
        QVERIFY_THROWS_EXCEPTION(EAppError, query->FieldByName(QStringLiteral("NMFANTFORN")));
    }

    void fieldMissingFromResultIsAnError()
    {
        // One row, so the problem below is the missing column, not missing data.
        TempSqliteDb db;
        db.exec(QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES ('0001', 'M')"));
        // NMFILIAL is declared but the SELECT does not return it.
        auto query = makeQuery({{"SELECT CDFILIAL FROM FILIAL"}, {"CDFILIAL", "NMFILIAL"}, {}, {}});
        try {
            // Open checks declared fields against the result and raises an error naming the first
            // one missing.
            query->Open();
            QFAIL("a field that the result lacks must raise");
        } catch (const EAppError &e) {
            QVERIFY(e.message().contains(QStringLiteral("NMFILIAL")));
        }
        // A failed Open leaves the query closed, so a later Open starts again from scratch.
        QVERIFY(!query->Active());
    }

    void displayText_data()
    {
        // mask is the field's edit mask, handler adds an OnGetText handler, and expected is the
        // text displayed.
        QTest::addColumn<QString>("mask");
        QTest::addColumn<bool>("handler");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // Without a mask or a handler, the value shows as it is.
        QTest::newRow("plain") << "" << false << "101001"
                               << "101001";
        // Trailing blanks are cut before display.
        QTest::newRow("trailing blanks") << "" << false << "AB   "
                                         << "AB";
        // The digits fill the mask's places and the dots are inserted: 101001 becomes 1.01.001.
        QTest::newRow("edit mask") << "0.00.000;0;_" << false << "101001"
                                   << "1.01.001";
        // A handler replaces the mask's formatting. It gets the unmasked value, so the result is
        // "<101001>" and not "<1.01.001>".
        QTest::newRow("handler wins over mask") << "0.00.000;0;_" << true << "101001"
                                                << "<101001>";
        // The handler receives the value already trimmed: "7  " reaches it as "7".
        QTest::newRow("handler gets the trimmed value") << "" << true << "7  "
                                                        << "<7>";
    }
    void displayText()
    {
        QFETCH(QString, mask);
        QFETCH(bool, handler);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        // A field that belongs to no query. displayText works on the value passed in.
        TADOIBStringField field;
        // The name ties the row to a tree code, the kind of value the mask below formats.
        field.setFieldName(QStringLiteral("CDARVPROD"));
        field.setEditMask(mask);
        if (handler) {
            // Events are bound by name with a std::any holding the matching handler type. A match
            // returns Bound.
            QCOMPARE(field.bindEvent(
                         QStringLiteral("OnGetText"),
                         std::any(TFieldGetTextEvent([](TField *, QString &text, bool display) {
                             // displayText calls the handler with the display flag set.
                             QVERIFY(display);
                             // The brackets show that the handler's text is the one used.
                             text = QLatin1Char('<') + text + QLatin1Char('>');
                         }))),
                     TEventSource::BindResult::Bound);
        }
        // For example, with the mask and no handler, "101001" gives "1.01.001".
        QCOMPARE(field.displayText(value), expected);
        // An event name the field lacks gives NoSuchEvent rather than raising an error.
        QCOMPARE(field.bindEvent(QStringLiteral("OnChange"), std::any()),
                 TEventSource::BindResult::NoSuchEvent);
    }

    // --- Queries over a small fixture ------------------------------------------------------

    void openIsEmptyNext()
    {
        // Four branches, one with an empty code, inserted out of key order.
        TempSqliteDb db;
        // The empty code sorts first later on. Santos is deleted before qryPesqFilial reads.
        db.exec(
            QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES ('0002', 'Campinas'), "
                           "('0001', 'Matriz'), ('', 'Sem código'), ('0003', 'Santos')"));
        // One copy of the specs, reused for both queries.
        const QMap<QString, QuerySpec> specs = screenLookups();

        // qryVDFilial: one branch by parameter.
        auto check = makeQuery(specs.value(QStringLiteral("qryVDFilial")));
        // A closed query counts as empty.
        QVERIFY(check->IsEmpty()); // closed
        // The value is set before Open. It is bound when the statement runs.
        check->ParamByName(QStringLiteral("P_CDFILIAL"))->SetAsString(QStringLiteral("0001"));
        check->Open();
        QVERIFY(check->Active());
        QVERIFY(!check->IsEmpty());
        // Field values read the current row, here the first and only one.
        QCOMPARE(check->FieldByName(QStringLiteral("NMFILIAL"))->AsString(),
                 QStringLiteral("Matriz"));
        // Next past the only row reaches Eof.
        check->Next();
        QVERIFY(check->Eof());

        // The empty text is a value, not NULL: it finds the row whose code is empty.
        check->Close();
        // A null QString is sent as an empty text (paramSetters), so it matches the code ''.
        check->ParamByName(QStringLiteral("P_CDFILIAL"))->SetAsString(QString());
        check->Open();
        QVERIFY(!check->IsEmpty());
        QCOMPARE(check->FieldByName(QStringLiteral("NMFILIAL"))->AsString(),
                 QStringLiteral("Sem código"));

        check->Close();
        // No row has this code.
        check->ParamByName(QStringLiteral("P_CDFILIAL"))->SetAsString(QStringLiteral("9999"));
        check->Open();
        // An open query with no rows is empty and at Eof at once.
        QVERIFY(check->IsEmpty());
        QVERIFY(check->Eof());
        // A field with no current row reads as an empty text rather than raising an error.
        QCOMPARE(check->FieldByName(QStringLiteral("NMFILIAL"))->AsString(), QString());

        // Opening an open query does nothing: it keeps the rows it read.
        check->Close();
        check->ParamByName(QStringLiteral("P_CDFILIAL"))->SetAsString(QStringLiteral("0003"));
        // Santos is read now, while its row still exists.
        check->Open();
        // Removes the row the open query already holds.
        db.exec(QStringLiteral("DELETE FROM FILIAL WHERE CDFILIAL = '0003'"));
        // Open on an open query does nothing, so the deleted row is still there.
        check->Open();
        QVERIFY(!check->IsEmpty());
        QCOMPARE(check->FieldByName(QStringLiteral("NMFILIAL"))->AsString(),
                 QStringLiteral("Santos"));

        // The list read after Santos was deleted: three rows, with the empty code first.
        auto all = makeQuery(specs.value(QStringLiteral("qryPesqFilial")));
        QCOMPARE(
            readAll(all.get()),
            (QList<QStringList>{{"", "Sem código"}, {"0001", "Matriz"}, {"0002", "Campinas"}}));
        // First returns to the first row after readAll reached Eof.
        all->First();
        // The first row is the one with the empty code.
        QCOMPARE(all->FieldByName(QStringLiteral("CDFILIAL"))->AsString(), QString());
        QVERIFY(!all->Eof());

        // The dataset makes a row current, as a search does after a pick.
        const QList<TRow> page = all->Query()->fetchPage(nullptr, 10);
        // The page holds '', 0001, 0002, so index 2 is Campinas. It becomes current, and the
        // fields read it.
        all->Query()->setCurrentRow(page.at(2));
        QCOMPARE(all->FieldByName(QStringLiteral("NMFILIAL"))->AsString(),
                 QStringLiteral("Campinas"));
        // The dataset points back to the query it serves.
        QCOMPARE(all->Query()->query(), all.get());
    }

    void queryWithoutFieldsShowsItsColumns()
    {
        // One row, enough to read a value from a made field.
        TempSqliteDb db;
        db.exec(
            QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES ('0001', 'Matriz')"));
        // No declared fields and no key.
        auto query = makeQuery({{"SELECT CDFILIAL, NMFILIAL FROM FILIAL"}, {}, {}, {}});
        query->Open();
        // Fields are made from the result's two columns when the query opens.
        QCOMPARE(query->Fields().size(), 2);
        // Made fields are found without regard to case, like declared ones.
        QCOMPARE(query->FieldByName(QStringLiteral("nmfilial"))->AsString(),
                 QStringLiteral("Matriz"));
        // Closing removes the made fields again. The next Open makes them anew.
        query->Close();
        QCOMPARE(query->Fields().size(), 0);
    }

    // Checks that keyset paging over a key with many repeated first values loses and repeats
    // nothing.
    void pagesByTwoColumnKey()
    {
        // Many products share a tree code: the pages must neither skip nor repeat any of them.
        TempSqliteDb db;
        // Rows with i up to 40 share tree 101001, and the other 10 have 101002. The codes run from
        // P050 down to P001, so insertion order is the reverse of key order within a tree.
        db.exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) "
            "INSERT INTO PRODUTO (CDPRODUTO, CDARVPROD, NMPRODUTO) "
            "SELECT printf('P%03d', 51 - i), CASE WHEN i <= 40 THEN '101001' ELSE '101002' END, "
            "'Produto ' || i FROM n"));
        // qryProduto pages by CDARVPROD, CDPRODUTO.
        auto query = makeQuery(screenLookups().value(QStringLiteral("qryProduto")));
        // Seven rows per page: the 40 rows of the first tree span six pages, and the second column
        // decides where each page resumes.
        query->setPageSize(7);
        // readAll crosses the pages with Next.
        const QList<QStringList> rows = readAll(query.get());
        // Compared with one ordered statement over the same two columns.
        QCOMPARE(rows,
                 directRows(db.dtm()->database(),
                            QStringLiteral("SELECT CDARVPROD, NMPRODUTO, CDPRODUTO FROM PRODUTO "
                                           "ORDER BY CDARVPROD, CDPRODUTO")));
        // The two-column key yields all 50 rows.
        QCOMPARE(rows.size(), 50);
        // Only one page stays loaded after the last Next.
        QVERIFY(query->loadedRowCount() <= 7);
    }

    void pagesWithoutKeyKeepTheStatementOrder()
    {
        TempSqliteDb db;
        // i modulo 3 gives only three names among ten rows. CDFILIAL orders rows that share a
        // name.
        db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                               "WHERE i < 10) INSERT INTO FILIAL (CDFILIAL, NMFILIAL) "
                               "SELECT printf('%04d', i), 'Filial ' || (i % 3) FROM n"));
        // An empty key: pages must resume in the statement's own DESC order.
        auto query =
            makeQuery({{"SELECT CDFILIAL, NMFILIAL FROM FILIAL ORDER BY NMFILIAL DESC, CDFILIAL"},
                       {"CDFILIAL", "NMFILIAL"},
                       {},
                       {}});
        // Three per page, so ten rows take four pages.
        query->setPageSize(3);
        // The direct run of the same ORDER BY gives the expected sequence.
        QCOMPARE(
            readAll(query.get()),
            directRows(db.dtm()->database(), QStringLiteral("SELECT CDFILIAL, NMFILIAL FROM FILIAL "
                                                            "ORDER BY NMFILIAL DESC, CDFILIAL")));
    }

    // --- A million rows ---------------------------------------------------------------------

    void millionRowsPagedByKeyAndFiltered()
    {
        // A file database, large enough that paging must work without reading all rows at once.
        TempSqliteDb db;
        // Seven-digit, zero-padded codes, so text order equals number order. Every third row has
        // type 'F'.
        db.exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
            "INSERT INTO FORNECEDOR (CDFORNECED, IDTPIJURFORN, NRINSJURFORN, NMRAZSOCFORN, "
            "NMFANTFORN) SELECT printf('%07d', i), CASE WHEN i % 3 = 0 THEN 'F' ELSE 'J' END, "
            "'', 'Fornecedor ' || i, 'Fantasia ' || i FROM n"));
        // Renames one supplier by code through a prepared update that must change exactly one row.
        const auto rename = [&](int code, const QString &name) {
            QSqlQuery update(db.dtm()->database());
            update.prepare(QStringLiteral(
                "UPDATE FORNECEDOR SET NMRAZSOCFORN = :NOME WHERE CDFORNECED = :CODIGO"));
            update.bindValue(QStringLiteral(":NOME"), name);
            // The code padded to seven digits: 1000 becomes "0001000".
            update.bindValue(QStringLiteral(":CODIGO"),
                             QStringLiteral("%1").arg(code, 7, 10, QLatin1Char('0')));
            QVERIFY2(update.exec() && update.numRowsAffected() == 1,
                     qPrintable(update.lastError().text()));
        };
        // Each real match is paired with a look-alike at a lower code. A wildcard or loose match
        // would surface the look-alike first.
        rename(1000, QStringLiteral("Desconto 50% Ltda"));
        // Code 5 comes before 1000 in key order.
        rename(5, QStringLiteral("Desconto 500 Ltda")); // what an unescaped % would find
        rename(2000, QStringLiteral("Festa_Boa Eventos"));
        rename(6, QStringLiteral("FestaXBoa Eventos")); // what an unescaped _ would find
        // The backslash is a literal character in the name.
        rename(3000, QStringLiteral("Barra\\Invertida"));
        rename(7, QStringLiteral("BarraInvertida"));
        // Upper-case Ã for a case-insensitive, accent-aware match.
        rename(4000, QStringLiteral("JOÃO DAS FESTAS"));
        // "Joxo" has a plain letter where the other name has the accent, at a lower code.
        rename(8, QStringLiteral("Joxo das Festas"));

        // Its visible fields are NRINSJURFORN, NMRAZSOCFORN and NMFANTFORN.
        auto query = makeQuery(screenLookups().value(QStringLiteral("qryPesqFornecedor")));
        // Open reads one page, not the million rows.
        query->Open();
        QVERIFY(!query->IsEmpty());
        // Exactly one full page is loaded after Open.
        QCOMPARE(query->loadedRowCount(), TADOIBQuery::DefaultPageSize);
        // The field object keeps reading the current row as Next moves on.
        TField *code = query->FieldByName(QStringLiteral("CDFORNECED"));
        // The first key in key order.
        QCOMPARE(code->AsString(), QStringLiteral("0000001"));
        // Next crosses into the following pages, keeping one page in memory.
        for (int i = 0; i < 450; ++i)
            query->Next();
        // 450 Next calls from row 1 reach row 451, across page boundaries.
        QCOMPARE(code->AsString(), QStringLiteral("0000451"));
        QVERIFY(!query->Eof());
        // Earlier pages have been released.
        QVERIFY(query->loadedRowCount() <= TADOIBQuery::DefaultPageSize);

        // A page starts right after the row given, found by key.
        TQueryDataset *dataset = query->Query();
        // Only the key column is filled. A page resumes by key alone.
        const TRow after{QStringLiteral("0500000"), {}, {}, {}, {}};
        // The three rows after key 0500000, in key order.
        const QList<TRow> page = dataset->fetchPage(&after, 3);
        QCOMPARE(page.size(), 3);
        // Directly after the given key, with none skipped.
        QCOMPARE(rowText(page.at(0), 0), QStringLiteral("0500001"));
        QCOMPARE(rowText(page.at(2), 0), QStringLiteral("0500003"));
        // The last key in the table.
        const TRow last{QStringLiteral("1000000"), {}, {}, {}, {}};
        // Nothing follows the last row, so the page is empty rather than an error.
        QVERIFY(dataset->fetchPage(&last, 3).isEmpty());

        // Filtering: the visible fields, without regard to case, the typed text literally. The
        // look-alikes come first in key order, so a wrong match shows as the first row.
        const auto firstMatch = [&](const QString &text) {
            // A one-row page with the filter and no starting row: the first match in key order.
            const QList<TRow> rows = dataset->fetchPage(nullptr, 1, text);
            // An empty text means no row matched.
            return rows.isEmpty() ? QString() : rowText(rows.first(), 0);
        };
        // "%" is searched as a character. 0000005 "Desconto 500 Ltda" is not matched.
        QCOMPARE(firstMatch(QStringLiteral("50%")), QStringLiteral("0001000"));
        // "_" is literal, and case is ignored: "a_b" finds "Festa_Boa" and not the earlier
        // "FestaXBoa".
        QCOMPARE(firstMatch(QStringLiteral("a_b")), QStringLiteral("0002000"));
        // The backslash matches itself, not as an escape: 0000007 "BarraInvertida" is passed over.
        QCOMPARE(firstMatch(QStringLiteral("a\\i")), QStringLiteral("0003000"));
        // Lower-case "joão das" matches upper-case "JOÃO DAS" and not "Joxo das".
        QCOMPARE(firstMatch(QStringLiteral("joão das")), QStringLiteral("0004000"));
        // "Select all" over a filter: every matching key, across the whole table.
        QCOMPARE(dataset->fetchColumn(QStringLiteral("CDFORNECED"), QStringLiteral("FESTAS")),
                 (QStringList{"0000008", "0004000"}));

        // A filtered page continues after the last row of the previous one.
        const QList<TRow> first = dataset->fetchPage(nullptr, 4, QStringLiteral("FORNECEDOR 4242"));
        // "FORNECEDOR 4242" matches 4242 and the longer numbers that start with it, so four
        // matches exist.
        QCOMPARE(first.size(), 4);
        // The smallest matching code comes first.
        QCOMPARE(rowText(first.at(0), 3), QStringLiteral("Fornecedor 4242"));
        // Continues from the last row of the first page. The filter in different case gives the
        // same set.
        const QList<TRow> second =
            dataset->fetchPage(&first.constLast(), 4, QStringLiteral("fornecedor 4242"));
        // The second page is also full: codes such as 42420 onward still match.
        QCOMPARE(second.size(), 4);
        // Resumes after, with no overlap.
        QVERIFY(rowText(second.at(0), 0) > rowText(first.at(3), 0));
        // Both pages hold only matches.
        for (const TRow &row : first + second)
            QVERIFY(rowText(row, 3).startsWith(QStringLiteral("Fornecedor 4242")));
    }

    // --- The screen's lookups on both databases --------------------------------------------

    void lookupQueries_data()
    {
        // One row per backend and lookup.
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("name");
        // Three backends by seven lookups make 21 rows. Server rows skip when their server is
        // absent.
        for (const char *backend : {"sqlite", "postgres", "firebird"})
            for (const QString &name : screenLookups().keys())
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(backend, name)))
                    << QString::fromLatin1(backend) << name;
    }
    // Each lookup is read page by page and compared with its SQL run directly on the same
    // database.
    void lookupQueries()
    {
        QFETCH(QString, backend);
        QFETCH(QString, name);
        // Owns the SQLite database for this row only. The server ones are shared.
        std::unique_ptr<TempSqliteDb> sqlite;
        TdtmDBGeral *dtm = nullptr;
        if (backend == QLatin1String("postgres")) {
            // Skips this row unless the PostgreSQL test server is reachable.
            REQUIRE_PG_OR_SKIP();
            dtm = pgDemo();
            // Server queries reach their database only through the current data module.
            setDtmDBGeral(dtm);
        } else if (backend == QLatin1String("firebird")) {
            // Skips this row unless the Firebird test server is reachable.
            REQUIRE_FB_OR_SKIP();
            dtm = fbDemo();
            setDtmDBGeral(dtm);
        } else {
            sqlite = std::make_unique<TempSqliteDb>();
            // The same demo rows the servers hold, so every lookup has data.
            sqlite->execFile(sourcePath(QStringLiteral("db/demo.sql")));
            dtm = sqlite->dtm();
        }
        const QuerySpec lookup = ::screenLookups().value(name);
        // The query carries the lookup's name, which the row tag shows.
        auto query = makeQuery(lookup, name);
        QList<QPair<QString, QVariant>> bindings;
        // Only this lookup has a parameter. The same value is bound on both paths.
        if (name == QLatin1String("qryVDFilial")) {
            query->ParamByName(QStringLiteral("P_CDFILIAL"))->SetAsString(QStringLiteral("0001"));
            // directRows takes the name with its colon.
            bindings << qMakePair(QStringLiteral(":P_CDFILIAL"), QVariant(QStringLiteral("0001")));
        }
        // Pages of four rows: every lookup of the demo data spans several pages.
        query->setPageSize(4);
        const QList<QStringList> paged = readAll(query.get());
        const QList<QStringList> direct =
            directRows(dtm->database(), lookup.sql.join(QLatin1Char('\n')), bindings);
        // A lookup with no rows would make the comparison trivially pass.
        QVERIFY(!paged.isEmpty());
        // Same rows, same order, same texts.
        QCOMPARE(paged, direct);
        if (name == QLatin1String("qryVDFilial"))
            QCOMPARE(paged, (QList<QStringList>{{"0001", "Matriz São Paulo"}}));
    }

    // --- What users type in a pick list's filter, on every database -----------------------

    void filterCases_data()
    {
        // Each row gives a backend, what the user typed, and the keys expected, in key order.
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("term");
        QTest::addColumn<QStringList>("keys");
        // A tag, the typed text and the keys it must find in TESTE_FILTRO below.
        const QList<std::tuple<const char *, const char *, QStringList>> cases = {
            {"accents left out", "goncalves", {"A1"}},
            {"capitals and accents", "GONÇALVES", {"A1"}},
            {"accented capitals in the data", "joao das", {"A2"}},
            {"masked CNPJ start", "43.288", {"A2"}},
            {"masked CNPJ whole", "43.288.005/0001-74", {"A2"}},
            {"masked CPF", "480.400.876-43", {"A1"}},
            {"tree code with dots", "1.01", {"A3"}},
            {"percent is literal", "50%", {"A3"}},
            {"underscore is literal", "a_b", {"A5"}},
            {"backslash is literal", "c\\d", {"A6"}},
            {"no match", "zzz", {}},
            {"shorter than a trigram", "xB", {"A6"}},
        };
        // Four backends by twelve cases make 48 rows. "sqlite indexed" is the same SQLite with the
        // search index added.
        for (const char *backend : {"sqlite", "sqlite indexed", "postgres", "firebird"})
            for (const auto &[tag, term, keys] : cases)
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(backend, tag)))
                    << QString::fromLatin1(backend) << QString::fromUtf8(term) << keys;
    }
    // Each row creates or reuses TESTE_FILTRO and checks the keys a filter finds and whether the
    // search index is used.
    void filterCases()
    {
        QFETCH(QString, backend);
        QFETCH(QString, term);
        QFETCH(QStringList, keys);
        // A fresh SQLite database per row, so its table is always made again.
        std::unique_ptr<TempSqliteDb> sqlite;
        TdtmDBGeral *dtm = nullptr;
        if (backend == QLatin1String("postgres")) {
            REQUIRE_PG_OR_SKIP();
            dtm = pgDemo();
        } else if (backend == QLatin1String("firebird")) {
            REQUIRE_FB_OR_SKIP();
            dtm = fbDemo();
        } else {
            sqlite = std::make_unique<TempSqliteDb>();
            dtm = sqlite->dtm();
        }
        // Made current for every backend, including both SQLite variants.
        setDtmDBGeral(dtm);
        // "sqlite indexed": the search index is made on the empty table, so its triggers index
        // the rows as they are inserted.
        const bool indexed = backend == QLatin1String("sqlite indexed");
        // A server database holds the table from an earlier row, so it is created and filled once.
        if (!m_filterTables.contains(dtm)) {
            // One statement per row and no IF NOT EXISTS: the same text on every database. The
            // table is committed before its rows (Firebird's rule).
            execSqlStatements(dtm->database(),
                              QStringLiteral("CREATE TABLE TESTE_FILTRO (CD VARCHAR(6) NOT NULL "
                                             "PRIMARY KEY, NM VARCHAR(40), DOC VARCHAR(14));\n"));
            // The index statements run before the inserts, so the triggers index each row as it
            // arrives.
            if (indexed)
                execSqlStatements(
                    dtm->database(),
                    dtm->dialect()
                            ->searchIndexes(QStringLiteral("TESTE_FILTRO"), QStringLiteral("CD"),
                                            {QStringLiteral("NM"), QStringLiteral("DOC")})
                            .join(QLatin1String(";\n")) +
                        QLatin1String(";\n"));
            // Rows chosen so that a wildcard, a case mismatch or an accent mismatch would return a
            // wrong key.
            execSqlStatements(
                dtm->database(),
                QStringLiteral(
                    "INSERT INTO TESTE_FILTRO VALUES ('A1', 'Francisca Gonçalves Rocha', "
                    "'48040087643');\n"
                    "INSERT INTO TESTE_FILTRO VALUES ('A2', 'JOÃO DAS FESTAS', '43288005000174');\n"
                    "INSERT INTO TESTE_FILTRO VALUES ('A3', 'Desconto 50% Ltda', '101001');\n"
                    "INSERT INTO TESTE_FILTRO VALUES ('A4', 'Desconto 500 Ltda', '201001');\n"
                    "INSERT INTO TESTE_FILTRO VALUES ('A5', 'Festa_Boa', NULL);\n"
                    "INSERT INTO TESTE_FILTRO VALUES ('A6', 'FestaXBoa c\\d', NULL);\n"));
            // Only server databases are recorded, since they outlive the row.
            if (!sqlite)
                m_filterTables << dtm;
        }
        // CD is hidden, so the filter searches NM and DOC only.
        auto query = makeQuery({{"SELECT CD, NM, DOC FROM TESTE_FILTRO ORDER BY CD"},
                                {"CD", "NM", "DOC"},
                                {"CD"},
                                {"CD"}});
        // Every matching key, in key order.
        QCOMPARE(query->Query()->fetchColumn(QStringLiteral("CD"), term), keys);
        // The index answers every term of three characters or more.
        const bool usesIndex = query->pageStatement(nullptr, 10, term)
                                   .sql.contains(QLatin1String("MATCH"), Qt::CaseInsensitive);
        // When indexed, the index is used only for a normalised term of three characters or more.
        // "xB" falls back to the plain search, and so does every term on the other backends.
        QCOMPARE(usesIndex, indexed && DbDialect::searchTerm(term).size() >= 3);
    }

    // The SQLite search index follows updates and deletes of its table, whoever makes them
    // (the triggers need none of the application's functions), and is rebuilt when made again.
    void sqliteSearchIndexFollowsTheTable()
    {
        // A single SQLite database for the whole test.
        TempSqliteDb sqlite;
        TdtmDBGeral *dtm = sqlite.dtm();
        setDtmDBGeral(dtm);
        // Index statements for NM only, made before the table exists and run after its rows are
        // in.
        const QStringList index = dtm->dialect()->searchIndexes(
            QStringLiteral("TESTE_FILTRO"), QStringLiteral("CD"), {QStringLiteral("NM")});
        // The table and two rows first, then the index, so it is built over existing rows.
        execSqlStatements(
            dtm->database(),
            QStringLiteral("CREATE TABLE TESTE_FILTRO (CD VARCHAR(6) NOT NULL PRIMARY KEY, NM "
                           "VARCHAR(40));\n"
                           "INSERT INTO TESTE_FILTRO VALUES ('B1', 'Conceição Eventos');\n"
                           "INSERT INTO TESTE_FILTRO VALUES ('B2', 'Buffet Aurora');\n") +
                index.join(QLatin1String(";\n")) + QLatin1String(";\n"));
        // No ORDER BY. fetchColumn still returns keys because CD is the key.
        auto query = makeQuery({{"SELECT CD, NM FROM TESTE_FILTRO"}, {"CD", "NM"}, {"CD"}, {"CD"}});
        const auto keysOf = [&](const char *term) {
            return query->Query()->fetchColumn(QStringLiteral("CD"), QString::fromUtf8(term));
        };
        // A six-letter term uses the index.
        QVERIFY(query->pageStatement(nullptr, 10, QStringLiteral("aurora")).sql.contains("MATCH"));
        // Accents in the data are matched by an unaccented term.
        QCOMPARE(keysOf("conceicao"), QStringList{"B1"});

        // Written on a connection that has none of the application's SQL functions.
        {
            // A second connection to the same file under the name "plain".
            QSqlDatabase plain =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain"));
            // Same file, so its writes are seen by the indexed queries.
            plain.setDatabaseName(dtm->database().databaseName());
            QVERIFY(plain.open());
            QSqlQuery write(plain);
            // A rename, an insert, a key change, a delete and a further insert, each of which the
            // triggers must follow.
            for (const char *statement :
                 {"UPDATE TESTE_FILTRO SET NM = 'Buffet Alvorada' WHERE CD = 'B2'",
                  "INSERT INTO TESTE_FILTRO VALUES ('B3', 'AURÉLIO SOM')",
                  "UPDATE TESTE_FILTRO SET CD = 'B9' WHERE CD = 'B1'",
                  "DELETE FROM TESTE_FILTRO WHERE CD = 'B3'",
                  "INSERT INTO TESTE_FILTRO VALUES ('B4', 'Aurelio Festas')"})
                QVERIFY2(write.exec(QString::fromUtf8(statement)),
                         qPrintable(write.lastError().text()));
            // Releases the statement before the close.
            write.finish();
            // Closed inside the block so that no handle to it is left.
            plain.close();
        }
        // Qt requires every QSqlDatabase and QSqlQuery on a connection to be gone before
        // removeDatabase, which the block above ensures.
        QSqlDatabase::removeDatabase(QStringLiteral("plain"));
        // The rename removed the old word from the index.
        QCOMPARE(keysOf("aurora"), QStringList{});
        // The new word is found under the same key.
        QCOMPARE(keysOf("alvorada"), QStringList{"B2"});
        // The changed key is reported, not the old one.
        QCOMPARE(keysOf("conceicao"), QStringList{"B9"});
        // The deleted AURÉLIO row is gone, and the later insert is found.
        QCOMPARE(keysOf("aurelio"), QStringList{"B4"});

        // Made again over the rows as they are: the same answers.
        execSqlStatements(dtm->database(), index.join(QLatin1String(";\n")) + QLatin1String(";\n"));
        // Rebuilding over the current rows gives the same answer.
        QCOMPARE(keysOf("aurelio"), QStringList{"B4"});
        // Rows written before the rebuild are found too.
        QCOMPARE(keysOf("buffet"), QStringList{"B2"});
    }

    // Only a statement whose rows are rows of one table can be answered by that table's index.
    void singleSourceTable_data()
    {
        // sql is a statement, and table is the single table its rows come from, or empty.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("table");
        // The tag of each row is its SQL text.
        const QList<std::pair<const char *, const char *>> cases = {
            {"SELECT A, B FROM FORNECEDOR", "FORNECEDOR"},
            {"select a from fornecedor f where f.x = :P order by a", "fornecedor"},
            {"SELECT A FROM T WHERE B IN (SELECT B FROM U GROUP BY B) ORDER BY A", "T"},
            {"SELECT EXTRACT(YEAR FROM D) FROM T -- FROM U\n", "T"},
            {"SELECT A FROM T WHERE N = 'x FROM y, z' LIMIT 10", "T"},
            {"SELECT A FROM T, U WHERE T.K = U.K", ""},
            {"SELECT A FROM T JOIN U ON T.K = U.K", ""},
            {"SELECT A FROM T LEFT OUTER JOIN U ON T.K = U.K", ""},
            {"SELECT A FROM (SELECT A FROM T) X", ""},
            {"SELECT A, COUNT(*) FROM T GROUP BY A", ""},
            {"SELECT A FROM T UNION SELECT A FROM U", ""},
            {"WITH X AS (SELECT A FROM T) SELECT A FROM X", ""},
            {"SELECT A FROM \"T\"", ""},
            {"SELECT 1", ""},
        };
        // The row tag is the SQL text itself.
        for (const auto &[sql, table] : cases)
            QTest::newRow(sql) << QString::fromUtf8(sql) << QString::fromUtf8(table);
    }
    void singleSourceTable()
    {
        // The SQL under test.
        QFETCH(QString, sql);
        QFETCH(QString, table);
        // The test slot has the same name, so :: is needed to reach the free function.
        QCOMPARE(::singleSourceTable(sql), table);
    }

    // --- A running statement cancelled from another thread ----------------------------------

    void cancelStopsTheStatement_data()
    {
        // One row per backend. Server rows skip when their server is missing.
        QTest::addColumn<QString>("backend");
        // The same three backends the lookup tests use.
        for (const char *backend : {"sqlite", "postgres", "firebird"})
            QTest::newRow(backend) << QString::fromLatin1(backend);
    }
    // A long statement on the test thread is cancelled from a second thread. The call must then
    // raise, and the connection must still work.
    void cancelStopsTheStatement()
    {
        QFETCH(QString, backend);
        std::unique_ptr<TempSqliteDb> sqlite;
        TdtmDBGeral *dtm = nullptr;
        QString statement;
        // Constructed only for PostgreSQL, and released before checking the server's activity.
        std::optional<TableLock> lock; // PostgreSQL: a second session holding the table read
        if (backend == QLatin1String("postgres")) {
            REQUIRE_PG_OR_SKIP();
            dtm = pgDemo();
            // The lock on FORNECEDOR makes the COUNT wait instead of finishing.
            lock.emplace(dtm->database(), QStringLiteral("FORNECEDOR"));
            // No lock means no wait, so the setup is checked first.
            QVERIFY2(lock->error().isEmpty(), qPrintable(lock->error()));
            // The text pg_stat_activity is searched for below.
            statement = QStringLiteral("SELECT COUNT(*) FROM FORNECEDOR");
            // Should the cancel fail, the test fails instead of waiting for the lock forever.
            QSqlQuery(dtm->database()).exec(QStringLiteral("SET statement_timeout = 20000"));
        } else if (backend == QLatin1String("firebird")) {
            // Skips this row unless the Firebird test server is reachable.
            REQUIRE_FB_OR_SKIP();
            dtm = fbDemo();
            // Minutes of work: readers never wait for a lock on Firebird.
            statement = QStringLiteral("SELECT COUNT(*) FROM RDB$FIELDS A, RDB$FIELDS B, "
                                       "RDB$FIELDS C, RDB$FIELDS D");
        } else {
            // A new SQLite database. The statement below only counts.
            sqlite = std::make_unique<TempSqliteDb>();
            dtm = sqlite->dtm();
            // A recursion of ten billion steps, far longer than the test's budget.
            statement = QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                       "FROM c WHERE i < 10000000000) SELECT COUNT(*) FROM c");
        }
        // The data module whose cancelRunningStatement the watchdog calls.
        setDtmDBGeral(dtm);
        // The connection must exist before the watchdog starts asking it to cancel.
        dtm->database(); // the connection (and its canceller) exist before the watchdog runs

        // Atomic because the watchdog writes it while the test thread may read it.
        std::atomic<bool> sent = false;
        // Every 200 ms, for up to 100 tries (about 20 s), asks for a cancel until one is reported
        // sent. Tries before the statement starts fail and are repeated.
        std::thread watchdog([&] {
            // Until the statement is running (a cancel before it starts would be lost).
            for (int i = 0; i < 100 && !sent; ++i) {
                // The first try comes after the statement has had time to start.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                // True only when a cancel was actually sent to a running statement.
                sent = dtm->cancelRunningStatement();
            }
        });
        // Stays false if the statement ended normally.
        bool failed = false;
        // select blocks this thread until the statement ends or is cancelled.
        try {
            // The row callback does nothing: only the ending matters.
            dtm->select(statement, {}, [](const SqlRow &) {});
        } catch (const EDatabaseError &) {
            // A cancelled statement surfaces as EDatabaseError.
            failed = true;
        }
        // Joined before any check, so the thread's references to sent and dtm never outlive this
        // frame.
        watchdog.join();
        // Restores the default on the shared connection, so later tests do not inherit the
        // timeout.
        if (backend == QLatin1String("postgres"))
            QSqlQuery(dtm->database()).exec(QStringLiteral("RESET statement_timeout"));
        // A cancel reached a running statement.
        QVERIFY(sent);
        // The statement raised instead of returning its count.
        QVERIFY2(failed, "the statement ran to its end");
        if (lock) {
            // With the lock gone, a statement that was not really stopped would now finish and
            // drop out of the list, so the count below shows only what the cancel did.
            lock.reset();
            // The server's own view: nothing of this test runs any more.
            QCOMPARE(
                directRows(dtm->database(),
                           QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE state = "
                                          "'active' AND query LIKE 'SELECT COUNT(*) FROM "
                                          "FORNECEDOR%' AND pid <> pg_backend_pid()")),
                (QList<QStringList>{{"0"}}));
        }
        // The connection works for the next statement.
        int rows = 0;
        // The same data module runs a fresh statement after the cancel.
        dtm->select(QStringLiteral("SELECT COUNT(*) FROM FILIAL"), {},
                    [&](const SqlRow &) { ++rows; });
        // COUNT gives exactly one row.
        QCOMPARE(rows, 1);
    }

    // --- Pick-list pages off the window's thread -------------------------------------------

    void windowReadWaitsAndCancels_data()
    {
        // One row per backend. Server rows skip when their server is missing.
        QTest::addColumn<QString>("backend");
        // The same three backends as the cancel test.
        for (const char *backend : {"sqlite", "postgres", "firebird"})
            QTest::newRow(backend) << QString::fromLatin1(backend);
    }
    // A pick-list page whose statement cannot end (a table locked by another session, or
    // endless work): the window's thread keeps running and painting, a dialog with "Cancelar"
    // shows, the server runs the statement until the click and stops it after, and the same
    // connection serves the next page.
    void windowReadWaitsAndCancels()
    {
        // The backend for this row.
        QFETCH(QString, backend);
        std::unique_ptr<TempSqliteDb> sqlite;
        TdtmDBGeral *dtm = nullptr;
        // A lookup whose page cannot finish.
        QuerySpec blocked;
        // Held only for PostgreSQL, until after the cancel checks.
        std::optional<TableLock> lock;
        if (backend == QLatin1String("postgres")) {
            // Skips this row unless the PostgreSQL test server is reachable.
            REQUIRE_PG_OR_SKIP();
            // The shared demo database on the PostgreSQL test server.
            dtm = pgDemo();
            // Another session holds FORNECEDOR, so any read of it waits.
            lock.emplace(dtm->database(), QStringLiteral("FORNECEDOR"));
            // Without the lock the read would not block, so it must be held.
            QVERIFY2(lock->error().isEmpty(), qPrintable(lock->error()));
            // A plain lookup of FORNECEDOR, paged by its code.
            blocked = {{"SELECT CDFORNECED, NMFORNECED FROM FORNECEDOR"},
                       {"CDFORNECED", "NMFORNECED"},
                       {},
                       {"CDFORNECED"}};
        } else if (backend == QLatin1String("firebird")) {
            // Skips this row unless the Firebird test server is reachable.
            REQUIRE_FB_OR_SKIP();
            // The shared demo database on the Firebird test server.
            dtm = fbDemo();
            // Readers never wait for a lock on Firebird: minutes of work instead.
            blocked = {{"SELECT A.RDB$FIELD_NAME AS NM FROM RDB$FIELDS A WHERE EXISTS (SELECT 1 "
                        "FROM RDB$FIELDS B, RDB$FIELDS C, RDB$FIELDS D WHERE B.RDB$FIELD_LENGTH "
                        "+ C.RDB$FIELD_LENGTH + D.RDB$FIELD_LENGTH < 0)"},
                       {"NM"},
                       {},
                       {"NM"}};
        } else {
            // A new SQLite database for this row.
            sqlite = std::make_unique<TempSqliteDb>();
            dtm = sqlite->dtm();
            // An endless recursion with no key, so paging cannot cut it short.
            blocked = {{"WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c "
                        "WHERE i < 10000000000) SELECT i AS NM FROM c"},
                       {"NM"},
                       {},
                       {}};
        }
        // Made current so the queries below use it.
        setDtmDBGeral(dtm);
        // Statements now run away from the window's thread, which keeps handling events while one
        // runs.
        dtm->setStatementsOffThread(true);
        // A query built from the spec chosen above.
        auto query = makeQuery(blocked);
        // Stays -2 if the watcher's callback never runs, so the comparison with 1 below fails.
        int runningBeforeCancel = -2;
        // The callback receives a text. It records how many statements other sessions run at that
        // moment, before the cancel.
        WaitWatcher watcher([&](const QString &) {
            runningBeforeCancel = runningStatementsOfOthers(dtm->database());
        });
        // Set only by EAbort below.
        bool cancelled = false;
        // The read that blocks or loops, started from this thread.
        try {
            // A term no row holds: the whole table must be read.
            query->Query()->fetchPage(nullptr, 50, QStringLiteral("zzzz"));
        } catch (const EAbort &) {
            // A cancel from the dialog surfaces as EAbort.
            cancelled = true;
        } catch (const EAppError &e) {
            // Any other application error fails the row with its message.
            QFAIL(qPrintable(e.message()));
        }
        // Turned off before the checks, so a failed check does not leave statements off the thread
        // for later tests.
        dtm->setStatementsOffThread(false);
        // The read ended by the cancel, not by an error or a result.
        QVERIFY2(cancelled, "the read was not cancelled");
        // The dialog's text shows that the dialog appeared.
        QCOMPARE(watcher.dialogText, QStringLiteral("Consultando o banco de dados..."));
        // frozen() describes any time the window's thread stopped responding. It must be empty.
        QVERIFY2(watcher.frozen().isEmpty(), qPrintable(watcher.frozen()));
        // SQLite has no server sessions to count.
        if (backend != QLatin1String("sqlite")) {
            // While the dialog showed, exactly one statement, the blocked read, was running on the
            // server.
            QCOMPARE(runningBeforeCancel, 1);
            // After the cancel the server stops it, checked repeatedly for up to 10 s.
            QTRY_COMPARE_WITH_TIMEOUT(runningStatementsOfOthers(dtm->database()), 0, 10000);
        }
        // Frees the table for the next read.
        lock.reset();
        // The next read works, off the thread again.
        dtm->setStatementsOffThread(true);
        // A second, simple query that returns rows quickly.
        auto branches = makeQuery({{"SELECT CDFILIAL, NMFILIAL FROM FILIAL"},
                                   {"CDFILIAL", "NMFILIAL"},
                                   {},
                                   {"CDFILIAL"}});
        // A new SQLite database has no branches, so one is added. The servers' demo data already
        // has some.
        if (sqlite)
            sqlite->exec(QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES "
                                        "('0001', 'Matriz')"));
        // A page with no filter, on the same connection that was cancelled.
        const QList<TRow> rows = branches->Query()->fetchPage(nullptr, 50, QString());
        // Turned off again before the check.
        dtm->setStatementsOffThread(false);
        // The connection answered after the cancel.
        QVERIFY(!rows.isEmpty());
    }

    // A statement timeout set on the data module ends a lookup on a locked table with a readable
    // error.
    void lookupTimesOutOnALockedTable()
    {
        // Skips this test unless the PostgreSQL test server is reachable.
        REQUIRE_PG_OR_SKIP();
        // A copy of the demo's settings, changed only here.
        TdtmDBGeral::Settings settings = pgDemo()->settings();
        // A one-second timeout, which the message below reports in seconds.
        settings.statementTimeoutMs = 1000;
        // A module of its own, so the shared demo connection keeps no timeout.
        TdtmDBGeral dtm;
        // Fails with the module's own message if it cannot connect.
        QVERIFY2(dtm.open(settings), qPrintable(dtm.lastError()));
        // The lookup below runs through this module.
        setDtmDBGeral(&dtm);
        {
            // Another session locks FILIAL until release or the end of the block.
            TableLock lock(dtm.database(), QStringLiteral("FILIAL"));
            // Without the lock the lookup would not wait, so it must be held.
            QVERIFY2(lock.error().isEmpty(), qPrintable(lock.error()));
            // The branch lookup, which reads FILIAL.
            auto query = makeQuery(screenLookups().value(QStringLiteral("qryVDFilial")));
            // The head-office code from the demo data.
            query->ParamByName(QStringLiteral("P_CDFILIAL"))->SetAsString(QStringLiteral("0001"));
            // Stays empty if Open does not raise, which fails the check below.
            QString message;
            // Open waits on the locked table until the timeout.
            try {
                // Waits on the lock until the one-second limit.
                query->Open();
            } catch (const EDatabaseError &e) {
                // The timeout surfaces as EDatabaseError.
                message = e.message();
            }
            // The message states the limit in seconds: 1000 ms shows as "1 s".
            QVERIFY2(message.contains(QStringLiteral("tempo limite de 1 s")), qPrintable(message));
            // Released before the end of the block, so the retry can read.
            lock.release();
            // The lock gone, the same lookup answers.
            query->Open();
            // The lookup answers with the head office's demo name.
            QCOMPARE(query->FieldByName(QStringLiteral("NMFILIAL"))->AsString(),
                     QStringLiteral("Matriz São Paulo"));
        }
    }

    // --- Sorting by a column, paged on the server --------------------------------------------

    void sortedByColumn_data()
    {
        // One row per backend and sort column.
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("field");
        // Three columns by three backends. IDTPIJURFORN holds few distinct values, so ties are
        // common.
        for (const char *backend : {"sqlite", "postgres", "firebird"})
            for (const char *field : {"NMFANTFORN", "IDTPIJURFORN", "NRINSJURFORN"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(backend, field)))
                    << QString::fromLatin1(backend) << QString::fromLatin1(field);
    }
    // Sorting by a column must give the same rows whether read in one large page or in pages of
    // three that continue after the last row.
    void sortedByColumn()
    {
        // The backend for this row.
        QFETCH(QString, backend);
        // The column to sort by, from the data row.
        QFETCH(QString, field);
        // Owns the SQLite database for this row only.
        std::unique_ptr<TempSqliteDb> sqlite;
        TdtmDBGeral *dtm = nullptr;
        // The server modules are shared demo databases.
        if (backend == QLatin1String("postgres")) {
            // Skips this row unless the PostgreSQL test server is reachable.
            REQUIRE_PG_OR_SKIP();
            // The shared demo database on the PostgreSQL test server.
            dtm = pgDemo();
        } else if (backend == QLatin1String("firebird")) {
            // Skips this row unless the Firebird test server is reachable.
            REQUIRE_FB_OR_SKIP();
            // The shared demo database on the Firebird test server.
            dtm = fbDemo();
        } else {
            // A new SQLite database for this row.
            sqlite = std::make_unique<TempSqliteDb>();
            // The same demo rows the servers hold.
            sqlite->execFile(sourcePath(QStringLiteral("db/demo.sql")));
            // The data module of the new SQLite database.
            dtm = sqlite->dtm();
        }
        // Made current so the query below uses it.
        setDtmDBGeral(dtm);
        // The supplier lookup, with the code hidden and CDFORNECED as the key.
        auto query = makeQuery(screenLookups().value(QStringLiteral("qryPesqFornecedor")));
        // The dataset that serves pages and filters for the query.
        TQueryDataset *dataset = query->Query();
        // Opened so that the fields exist for fieldIndex.
        query->Open();
        // The sort column's index in field order: 4, 1 or 2 for the three columns.
        const int sortField = query->fieldIndex(query->FieldByName(field));
        // The key's index, 0, used to compare rows by key.
        const int key = query->fieldIndex(query->FieldByName(QStringLiteral("CDFORNECED")));
        // Reduces rows to their keys, so orders can be compared as lists.
        const auto keysOf = [&](const QList<TRow> &rows) {
            QStringList keys;
            // Each row's key as text.
            for (const TRow &row : rows)
                keys << rowText(row, key);
            return keys;
        };
        // Pages of three rows read after each other give the rows of one large page.
        const auto paged = [&](bool descending, const QString &filter) {
            // Collects every page in order.
            QList<TRow> all;
            // The first page has no starting row.
            QList<TRow> page = dataset->fetchPage(nullptr, 3, filter, sortField, descending);
            while (!page.isEmpty()) {
                all += page;
                // Resumes after the last row just read, in sort order.
                page = dataset->fetchPage(&page.constLast(), 3, filter, sortField, descending);
            }
            return all;
        };
        // Each check runs with no filter and with "a".
        for (const QString &filter : {QString(), QStringLiteral("a")}) {
            // A single page of 1000 rows, larger than the demo table, serves as the reference
            // order.
            const QList<TRow> ascending = dataset->fetchPage(nullptr, 1000, filter, sortField);
            // The same in descending order.
            const QList<TRow> descending =
                dataset->fetchPage(nullptr, 1000, filter, sortField, true);
            // More than one page of three, so resuming is actually tested.
            QVERIFY(ascending.size() > 3);
            // Paging ascending matches the single page.
            QCOMPARE(keysOf(paged(false, filter)), keysOf(ascending));
            // Paging descending matches the single page.
            QCOMPARE(keysOf(paged(true, filter)), keysOf(descending));
            // Reverses the descending keys to compare with the ascending ones.
            QStringList reversed = keysOf(descending);
            std::reverse(reversed.begin(), reversed.end());
            // The descending order is the exact reverse of the ascending one, ties included, so
            // ties are broken the same way in both directions.
            QCOMPARE(keysOf(ascending), reversed);
            // Every row once, in the column's order.
            const QStringList ascendingKeys = keysOf(ascending);
            // No key appears twice.
            QCOMPARE(QSet<QString>(ascendingKeys.begin(), ascendingKeys.end()).size(),
                     ascending.size());
            // Each sort value is not below the one before it, compared as text.
            for (int i = 1; i < ascending.size(); ++i)
                QVERIFY2(rowText(ascending.at(i - 1), sortField)
                                     .compare(rowText(ascending.at(i), sortField)) <= 0 ||
                             field == QLatin1String("NMFANTFORN"), // accents: the database's order
                         qPrintable(rowText(ascending.at(i), sortField)));
        }
    }

    // PostgreSQL's case-sensitive LIKE and its blank-padded CHAR must not change what the filter
    // finds or where a page resumes.
    void filterAndCharOnPostgres()
    {
        // Skips this test unless the PostgreSQL test server is reachable.
        REQUIRE_PG_OR_SKIP();
        // The shared demo database. TESTE_CHAR stays on it for the rest of the run.
        TdtmDBGeral *dtm = pgDemo();
        // Made current so the query below uses it.
        setDtmDBGeral(dtm);
        // PostgreSQL's LIKE minds case and its CHAR comes back padded.
        execSqlStatements(dtm->database(),
                          QStringLiteral("CREATE TABLE TESTE_CHAR (CD CHAR(6) PRIMARY KEY, "
                                         "NM VARCHAR(40));\n"
                                         "INSERT INTO TESTE_CHAR VALUES ('A1', 'Desconto 50% "
                                         "Ltda'), ('A2', 'Desconto 500 Ltda'), "
                                         "('B1', 'JOÃO DAS FESTAS'), ('B2', 'Festa_Boa'), "
                                         "('B3', 'FestaXBoa');\n"));
        // Paged by CD, which comes back padded to six characters.
        auto query =
            makeQuery({{"SELECT CD, NM FROM TESTE_CHAR ORDER BY CD"}, {"CD", "NM"}, {}, {"CD"}});
        // Two per page, so five rows take three pages, each resuming after a padded key.
        query->setPageSize(2);
        // Reads every row through Next.
        const QList<QStringList> rows = readAll(query.get());
        // None lost or repeated at the padded keys.
        QCOMPARE(rows.size(), 5);
        // The key reads back as "A1" because AsString trims the padding.
        QCOMPARE(rows.first().first(), QStringLiteral("A1"));
        // The dataset whose filter and paging are checked below.
        TQueryDataset *dataset = query->Query();
        // The "%" is literal, so A2 "Desconto 500 Ltda" is not found.
        QCOMPARE(dataset->fetchColumn(QStringLiteral("CD"), QStringLiteral("50%")),
                 QStringList{"A1"});
        // Lower-case "joão" finds "JOÃO" despite PostgreSQL's case-sensitive LIKE.
        QCOMPARE(dataset->fetchColumn(QStringLiteral("CD"), QStringLiteral("joão")),
                 QStringList{"B1"});
        // A lower-case column name still finds CD, and "_" is literal, so B3 "FestaXBoa" is not
        // found.
        QCOMPARE(dataset->fetchColumn(QStringLiteral("cd"), QStringLiteral("a_b")),
                 QStringList{"B2"});
        // A padded key found again by the next page.
        const QList<TRow> page = dataset->fetchPage(nullptr, 1);
        // The page after the padded A1 key starts at A2. The raw value is trimmed because it comes
        // back padded.
        QCOMPARE(dataset->fetchPage(&page.first(), 1).first().first().toString().trimmed(),
                 QStringLiteral("A2"));
    }

    // The first event day of the demo data, bound as both bounds, must find rows on every
    // available database.
    void datesBindAsDays()
    {
        // A date parameter selects by day on both databases, whatever the time zone.
        QList<TdtmDBGeral *> databases;
        // SQLite is always tested. The servers are added when reachable.
        TempSqliteDb sqlite;
        // The same demo data the servers hold.
        sqlite.execFile(sourcePath(QStringLiteral("db/demo.sql")));
        // SQLite is always in the list.
        databases << sqlite.dtm();
        // Only reachable servers are added.
        if (PgServer::available())
            databases << pgDemo();
        // Only reachable servers are added.
        if (FbServer::available())
            databases << fbDemo();
        // The same check on each database in turn.
        for (TdtmDBGeral *dtm : databases) {
            // Each database is made current in turn.
            setDtmDBGeral(dtm);
            // The earliest event, read directly, in whatever text form the driver gives.
            const QList<QStringList> expected =
                directRows(dtm->database(), QStringLiteral("SELECT MIN(DTEVENTO) FROM ORCAEVENTO"));
            // The first ten characters read as an ISO day, which drops any time part.
            const QDate day = QDate::fromString(expected.first().first().left(10), Qt::ISODate);
            // A text that is not an ISO day would make the check meaningless.
            QVERIFY(day.isValid());
            // Both bounds bind to the same day.
            auto query = makeQuery({{"SELECT CDFILIAL, NRORCAEVENTO FROM ORCAEVENTO",
                                     " WHERE DTEVENTO >= :P_DTINICIAL AND DTEVENTO <= :P_DTFINAL"},
                                    {"CDFILIAL", "NRORCAEVENTO"},
                                    {},
                                    {"CDFILIAL", "NRORCAEVENTO"}});
            // The day becomes a whole day count, with no time of day.
            query->ParamByName(QStringLiteral("P_DTINICIAL"))->SetAsDateTime(dateToDateTime(day));
            // The same count as the lower bound.
            query->ParamByName(QStringLiteral("P_DTFINAL"))->SetAsDateTime(dateToDateTime(day));
            // Opens with both dates bound.
            query->Open();
            // A failure names the driver of the database that found nothing.
            QVERIFY2(!query->IsEmpty(), qPrintable(dtm->settings().driver));
        }
    }

    // --- The data module ------------------------------------------------------------------

    void reconnectsSqliteClosedUnderIt()
    {
        // A new SQLite database.
        TempSqliteDb db;
        // One row to read once reconnected.
        db.exec(
            QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES ('0001', 'Matriz')"));
        // The branch list, opened once so the connection exists.
        auto query = makeQuery(screenLookups().value(QStringLiteral("qryPesqFilial")));
        // Opens once so the connection is in use.
        query->Open();
        // Closed so the next Open runs the statement again.
        query->Close();
        // Closes the Qt connection directly by the module's connection name. false keeps
        // database() from reopening it.
        QSqlDatabase::database(db.dtm()->connectionName(), false).close();
        // The module sees the connection as closed.
        QVERIFY(!db.dtm()->isOpen());
        // Open reopens the closed connection before running.
        query->Open();
        // The row is read after the reconnection.
        QVERIFY(!query->IsEmpty());
        // The module is open again afterwards.
        QVERIFY(db.dtm()->isOpen());
    }

    // A session ended by the server must be replaced on the next Open.
    void reconnectsPostgresAfterTheBackendDied()
    {
        // Skips this test unless the PostgreSQL test server is reachable.
        REQUIRE_PG_OR_SKIP();
        // A module of its own, so the shared demo session survives.
        TdtmDBGeral dtm;
        // A new database that only this test uses.
        QVERIFY2(dtm.open(PgServer::freshDatabase(QStringLiteral("tst_dataset_reconnect"))),
                 qPrintable(dtm.lastError()));
        // Made current so the query below uses it.
        setDtmDBGeral(&dtm);
        // The minimal FILIAL table that the branch list reads.
        execSqlStatements(dtm.database(),
                          QStringLiteral("CREATE TABLE FILIAL (CDFILIAL VARCHAR(4) PRIMARY KEY, "
                                         "NMFILIAL VARCHAR(30));\n"
                                         "INSERT INTO FILIAL VALUES ('0001', 'Matriz');\n"));
        // The branch list, reading the table just made.
        auto query = makeQuery(screenLookups().value(QStringLiteral("qryPesqFilial")));
        // Opens once so the session exists.
        query->Open();
        // Closed so the next Open runs the statement again.
        query->Close();
        // Asks the server for this session's process id.
        QSqlQuery pid(dtm.database());
        // The server process of this module's session.
        QVERIFY(pid.exec(QStringLiteral("SELECT pg_backend_pid()")) && pid.next());
        // The process id to end.
        const int backend = pid.value(0).toInt();
        // The statement is finished so it holds nothing when the session dies.
        pid.finish();
        {
            // The server ends the session, as a restart or an administrator would.
            TdtmDBGeral killer;
            // A second module on the same database ends the first one's session.
            QVERIFY(killer.open(dtm.settings()));
            // Runs on the second module's session.
            QSqlQuery kill(killer.database());
            // The server ends the other session by its process id.
            QVERIFY(kill.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(backend)));
        }
        // Gives the server time to end the session before the Open.
        QTest::qWait(100);
        // Open must notice the dead session and connect again.
        query->Open();
        // The row is read through the new session.
        QCOMPARE(query->FieldByName(QStringLiteral("NMFILIAL"))->AsString(),
                 QStringLiteral("Matriz"));
    }

    // Failures must name the driver and the database, and an unset data module must raise an error
    // rather than crash.
    void failuresNameDriverAndDatabase()
    {
        // A server that is not there: open says why, and a use raises a clear message.
        TdtmDBGeral absent;
        // Settings for a PostgreSQL server that is not there.
        TdtmDBGeral::Settings s;
        // The driver name that must appear in the message.
        s.driver = QStringLiteral("QPSQL");
        // A local host.
        s.host = QStringLiteral("127.0.0.1");
        // No server answers at this address, as the comment above says.
        s.port = 1;
        // The database name that must appear in the message.
        s.database = QStringLiteral("banco_ausente");
        // The user for the attempt.
        s.user = QStringLiteral("postgres");
        // open returns false instead of raising an error.
        QVERIFY(!absent.open(s));
        // lastError says why.
        QVERIFY(!absent.lastError().isEmpty());
        // database() on the unopened module must raise.
        try {
            // Using the unopened module raises.
            absent.database();
            // Reached only if database() returns.
            QFAIL("an unreachable database must raise");
        } catch (const EDatabaseError &e) {
            // The message names the driver.
            QVERIFY2(e.message().contains(QStringLiteral("QPSQL")), qPrintable(e.message()));
            // The message names the database.
            QVERIFY2(e.message().contains(QStringLiteral("banco_ausente")),
                     qPrintable(e.message()));
        }

        // The query below runs on this SQLite database.
        TempSqliteDb db;
        // A table that does not exist, and no fields.
        auto query = makeQuery({{"SELECT NADA FROM TABELA_QUE_NAO_EXISTE"}, {}, {}, {}});
        // Open must raise for the missing table.
        try {
            // The statement fails on the missing table.
            query->Open();
            // Reached only if Open succeeds.
            QFAIL("a failing statement must raise");
        } catch (const EDatabaseError &e) {
            // The message names the driver.
            QVERIFY2(e.message().contains(QStringLiteral("QSQLITE")), qPrintable(e.message()));
            // The message carries the table named by the failing statement.
            QVERIFY2(e.message().contains(QStringLiteral("TABELA_QUE_NAO_EXISTE")),
                     qPrintable(e.message()));
        }
        // A failed Open leaves the query closed.
        QVERIFY(!query->Active());

        // No data module is current now.
        setDtmDBGeral(nullptr);
        // With no data module, Open raises EDatabaseError.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, query->Open());

        // Two data modules never share a connection.
        TdtmDBGeral a, b;
        // Each module gets its own Qt connection name.
        QVERIFY(a.connectionName() != b.connectionName());
    }

    // --- References of the stored layouts --------------------------------------------------

    void references()
    {
        // Names are resolved through the lookup below, by object name.
        TADOIBQuery query;
        // The name that references in a stored layout use.
        query.setObjectName(QStringLiteral("qryPesqFilial"));
        // A data source whose data set is set by name.
        TDataSource source;
        // The name the query's data source reference uses.
        source.setObjectName(QStringLiteral("dtsFilial__"));
        // Answers only the two names given here and null for any other.
        const ComponentLookup lookup = [&](const QString &name) -> QObject * {
            // The query by its name.
            if (name == QLatin1String("qryPesqFilial"))
                return &query;
            // The data source by its name.
            if (name == QLatin1String("dtsFilial__"))
                return &source;
            // Unknown names give null.
            return nullptr;
        };
        // Both forms resolve to the query's dataset: "name.Query" and the bare name.
        for (const char *reference : {"qryPesqFilial.Query", "qryPesqFilial"}) {
            // Cleared first, so the check shows that this reference set it.
            source.setDataSet(nullptr);
            // The reference to resolve.
            source.setDataSetName(QString::fromLatin1(reference));
            // Resolves through the lookup.
            source.resolveReferences(lookup);
            // The data source points at the query's dataset, not at the query itself.
            QCOMPARE(source.DataSet(), query.Query());
        }
        // A query that the lookup does not know.
        source.setDataSetName(QStringLiteral("qryOutra.Query"));
        // An unknown name raises rather than leaving the data set empty.
        QVERIFY_THROWS_EXCEPTION(EAppError, source.resolveReferences(lookup));

        // References into "dtmDBGeral" are accepted even though no data module object is resolved
        // for them.
        query.setADOConnection(QStringLiteral("dtmDBGeral.adcGeral"));
        // The same module, another member.
        query.setDataBase(QStringLiteral("dtmDBGeral.dtbGeral"));
        // The same module, another member.
        query.setTransaction(QStringLiteral("dtmDBGeral.ibtGeral"));
        // A data source the lookup knows.
        query.setDataSourceName(QStringLiteral("dtsFilial__"));
        // Resolving them all raises nothing.
        query.resolveReferences(lookup); // accepted without a data module yet
        // A connection in another module.
        query.setADOConnection(QStringLiteral("dtmOutro.adcGeral"));
        // Any other module name is rejected.
        QVERIFY_THROWS_EXCEPTION(EAppError, query.resolveReferences(lookup));
        // Restored, so only the data source differs next.
        query.setADOConnection(QStringLiteral("dtmDBGeral.adcGeral"));
        // A data source the lookup does not know.
        query.setDataSourceName(QStringLiteral("dtsNenhum"));
        // An unknown data source raises.
        QVERIFY_THROWS_EXCEPTION(EAppError, query.resolveReferences(lookup));
    }
};

// Creates the application object and runs the test slots in order.
QTEST_MAIN(TestDataset)
#include "tst_dataset.moc"
