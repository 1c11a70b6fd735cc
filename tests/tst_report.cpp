// The report runner end to end: definitions, parameters, queries on SQLite and PostgreSQL,
// PDF and CSV output, preview, printing, and the ways a run stops.

#include "dataset.h"
#include "errors.h"
#include "pesquisalista.h"
#include "reportdefinition.h"
#include "reportdesigner.h"
#include "reportexporter.h"
#include "reportoutput.h"
#include "reportpdf.h"
#include "reportpreview.h"
#include "reportrender.h"
#include "reportrun.h"
#include "reportsql.h"
#include "sqlrow.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <ctime>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The criteria of a run, as the screen would hold them.
struct Criteria
{
    // Default branch of every data row that does not set one; the "all rows" header expects this
    // branch's code and name in the criteria line.
    QString branch = QStringLiteral("0001");
    // The two budget bounds. Only when both are empty does the handler send "T" in
    // P_TNRORCAEVENTO; one filled bound leaves the flag empty and the other bound empty.
    QString budgetFrom;
    QString budgetTo;
    // A null date is an open end. Both null make P_TDTEVENTO "T"; with only dateFrom set, the flag
    // stays empty and P_DTFINAL gets the converted null date, as in "dates from a day on".
    QDate dateFrom;
    QDate dateTo;
    // Each list left empty means "all" for its criterion: the handler writes "T" into the matching
    // flag parameter and an empty value parameter.
    QStringList suppliers;
    QStringList clients;
    QStringList eventTypes;
    QStringList serviceTypes;
    QStringList products;
};
} // namespace
// The macro specializes a Qt template at global scope, so it sits between the two
// anonymous-namespace blocks. It lets addColumn<Criteria> and QFETCH(Criteria, ...) carry the
// struct through the data tables.
Q_DECLARE_METATYPE(Criteria)
namespace {

// Fills the declared parameters from the criteria by the screen's rules ("T" for all rows,
// date-time 0 for open dates, the event-type and service-type flags carrying their lists).
TBeforeGetQueryParamsEvent handlerFor(const Criteria &c)
{
    // The lambda copies the criteria, so the returned handler stays valid after the Criteria it
    // was built from is gone. It never touches the bool flag, which therefore keeps the value it
    // arrives with.
    return [c](TParams *params, bool &) {
        // Writes a parameter only if the definition declares it. A criterion that a layout does
        // not declare is dropped without an error, which the "hidden client pick" row of the
        // product layout relies on.
        auto set = [params](const char *name, const std::function<void(TParam *)> &f) {
            if (ExistParam(params, QLatin1String(name)))
                f(params->ParamByName(QLatin1String(name)));
        };
        // Example: budgetFrom "0000000002" with an empty budgetTo gives allBudgets false. The flag
        // gets the empty value, the start bound gets "0000000002" and the end bound gets empty.
        const bool allBudgets = c.budgetFrom.isEmpty() && c.budgetTo.isEmpty();
        const bool allDates = c.dateFrom.isNull() && c.dateTo.isNull();
        const QString T = QStringLiteral("T");
        // Value written into a flag that does not mean "all". It is also appended to the budget
        // bounds so that each bound is passed as a string variant.
        const QString empty = QLatin1String("");
        set("P_CDFILIAL", [&](TParam *p) { p->SetAsString(c.branch); });
        set("P_TNRORCAEVENTO", [&](TParam *p) { p->SetAsVariant(allBudgets ? T : empty); });
        set("P_NRORCAEVENTOINI", [&](TParam *p) { p->SetAsVariant(c.budgetFrom + empty); });
        set("P_NRORCAEVENTOFIN", [&](TParam *p) { p->SetAsVariant(c.budgetTo + empty); });
        set("P_TDTEVENTO", [&](TParam *p) { p->SetAsVariant(allDates ? T : empty); });
        set("P_DTINICIAL", [&](TParam *p) { p->SetAsDateTime(dateToDateTime(c.dateFrom)); });
        set("P_DTFINAL", [&](TParam *p) { p->SetAsDateTime(dateToDateTime(c.dateTo)); });
        // Sets one flag/value pair from a key list. An empty list gives flag "T" and an empty
        // value. A non-empty list always puts the picked list in the value, and puts it in the
        // flag too only when flagCarriesList is true; otherwise the flag gets empty.
        auto list = [&](const char *flag, const char *value, const QStringList &keys,
                        bool flagCarriesList) {
            // Computed once and shared by the flag and the value. The fixture keys hold single
            // quotes, double quotes and commas, so pickListToString has to keep such keys distinct
            // inside one string.
            const QString picked = pickListToString(keys);
            set(flag, [&](TParam *p) {
                p->SetAsString(keys.isEmpty() ? T : (flagCarriesList ? picked : empty));
            });
            set(value, [&](TParam *p) { p->SetAsString(keys.isEmpty() ? empty : picked); });
        };
        // Suppliers {"F'02","F,03"} give P_TCDFORNECED empty and P_CDFORNECED the picked list.
        // Event types {"CAS"} give the picked list in both P_TTIPOEVENTO and P_TIPOEVENTO.
        list("P_TCLIENTE", "P_CLIENTE", c.clients, false);
        list("P_TTIPOEVENTO", "P_TIPOEVENTO", c.eventTypes, true);
        list("P_TCDTPSERVEVEN", "P_CDTPSERVEVEN", c.serviceTypes, true);
        list("P_TCDFORNECED", "P_CDFORNECED", c.suppliers, false);
        list("P_TPRODUTO", "P_CDPRODUTO", c.products, false);
    };
}

// Budgets of two branches whose keys hold quotes and commas (tests/fixtures).
void loadFixture(QSqlDatabase db)
{
    // A missing fixture throws EAppError, so a test never runs its queries against tables that
    // were never filled.
    QFile file(sourcePath(QStringLiteral("tests/fixtures/report_fixture.sql")));
    if (!file.open(QIODevice::ReadOnly))
        throw EAppError(QStringLiteral("tests/fixtures/report_fixture.sql não encontrado"));
    // The whole file goes to execSqlStatements as one text, and it runs on the connection the
    // caller passes, whichever backend that is.
    execSqlStatements(db, QString::fromUtf8(file.readAll()));
}

// JSON written with single quotes, which need no escaping in C++.
QByteArray json(const char *text)
{
    // Every single quote becomes a double quote, so the text passed in cannot hold a literal
    // single quote. Example: "{'a': 1}" becomes {"a": 1}.
    return QByteArray(text).replace('\'', '"');
}

// Supplier name of each fixture item ("budget/item").
const QHash<QString, QString> kSupplierOf = {
    {QStringLiteral("0000000001/1"), QStringLiteral("Fornecedor Um Ltda")},
    {QStringLiteral("0000000001/2"), QStringLiteral("O'Brien Serviços")},
    {QStringLiteral("0000000002/1"), QStringLiteral("Vírgula, Eventos")},
    {QStringLiteral("0000000002/2"), QStringLiteral("Fornecedor Um Ltda")},
    {QStringLiteral("0000000003/1"), QStringLiteral("Aspas \"Duplas\" ME")},
    {QStringLiteral("0000000004/1"), QStringLiteral("Fornecedor Um Ltda")},
};

// RFC 4180 rows of a CSV text.
QList<QStringList> parseCsv(const QString &text)
{
    // A small state machine over characters. Commas split fields, and only CRLF ends a row. Inside
    // quotes, commas and line breaks are kept as data.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    // True between an opening quote and its closing quote. A quote seen outside quoting opens it
    // even in mid-field, and characters after the closing quote are still appended to the same
    // field.
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside a quoted field is one literal quote. Example: "F""04"
                // reads as F"04, and the index skips the second quote.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == '\n') {
            row << field;
            rows << row;
            row.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // Keeps a last row that lacks a trailing CRLF. After a final CRLF both field and row are
    // empty, so no empty row is added. Example: "a,\"b,c\"\r\n" parses to one row, ["a", "b,c"].
    if (!field.isEmpty() || !row.isEmpty())
        rows << (row << field);
    return rows;
}

// Returns an empty string when the file cannot be opened. parseCsv then yields no rows, and
// csvRowKeys reports "<no header>", which makes the comparison fail with a readable value.
QString readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Runs pdftotext with layout mode and UTF-8 output to stdout ("-"). A page above 0 sets both the
// first and last page to it, so only that page's text comes back.
QString pdfText(const QString &path, int page = 0)
{
    QStringList args{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    QProcess p;
    // The path and "-" are appended to args in place before the list is passed. A run that takes
    // longer than 20 seconds, or exits non-zero, returns an empty string, which callers check for.
    p.start(QStringLiteral("pdftotext"), args << path << QStringLiteral("-"));
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Returns -1 when pdfinfo fails or times out. If the output has no "Pages:" line, the empty
// capture converts to 0.
int pdfPages(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return -1;
    const QRegularExpression re(QStringLiteral("Pages:\\s+(\\d+)"));
    return re.match(QString::fromUtf8(p.readAllStandardOutput())).captured(1).toInt();
}

// "budget/item" of each CSV row, from the columns named "Orçamento" and "Item".
QStringList csvRowKeys(const QList<QStringList> &rows)
{
    if (rows.isEmpty())
        return {QStringLiteral("<no header>")};
    // The columns are found by header name, not by position. A missing header makes indexOf return
    // -1, and value(-1) gives an empty string, so the keys turn into "/" instead of crashing.
    const int budget = int(rows.first().indexOf(QStringLiteral("Orçamento")));
    const int item = int(rows.first().indexOf(QStringLiteral("Item")));
    QStringList keys;
    // Starts at 1 to skip the header row. Each key is "budget/item", the same form used by
    // kSupplierOf and the expected rows of selectedRows_data.
    for (qsizetype i = 1; i < rows.size(); ++i)
        keys << rows.at(i).value(budget) + QLatin1Char('/') + rows.at(i).value(item);
    return keys;
}

// Every file (hidden ones too) of a directory: a failed run leaves none behind.
QStringList filesIn(const QString &dir)
{
    // Hidden and system entries are listed too, so a dot-file left by a failed write is seen.
    // Directories are not listed, so folders the tests create themselves, such as pasta.pdf, never
    // count as leftovers.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

void writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    // On failure QVERIFY records it and returns from this helper only; the caller keeps running
    // and then fails on the file's content.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// A PostgreSQL database of one test, opened as the application's data module.
class PgDb
{
public:
    // Opens a fresh database named after the test and throws the module's last error if that
    // fails. It then makes this module the global one through setDtmDBGeral and runs the schema
    // file on it. Tests call REQUIRE_PG_OR_SKIP before constructing this.
    explicit PgDb(const QString &name)
    {
        if (!m_dtm.open(PgServer::freshDatabase(name)))
            throw EAppError(m_dtm.lastError());
        setDtmDBGeral(&m_dtm);
        QFile schema(sourcePath(QStringLiteral("db/schema.sql")));
        if (!schema.open(QIODevice::ReadOnly))
            throw EAppError(QStringLiteral("db/schema.sql não encontrado"));
        execSqlStatements(m_dtm.database(), QString::fromUtf8(schema.readAll()));
    }
    // Clears the global module only if it still points here, so a module installed later by the
    // test is not undone. The connection is closed after that.
    ~PgDb()
    {
        if (dtmDBGeral() == &m_dtm)
            setDtmDBGeral(nullptr);
        m_dtm.close();
    }
    TdtmDBGeral *dtm() { return &m_dtm; }

private:
    // Owned by value. The pointer given to setDtmDBGeral and returned by dtm() is valid only while
    // this object lives.
    TdtmDBGeral m_dtm;
};

// A Firebird database of one test with the schema, opened as the application's data module.
class FbDb
{
public:
    // Unlike PgDb, no schema file is run here. The database comes from FbServer::demoDatabase, and
    // an open failure throws the module's last error.
    explicit FbDb(const QString &name)
    {
        if (!m_dtm.open(FbServer::demoDatabase(name, false)))
            throw EAppError(m_dtm.lastError());
        setDtmDBGeral(&m_dtm);
    }
    // Same teardown as PgDb: the global module is reset only if it is still this one, and then the
    // connection is closed.
    ~FbDb()
    {
        if (dtmDBGeral() == &m_dtm)
            setDtmDBGeral(nullptr);
        m_dtm.close();
    }
    TdtmDBGeral *dtm() { return &m_dtm; }

private:
    TdtmDBGeral m_dtm;
};

} // namespace

// The test object. Each private slot is a test, and a slot named with _data fills the rows of the
// test that has the same name without the suffix.
class tst_Report : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every other slot. A failure here stops the whole run, so missing tools are
    // reported once rather than in each PDF test.
    void initTestCase();

    void definitionsOfTheCode();
    void definitionsReadAgainWhenFilesChange();
    void malformedDefinition_data();
    void malformedDefinition();
    void definitionsNotFound_data();
    void definitionsNotFound();

    void sqlExpansion_data();
    void sqlExpansion();
    void sqlErrors_data();
    void sqlErrors();
    void bindValues();

    void selectedRows_data();
    void selectedRows();
    void selectedRowsPostgres_data();
    void selectedRowsPostgres();
    void selectedRowsFirebird_data();
    void selectedRowsFirebird();
    void csvValues();
    void formulaNeutralised_data();
    void formulaNeutralised();
    void exportGolden_data();
    void exportGolden();
    void xlsxCells();
    void formatsTableMatchesRegistry();

    void handlerFailureStopsRun_data();
    void handlerFailureStopsRun();
    void unsetParameterStopsRun();
    void flagFalseCancelsSilently();
    void unwritablePath_data();
    void unwritablePath();
    void refusedOutputPath_data();
    void refusedOutputPath();
    void malformedPickListIsRefused();

    void pagesRepeatHeadingsAndNumbers();
    void streamedPdfMatchesWholeDocument();
    void textsStayInsideMargins();
    void cancelLeavesNoFile();
    void blockedRunCancelsOnTheServer_data();
    void blockedRunCancelsOnTheServer();
    void offThreadRunReadsEveryRow();
    void printToPrinter();
    void previewPaintsVisiblePages();
    void previewStopsReading();

private:
    // Shared body of the three selectedRows slots. It reads QFETCH columns, so it can only be
    // called from a slot whose data function is selectedRows_data.
    void runSelectedRows(const QString &driverLabel);
    // Definitions are read from the reports folder of the source tree, the same one the
    // application ships.
    QString reportsDir() const { return sourcePath(QStringLiteral("reports")); }
    // Holds the outputs of several tests for the whole run. Each test gives its files distinct
    // names, and the folder is removed when the test object is destroyed.
    QTemporaryDir m_out;
};

void tst_Report::initTestCase()
{
    // Dates must survive a zone west of UTC (ctest sets it; a run by hand gets it here).
    if (qEnvironmentVariableIsEmpty("TZ")) {
        // Set only when TZ is absent, so a zone given by ctest wins. tzset makes the C library
        // read the new value in this already running process.
        qputenv("TZ", "America/Sao_Paulo");
        tzset();
    }
    // Checked by executable path only. pdfinfo, pdffonts and unzip are started later without such
    // a check, so their absence shows up as empty output or -1.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
             "pdftotext (poppler-utils) is needed to read the PDFs");
    QVERIFY(m_out.isValid());
}

// ---------------------------------------------------------------------------------------------
// Definitions

void tst_Report::definitionsOfTheCode()
{
    TReportDesignerDialog runner;
    // The names come back in this order, and definition(0) and definition(1) index the same order;
    // the later tests use 0 for the standard layout and 1 for the product layout.
    const QStringList names = runner.loadDefinitions(QStringLiteral("KMB612"), reportsDir());
    QCOMPARE(names, QStringList({QStringLiteral("Fornecedores por orçamento"),
                                 QStringLiteral("Fornecedores por produto")}));
    // Each layout declares the criteria its arrangement of the screen offers, and no other.
    const QSet<QString> common{"P_CDFILIAL",        "P_TNRORCAEVENTO", "P_NRORCAEVENTOINI",
                               "P_NRORCAEVENTOFIN", "P_TDTEVENTO",     "P_DTINICIAL",
                               "P_DTFINAL",         "P_TCDFORNECED",   "P_CDFORNECED"};
    // Each declared parameter list is compared as a set, so its order and any repeats do not
    // matter. Only the membership of each layout is fixed.
    const QStringList standard = runner.definition(0).parameters;
    const QStringList product = runner.definition(1).parameters;
    const QSet<QString> standardSet(standard.begin(), standard.end());
    const QSet<QString> productSet(product.begin(), product.end());
    QCOMPARE(standardSet,
             common + QSet<QString>({"P_TCLIENTE", "P_CLIENTE", "P_TTIPOEVENTO", "P_TIPOEVENTO",
                                     "P_TCDTPSERVEVEN", "P_CDTPSERVEVEN"}));
    QCOMPARE(productSet, common + QSet<QString>({"P_TPRODUTO", "P_CDPRODUTO"}));

    // The subfolder is found from the parent directory and from the folder itself.
    TReportDesignerDialog direct;
    // A directory that is the code's own folder must give the same names as its parent directory.
    QCOMPARE(direct.loadDefinitions(QStringLiteral("KMB612"),
                                    QDir(reportsDir()).filePath(QStringLiteral("KMB612"))),
             names);
}

void tst_Report::definitionsReadAgainWhenFilesChange()
{
    // Definitions are kept per code; a changed, added or removed file is seen at the next load.
    QTemporaryDir dir;
    // Writes a minimal valid KMB999 definition with the given order and name. Truncate means a
    // rewrite replaces the whole old content.
    auto write = [&](const QString &file, int order, const QString &name) {
        QFile f(dir.filePath(file));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("{\"code\": \"KMB999\", \"order\": %1, \"name\": \"%2\", "
                               "\"title\": \"T\", \"sql\": \"SELECT A FROM T\", "
                               "\"columns\": [{\"field\": \"A\"}]}")
                    .arg(order)
                    .arg(name)
                    .toUtf8());
    };
    // Uses the free loadReportDefinitions rather than a dialog, so each call goes through whatever
    // per-code store it keeps.
    auto names = [&] {
        QStringList result;
        for (const ReportDefinition &def :
             loadReportDefinitions(QStringLiteral("KMB999"), dir.path()))
            result << def.name;
        return result;
    };
    write(QStringLiteral("KMB999.json"), 0, QStringLiteral("Primeiro"));
    QCOMPARE(names(), QStringList{"Primeiro"});
    // A second load with no change gives the same result. The loads that follow show a rewrite, an
    // added file and a removed file being seen.
    QCOMPARE(names(), QStringList{"Primeiro"});
    write(QStringLiteral("KMB999.json"), 0, QStringLiteral("Primeiro alterado"));
    QCOMPARE(names(), QStringList{"Primeiro alterado"});
    // A second file of the same code, with order 1, is listed after the first one.
    write(QStringLiteral("KMB999_b.json"), 1, QStringLiteral("Segundo"));
    QCOMPARE(names(), QStringList({"Primeiro alterado", "Segundo"}));
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("KMB999_b.json"))));
    QCOMPARE(names(), QStringList{"Primeiro alterado"});
}

void tst_Report::malformedDefinition_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("fault");

    // Declares the parameter P_B, which lets the criterion row check a criterion against
    // parameters the SQL has or lacks.
    const QByteArray sqlOk = json("'sql': 'SELECT A FROM T WHERE B = :P_B'");
    const QByteArray columns = json("'columns': [{'field': 'A'}]");
    // Builds a definition with the header keys, an optional sql, columns, then extra as given.
    // extra must therefore begin with ", ". def("") is valid; def("", false) lacks "sql".
    auto def = [&](const QByteArray &extra, bool withSql = true) {
        return "{\"code\": \"KMB999\", \"order\": 0, \"name\": \"N\", \"title\": \"T\", " +
               (withSql ? sqlOk + ", " : QByteArray()) + columns + extra + "}";
    };
    QTest::newRow("bad JSON") << QByteArray("{\"code\": \"KMB999\",\n \"order\": 0,,}")
                              << QStringLiteral("JSON inválido na posição");
    QTest::newRow("missing key") << def("", false) << QStringLiteral("falta a chave \"sql\"");
    QTest::newRow("unknown key") << def(", \"colunas\": []")
                                 << QStringLiteral("chave desconhecida \"colunas\"");
    QTest::newRow("unknown macro")
        << QByteArray(
               json("{'code': 'KMB999', 'order': 0, 'name': 'N', 'title': 'T',"
                    "                          'sql': ['SELECT A FROM T', 'WHERE {LIKE A :P_A}'],"
                    "                          'columns': [{'field': 'A'}]}"))
        << QStringLiteral("linha 2, coluna 7: macro desconhecida \"{LIKE\"");
    QTest::newRow("unknown format")
        << QByteArray(json("{'code': 'KMB999', 'order': 0, 'name': 'N', 'title': 'T',"
                           "                          'sql': 'SELECT A FROM T', 'columns': "
                           "[{'field': 'A', 'format': 'money'}]}"))
        << QStringLiteral("formato desconhecido \"money\"");
    // A text column cannot have a sum total. Column A has no format, and the message names integer
    // or number as the only summable kinds.
    QTest::newRow("sum of text")
        << QByteArray(json("{'code': 'KMB999', 'order': 0, 'name': 'N', 'title': 'T',"
                           "                          'sql': 'SELECT A FROM T', 'columns': "
                           "[{'field': 'A', 'total': 'sum'}]}"))
        << QStringLiteral("só colunas integer ou number podem ser somadas");
    QTest::newRow("criterion of an undeclared parameter")
        << def(json(", 'criteria': [{'label': 'X', 'kind': 'list', 'all': 'P_TX', 'list': 'P_X'}]"))
        << QStringLiteral("o parâmetro P_TX não aparece no SQL");
    QTest::newRow("positional placeholder")
        << QByteArray(json("{'code': 'KMB999', 'order': 0, 'name': 'N', 'title': 'T',"
                           "                          'sql': 'SELECT A FROM T WHERE B = ?', "
                           "'columns': [{'field': 'A'}]}"))
        << QStringLiteral("use parâmetros com nome");
    QTest::newRow("no columns")
        << QByteArray(json("{'code': 'KMB999', 'order': 0, 'name': 'N', 'title': 'T',"
                           "                          'sql': 'SELECT A FROM T', 'columns': []}"))
        << QStringLiteral("\"columns\" deve ter ao menos uma coluna");
    // The file is found by its KMB999 name, but the content claims KMB998. The mismatch must be
    // refused.
    QTest::newRow("another code") << def("").replace("KMB999", "KMB998")
                                  << QStringLiteral("o código \"KMB998\" não é o do relatório");
}

void tst_Report::malformedDefinition()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, fault);
    QTemporaryDir dir;
    // The file name begins with the code, which is how loadDefinitions is expected to find it. The
    // error message must then name this file.
    const QString file = dir.filePath(QStringLiteral("KMB999_a.json"));
    writeText(file, content);
    TReportDesignerDialog runner;
    try {
        runner.loadDefinitions(QStringLiteral("KMB999"), dir.path());
        QFAIL("a malformed definition was accepted");
    } catch (const EReportNotFound &) {
        QFAIL("reported as not found");
    } catch (const EAppError &e) {
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(file)), qPrintable(e.message()));
        QVERIFY2(e.message().contains(fault), qPrintable(e.message()));
    }
    // A refused load leaves the dialog with no definitions, not a partial list.
    QCOMPARE(runner.count(), 0);
}

void tst_Report::definitionsNotFound_data()
{
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("code");
    QTest::newRow("missing directory")
        << QStringLiteral("/nonexistent/reports") << QStringLiteral("KMB612");
    // An empty directory column means "use the temporary folder filled in the test" rather than a
    // fixed path.
    QTest::newRow("directory without the code") << QString() << QStringLiteral("KMB612");
    // KMB612.json is present but the code asked for is KMB61: a file that only starts with the
    // code is another report.
    QTest::newRow("a longer code is another report") << QString() << QStringLiteral("KMB61");
}

void tst_Report::definitionsNotFound()
{
    QFETCH(QString, directory);
    QFETCH(QString, code);
    QTemporaryDir temp;
    if (directory.isEmpty()) {
        directory = temp.path();
        // An invalid definition of another code. If it were read, the load would fail as malformed
        // instead of not found.
        writeText(temp.filePath(QStringLiteral("KMB700.json")), "{}");
        writeText(
            temp.filePath(QStringLiteral("KMB612.json")),
            json("{'code': 'KMB612', 'order': 0, 'name': 'N', 'title': 'T',"
                 "                      'sql': 'SELECT A FROM T', 'columns': [{'field': 'A'}]}"));
        // For the KMB612 row the valid file is removed again, so the folder holds only another
        // code's file.
        if (code == QLatin1String("KMB612"))
            QFile::remove(temp.filePath(QStringLiteral("KMB612.json")));
    }
    TReportDesignerDialog runner;
    try {
        runner.loadDefinitions(code, directory);
        QFAIL("definitions found where there are none");
    } catch (const EReportNotFound &e) {
        // The exception keeps the code and directory exactly as passed. Only the message shows the
        // directory with native separators.
        QCOMPARE(e.code, code);
        QCOMPARE(e.directory, directory);
        QVERIFY(e.message().contains(QStringLiteral("'%1'").arg(code)));
        QVERIFY(e.message().contains(QDir::toNativeSeparators(directory)));
    }
    QCOMPARE(runner.count(), 0);
}

// ---------------------------------------------------------------------------------------------
// SQL

void tst_Report::sqlExpansion_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("postgres");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("bindOrder");

    // Each use of a parameter becomes its own "?" with its own entry in bindOrder. Names are
    // matched without regard to case, so :p_a binds as P_A.
    QTest::newRow("a parameter used twice binds twice")
        << "WHERE (:P_A = 'T' OR X >= :p_a)" << false << "WHERE (? = 'T' OR X >= ?)"
        << QStringList{"P_A", "P_A"};
    // Text in single quotes, double-quoted identifiers, :: casts, line comments and block comments
    // are not scanned for parameters. Only the final :P_A becomes "?".
    QTest::newRow("quotes, comments and casts are no parameters")
        << "SELECT ':P_X', \"a:b\", Y::int -- :P_Y\n/* :P_Z */ FROM T WHERE A = :P_A" << true
        << "SELECT ':P_X', \"a:b\", Y::int -- :P_Y\n/* :P_Z */ FROM T WHERE A = ?"
        << QStringList{"P_A"};
    // The whole list is bound as one parameter and expanded by json_each. NULLIF turns an empty
    // text into NULL before it reaches json_each.
    QTest::newRow("membership on SQLite")
        << "{IN I.CDFORNECED :P_L}" << false
        << "I.CDFORNECED IN (SELECT value FROM json_each(NULLIF(?, '')))" << QStringList{"P_L"};
    // The macro name is accepted in lower case. PostgreSQL gets an explicit cast to json.
    QTest::newRow("membership on PostgreSQL")
        << "{in I.CDFORNECED :P_L}" << true
        << "I.CDFORNECED IN (SELECT json_array_elements_text(CAST(NULLIF(?, '') AS json)))"
        << QStringList{"P_L"};
    // SQLite leaves the date placeholder bare, while PostgreSQL casts it to DATE.
    QTest::newRow("date on SQLite")
        << "{DATE :P_D} IS NULL" << false << "? IS NULL" << QStringList{"P_D"};
    QTest::newRow("date on PostgreSQL")
        << "{DATE :P_D} IS NULL" << true << "CAST(? AS DATE) IS NULL" << QStringList{"P_D"};
}

void tst_Report::sqlExpansion()
{
    QFETCH(QString, sql);
    QFETCH(bool, postgres);
    QFETCH(QString, text);
    QFETCH(QStringList, bindOrder);
    // bindOrder lists one parameter name for each "?" of text, from left to right.
    const ExpandedSql expanded =
        expandReportSql(sql, postgres ? SqlDialect::PostgreSQL : SqlDialect::SQLite);
    QCOMPARE(expanded.text, text);
    QCOMPARE(expanded.bindOrder, bindOrder);
}

void tst_Report::sqlErrors_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("message");
    // The offset is the 0-based position of the fault in the SQL: the "{" after "WHERE " is at
    // index 6.
    QTest::newRow("unclosed macro") << "WHERE {IN A :P_A" << 6 << "sem \"}\"";
    QTest::newRow("membership without a list") << "WHERE {IN A}" << 6 << "{IN COLUNA :P_LISTA}";
    QTest::newRow("membership over a parameter") << "{IN :P_B :P_A}" << 0 << "não pode ter";
    // The unclosed quote starts after "WHERE A = ", which is ten characters, so its offset is 10.
    QTest::newRow("unclosed quote") << "WHERE A = 'x" << 10 << "aspas";
}

void tst_Report::sqlErrors()
{
    QFETCH(QString, sql);
    QFETCH(int, offset);
    QFETCH(QString, message);
    try {
        expandReportSql(sql, SqlDialect::SQLite);
        QFAIL("accepted");
    } catch (const ReportSqlError &e) {
        QCOMPARE(e.offset, offset);
        QVERIFY2(e.message.contains(message), qPrintable(e.message));
    }
}

void tst_Report::bindValues()
{
    TParam date(QStringLiteral("P_D"));
    date.SetAsDateTime(dateToDateTime(QDate(2024, 2, 15)));
    // PostgreSQL gets a date, never a date-time its driver would send as a UTC instant.
    QCOMPARE(reportBindValue(&date, SqlDialect::PostgreSQL, true, false).typeId(),
             int(QMetaType::QDate));
    // The date keeps its calendar day, 2024-02-15, whatever the zone set in initTestCase.
    QCOMPARE(reportBindValue(&date, SqlDialect::PostgreSQL, true, false).toDate(),
             QDate(2024, 2, 15));
    QCOMPARE(reportBindValue(&date, SqlDialect::SQLite, true, false),
             QVariant(QStringLiteral("2024-02-15")));
    // Date-time 0, the open date of the handler, binds as NULL on both dialects.
    date.SetAsDateTime(0);
    QVERIFY(reportBindValue(&date, SqlDialect::PostgreSQL, true, false).isNull());
    QVERIFY(reportBindValue(&date, SqlDialect::SQLite, true, false).isNull());

    TParam text(QStringLiteral("P_T"));
    text.SetAsString(QString());
    // An empty string binds as a non-null value, so an empty flag stays distinct from NULL in the
    // query.
    const QVariant bound = reportBindValue(&text, SqlDialect::PostgreSQL, false, false);
    QVERIFY(!bound.isNull());
    QCOMPARE(bound.toString(), QString());
}

// ---------------------------------------------------------------------------------------------
// Rows selected by the criteria, in PDF and CSV

void tst_Report::selectedRows_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<Criteria>("criteria");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("header"); // parts of the criteria line

    // The fixture items as "budget/item". Budget 4 belongs to branch 0002; the other five items
    // belong to 0001.
    const QString b1 = QStringLiteral("0000000001/1"), b12 = QStringLiteral("0000000001/2"),
                  b21 = QStringLiteral("0000000002/1"), b22 = QStringLiteral("0000000002/2"),
                  b3 = QStringLiteral("0000000003/1"), b4 = QStringLiteral("0000000004/1");
    Criteria all;
    QTest::newRow("standard, all rows") << 0 << all << QStringList{b1, b12, b21, b22, b3}
                                        << QStringList{"Filial: 0001 - Matriz São Paulo",
                                                       "Orçamento: Todos",
                                                       "Data do evento: Todos",
                                                       "Fornecedores: Todos",
                                                       "Clientes: Todos",
                                                       "Tipos de evento: Todos",
                                                       "Tipos de serviço: Todos"};
    Criteria branch;
    branch.branch = QStringLiteral("0002");
    QTest::newRow("standard, another branch")
        << 0 << branch << QStringList{b4} << QStringList{"Filial: 0002 - Filial Rio"};
    Criteria budgets;
    budgets.budgetFrom = QStringLiteral("0000000002");
    budgets.budgetTo = QStringLiteral("0000000003");
    // Both bounds are inclusive: budgets 2 and 3 give their three items.
    QTest::newRow("standard, budget range") << 0 << budgets << QStringList{b21, b22, b3}
                                            << QStringList{"Orçamento: 0000000002 a 0000000003"};
    Criteria from;
    from.dateFrom = QDate(2024, 2, 15);
    QTest::newRow("standard, dates from a day on (inclusive)")
        << 0 << from << QStringList{b21, b22, b3}
        << QStringList{"Data do evento: a partir de 15/02/2024"};
    Criteria until;
    until.dateTo = QDate(2024, 2, 15);
    QTest::newRow("standard, dates up to a day (inclusive)")
        << 0 << until << QStringList{b1, b12, b21, b22}
        << QStringList{"Data do evento: até 15/02/2024"};
    Criteria suppliers;
    suppliers.suppliers = QStringList{QStringLiteral("F'02"), QStringLiteral("F,03")};
    QTest::newRow("standard, picked suppliers with a quote and a comma")
        << 0 << suppliers << QStringList{b12, b21}
        << QStringList{"Fornecedores: 2 selecionados", "Clientes: Todos"};
    Criteria clients;
    clients.clients = QStringList{QStringLiteral("CL'2"), QStringLiteral("CL,3")};
    QTest::newRow("standard, picked clients")
        << 0 << clients << QStringList{b21, b22, b3} << QStringList{"Clientes: 2 selecionados"};
    Criteria types;
    types.eventTypes = QStringList{QStringLiteral("CAS")};
    types.serviceTypes = QStringList{QStringLiteral("BUF"), QStringLiteral("S'M")};
    QTest::newRow("standard, picked event and service types")
        << 0 << types << QStringList{b1, b12, b3}
        << QStringList{"Tipos de evento: 1 selecionado", "Tipos de serviço: 2 selecionados"};
    Criteria service;
    service.serviceTypes = QStringList{QStringLiteral("S'M")};
    QTest::newRow("standard, a service type with a quote")
        << 0 << service << QStringList{b12, b22} << QStringList{"Tipos de serviço: 1 selecionado"};

    // Products in tree order, then suppliers by code ('F"04' sorts before 'F001').
    QTest::newRow("product, all rows")
        << 1 << all << QStringList{b3, b1, b22, b21, b12}
        << QStringList{"Filial: 0001 - Matriz São Paulo", "Fornecedores: Todos", "Produtos: Todos"};
    Criteria products;
    products.products = QStringList{QStringLiteral("P,2")};
    QTest::newRow("product, a picked product with a comma")
        << 1 << products << QStringList{b21} << QStringList{"Produtos: 1 selecionado"};
    Criteria mixed;
    mixed.suppliers = QStringList{QStringLiteral("F\"04"), QStringLiteral("F001")};
    mixed.dateFrom = QDate(2024, 1, 1);
    mixed.dateTo = QDate(2024, 2, 29);
    QTest::newRow("product, suppliers with a double quote and a closed date range")
        << 1 << mixed << QStringList{b1, b22}
        << QStringList{"Data do evento: 01/01/2024 a 29/02/2024"};
    // The product layout does not declare the client criterion: a pick there filters nothing.
    Criteria hidden;
    hidden.clients = QStringList{QStringLiteral("CL1")};
    // A client pick that the product layout does not declare is never written by the handler, so
    // all five rows remain.
    QTest::newRow("product, hidden client pick is not a filter")
        << 1 << hidden << QStringList{b3, b1, b22, b21, b12} << QStringList{"Produtos: Todos"};
}

void tst_Report::runSelectedRows(const QString &driverLabel)
{
    QFETCH(int, layout);
    QFETCH(Criteria, criteria);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, header);

    TReportDesignerDialog runner;
    runner.loadDefinitions(QStringLiteral("KMB612"), reportsDir());
    // Set before SaveAs, which calls it to fill the parameters of the run.
    runner.BeforeGetQueryParams = handlerFor(criteria);
    // Each row writes its own files into m_out. Runs of non-word characters in the tag become "_":
    // "standard, all rows" turns into "standard_all_rows".
    const QString base = m_out.filePath(QStringLiteral("%1-%2-%3")
                                            .arg(driverLabel)
                                            .arg(layout)
                                            .arg(QString::fromLatin1(QTest::currentDataTag())
                                                     .replace(QRegularExpression("\\W+"), "_")));

    // CSV (the raw one, comma-separated): exactly the selected rows, in the report's order.
    const QString csv = runner.SaveAs(layout, nullptr, base + QStringLiteral(".raw.csv"));
    QCOMPARE(csv, base + QStringLiteral(".raw.csv"));
    QCOMPARE(csvRowKeys(parseCsv(readFile(csv))), rows);
    // lastLineCount counts data rows only; the header is not counted.
    QCOMPARE(runner.lastLineCount(), qint64(rows.size()));

    // PDF: the budgets and suppliers of those rows and no other, and the criteria line.
    const QString pdf = runner.SaveAs(layout, nullptr, base + QStringLiteral(".pdf"));
    const QString text = pdfText(pdf);
    QVERIFY2(!text.isEmpty(), "pdftotext read nothing");
    QVERIFY(text.contains(QStringLiteral("KMB612")));
    QVERIFY(text.contains(runner.definition(layout).title));
    // The fixture fits on one page.
    QVERIFY(text.contains(QStringLiteral("Página 1 de 1")));
    for (const QString &part : header)
        QVERIFY2(text.contains(part), qPrintable(part + QStringLiteral(" missing in:\n") + text));
    QSet<QString> budgets;
    QSet<QString> suppliers;
    for (const QString &row : rows) {
        budgets << row.section(QLatin1Char('/'), 0, 0);
        suppliers << kSupplierOf.value(row);
    }
    // Matches the ten-digit budget numbers 0000000001 to 0000000009 anywhere in the text, the
    // criteria line included. In the range case the criteria line names budgets 2 and 3, the same
    // ones as the rows.
    const QRegularExpression budgetRe(QStringLiteral("\\b000000000\\d\\b"));
    QSet<QString> budgetsInPdf;
    for (auto it = budgetRe.globalMatch(text); it.hasNext();)
        budgetsInPdf << it.next().captured(0);
    QCOMPARE(budgetsInPdf, budgets);
    // A supplier name appears in the PDF exactly when a selected row has that supplier. Names
    // shared by several items count once.
    for (auto it = kSupplierOf.cbegin(); it != kSupplierOf.cend(); ++it)
        QVERIFY2(text.contains(it.value()) == suppliers.contains(it.value()),
                 qPrintable(it.value()));
}

void tst_Report::selectedRows()
{
    TempSqliteDb db;
    loadFixture(db.dtm()->database());
    runSelectedRows(QStringLiteral("sqlite"));
}

void tst_Report::selectedRowsPostgres_data()
{
    selectedRows_data();
}

void tst_Report::selectedRowsPostgres()
{
    // Skips the test when no PostgreSQL server is set up; the data rows are the same as SQLite's.
    REQUIRE_PG_OR_SKIP();
    PgDb db(QStringLiteral("tst_report"));
    loadFixture(db.dtm()->database());
    runSelectedRows(QStringLiteral("pg"));
}

void tst_Report::selectedRowsFirebird_data()
{
    selectedRows_data();
}

void tst_Report::selectedRowsFirebird()
{
    REQUIRE_FB_OR_SKIP();
    FbDb db(QStringLiteral("tst_report"));
    loadFixture(db.dtm()->database());
    runSelectedRows(QStringLiteral("fb"));
}

void tst_Report::csvValues()
{
    TempSqliteDb db;
    loadFixture(db.dtm()->database());
    TReportDesignerDialog runner;
    runner.loadDefinitions(QStringLiteral("KMB612"), reportsDir());
    runner.BeforeGetQueryParams = handlerFor(Criteria());
    const QString path =
        runner.SaveAs(0, nullptr, m_out.filePath(QStringLiteral("values.raw.csv")));
    const QByteArray bytes = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // The bytes start directly with the header, so no byte-order mark comes before it.
    QVERIFY(bytes.startsWith("Orçamento,Data do evento,Cliente,")); // UTF-8, no BOM
    const QList<QStringList> rows = parseCsv(QString::fromUtf8(bytes));
    // One header row plus the five rows of branch 0001.
    QCOMPARE(rows.size(), 6);
    QCOMPARE(rows.first(), QStringList({"Orçamento", "Data do evento", "Cliente", "Nome do cliente",
                                        "Tipo de evento", "Descrição do tipo de evento", "Item",
                                        "Tipo de serviço", "Fornecedor", "Razão social", "CNPJ/CPF",
                                        "Qtde.", "Valor unitário", "Valor total"}));
    // Raw values: ISO dates, unformatted numbers, keys and names with quotes and commas intact.
    QCOMPARE(rows.at(3), QStringList({"0000000002", "2024-02-15", "CL'2", "Bruno D'Ávila", "A,N",
                                      "Aniversário", "1", "Bufê", "F,03", "Vírgula, Eventos",
                                      "11444777000161", "4", "80.00", "320.00"}));
    // The last row: column 8 is the supplier code with its double quote, and column 11 is the
    // quantity 2.5 written with a dot.
    QCOMPARE(rows.at(5).at(8), QStringLiteral("F\"04"));
    QCOMPARE(rows.at(5).at(11), QStringLiteral("2.5"));
    // In the raw bytes, fields holding a comma are quoted, and quotes inside a field are doubled.
    QVERIFY(bytes.contains("\"F,03\",\"Vírgula, Eventos\""));
    QVERIFY(bytes.contains("\"F\"\"04\",\"Aspas \"\"Duplas\"\" ME\""));

    // The PDF shows the same values formatted, and the totals.
    const QString text = pdfText(runner.SaveAs(0, nullptr, m_out.filePath("values.pdf")));
    QVERIFY(text.contains(QStringLiteral("15/02/2024")));
    QVERIFY(text.contains(QStringLiteral("11.444.777/0001-61"))); // CNPJ mask
    QVERIFY(text.contains(QStringLiteral("390.533.447-05")));     // CPF mask
    QVERIFY(text.contains(QStringLiteral("1.200,00")));
    QVERIFY(text.contains(QStringLiteral("2,5")));
    // Budget 1 has two items, 55 and 1,200, so its total is 1,255.00 in pt-BR format.
    QRegularExpression total(QStringLiteral("Total do orçamento 0000000001\\s+1.255,00"));
    QVERIFY2(total.match(text).hasMatch(), qPrintable(text));
    // 55 + 1200 + 320 + 100 + 18.125 rounded per row (18.13)
    QVERIFY(QRegularExpression(QStringLiteral("Total geral\\s+1.693,13")).match(text).hasMatch());
}

void tst_Report::formulaNeutralised_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    // A text whose first character is =, +, -, @, tab or CR gets an apostrophe in front.
    QTest::newRow("formula") << "=HIPERLINK(\"x\")"
                             << "'=HIPERLINK(\"x\")";
    QTest::newRow("plus") << "+55 11 9999"
                          << "'+55 11 9999";
    QTest::newRow("minus text") << "-x"
                                << "'-x";
    QTest::newRow("lone minus") << "-"
                                << "'-";
    QTest::newRow("at") << "@soma(1)"
                        << "'@soma(1)";
    QTest::newRow("tab") << "\tcmd"
                         << "'\tcmd";
    QTest::newRow("carriage return") << "\rcmd"
                                     << "'\rcmd";
    // A whole text that is a number, with an optional sign and one separator (dot or comma), is
    // left as is.
    QTest::newRow("negative number") << "-5"
                                     << "-5";
    QTest::newRow("negative decimal") << "-2.5"
                                      << "-2.5";
    QTest::newRow("signed decimal comma") << "+3,75"
                                          << "+3,75";
    // Two separators make it no number, so the leading minus gets the apostrophe.
    QTest::newRow("two separators is no number") << "-1.2.3"
                                                 << "'-1.2.3";
    // Only the first character counts; "=" later in the text is kept as is.
    QTest::newRow("formula later in the text") << "a=b"
                                               << "a=b";
}

// No text reaches a spreadsheet as a formula, except plain numbers.
void tst_Report::formulaNeutralised()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    QCOMPARE(ReportCsvWriter::neutralized(text), written);
}

// Texts a spreadsheet would take for formulas, a CPF with a leading zero: the fixture as a
// hostile supplier list would make it.
void makeFixtureHostile(QSqlDatabase db)
{
    // QVERIFY returns from this helper only; a failed update shows up later in the golden or cell
    // comparisons.
    QSqlQuery q(db);
    QVERIFY(
        q.exec(QStringLiteral("UPDATE FORNECEDOR SET NMRAZSOCFORN = "
                              "'=HIPERLINK(\"http://x\";\"Aspas\")' WHERE CDFORNECED = 'F\"04'")));
    // The doubled quote in the SQL literal is the key F'02. This also gives that supplier a
    // document number with a leading zero and a name starting with "+".
    QVERIFY(q.exec(QStringLiteral("UPDATE FORNECEDOR SET NRINSJURFORN = '07347322529', "
                                  "NMRAZSOCFORN = '+55 Serviços' WHERE CDFORNECED = 'F''02'")));
    // By the neutralized rules, "-5" is a plain number and stays as is, while "@soma(1)" gets the
    // apostrophe.
    QVERIFY(
        q.exec(QStringLiteral("UPDATE CLIENTE SET NMRAZSOCCLIE = '-5' WHERE CDCLIENTE = 'CL1'")));
    QVERIFY(q.exec(QStringLiteral("UPDATE CLIENTE SET NMRAZSOCCLIE = '@soma(1)' WHERE CDCLIENTE = "
                                  "'CL,3'")));
}

void tst_Report::exportGolden_data()
{
    QTest::addColumn<QString>("golden");
    QTest::newRow("pt-BR CSV") << "KMB612_fixture.csv";
    QTest::newRow("raw CSV") << "KMB612_fixture.raw.csv";
}

// The two CSVs of the small fixture, byte for byte (tests/golden). KMB_UPDATE_GOLDEN=1 writes
// them anew, to be read before committing.
void tst_Report::exportGolden()
{
    QFETCH(QString, golden);
    TempSqliteDb db;
    loadFixture(db.dtm()->database());
    makeFixtureHostile(db.dtm()->database());
    TReportDesignerDialog runner;
    runner.loadDefinitions(QStringLiteral("KMB612"), reportsDir());
    runner.BeforeGetQueryParams = handlerFor(Criteria());
    const QString path = runner.SaveAs(0, nullptr, m_out.filePath(golden));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    const QString goldenPath = sourcePath(QStringLiteral("tests/golden/") + golden);
    // With the variable set, the golden file is overwritten first, so the comparison below passes
    // by construction. The new file must be read before it is kept.
    if (qEnvironmentVariableIntValue("KMB_UPDATE_GOLDEN")) {
        QFile out(goldenPath);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }
    QFile expected(goldenPath);
    QVERIFY2(expected.open(QIODevice::ReadOnly), qPrintable(goldenPath));
    // Byte for byte, so line endings, quoting and any byte-order mark all count.
    QCOMPARE(bytes, expected.readAll());
}

// The sheet of the XLSX: numbers typed with the pt-BR formats, dates as dates, codes as text
// with their leading zeros, the header frozen; the criteria on their own sheet.
void tst_Report::xlsxCells()
{
    TempSqliteDb db;
    loadFixture(db.dtm()->database());
    makeFixtureHostile(db.dtm()->database());
    TReportDesignerDialog runner;
    runner.loadDefinitions(QStringLiteral("KMB612"), reportsDir());
    runner.BeforeGetQueryParams = handlerFor(Criteria());
    const QString path = runner.SaveAs(0, nullptr, m_out.filePath(QStringLiteral("cells.xlsx")));
    // Five rows, as in the CSV, with the altered fixture.
    QCOMPARE(runner.lastLineCount(), qint64(5));
    // unzip -p prints one member of the archive to stdout. A timeout or non-zero exit gives an
    // empty string.
    const auto unzip = [&](const char *member) {
        QProcess p;
        p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QLatin1String(member)});
        if (!p.waitForFinished(20000) || p.exitCode() != 0)
            return QString();
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString sheet = unzip("xl/worksheets/sheet1.xml");
    const QString styles = unzip("xl/styles.xml");
    const QString book = unzip("xl/workbook.xml");
    QVERIFY2(!sheet.isEmpty(), "no sheet in the workbook");
    // Header frozen under row 1.
    QVERIFY2(sheet.contains(QStringLiteral("ySplit=\"1\"")), qPrintable(sheet.left(800)));
    QVERIFY(book.contains(QStringLiteral("name=\"Critérios\"")));
    // Constant-memory mode writes strings inline: codes as text, leading zeros kept.
    QVERIFY(sheet.contains(QStringLiteral("<is><t>0000000001</t></is>")));
    QVERIFY(sheet.contains(QStringLiteral("<is><t>07347322529</t></is>")));
    // Either form of escaping is accepted. What matters is that the formula text is stored as a
    // string, and the next check finds no <f> formula element anywhere.
    QVERIFY(sheet.contains(
                QStringLiteral("<t>=HIPERLINK(&quot;http://x&quot;;&quot;Aspas&quot;)</t>")) ||
            sheet.contains(QStringLiteral("<t>=HIPERLINK(\"http://x\";\"Aspas\")</t>")));
    QVERIFY(!sheet.contains(QStringLiteral("<f>")));
    // Amounts as numbers (the cell value, no t="..." type), dates as day serials.
    const QRegularExpression number(QStringLiteral("<c r=\"N2\" s=\"(\\d+)\"><v>55</v></c>"));
    QVERIFY2(number.match(sheet).hasMatch(), qPrintable(sheet.left(2000)));
    QVERIFY2(sheet.contains(QStringLiteral("<c r=\"B2\" s=\"")) &&
                 QRegularExpression(QStringLiteral("<c r=\"B2\" s=\"\\d+\"><v>45301</v></c>"))
                     .match(sheet)
                     .hasMatch(),
             "10/01/2024 as the date serial 45301");
    QVERIFY(styles.contains(QStringLiteral("formatCode=\"#,##0.00\"")));
    QVERIFY(styles.contains(QStringLiteral("formatCode=\"dd/mm/yyyy\"")));
    const QString criteria = unzip("xl/worksheets/sheet2.xml");
    QVERIFY(criteria.contains(QStringLiteral("Relação de Fornecedores do Orçamento")));
    QVERIFY(criteria.contains(QStringLiteral("Filial: 0001")));
}

// The formats table of the README lists exactly the registered exporters.
void tst_Report::formatsTableMatchesRegistry()
{
    QFile readme(sourcePath(QStringLiteral("README.md")));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    // The table starts at its header line.
    const qsizetype start = text.indexOf(QStringLiteral("| suffix | format |"));
    QVERIFY2(start >= 0, "README has no formats table");
    QStringList rows;
    // mid(2) skips the header line and its separator line. Reading stops at the first line that
    // does not start with "|".
    for (const QString &line : text.mid(start).split(QLatin1Char('\n')).mid(2)) {
        if (!line.startsWith(QLatin1Char('|')))
            break;
        // Fields 1 to 2 keep the "|" between them. Example: "| `.csv` | CSV |" gives "`.csv` |
        // CSV".
        rows << line.section(QLatin1Char('|'), 1, 2).trimmed();
    }
    QStringList expected;
    for (const ReportExporter *exporter : ReportExporters::all())
        expected << QStringLiteral("`.%1` | %2")
                        .arg(exporter->suffixes().join(QStringLiteral("`, `.")), exporter->name());
    QCOMPARE(rows, expected);
}

// ---------------------------------------------------------------------------------------------
// Runs that stop

void tst_Report::handlerFailureStopsRun_data()
{
    QTest::addColumn<bool>("silentAbort");
    QTest::newRow("an error") << false;
    QTest::newRow("the silent abort") << true;
}

void tst_Report::handlerFailureStopsRun()
{
    QFETCH(bool, silentAbort);
    TempSqliteDb db;
    loadFixture(db.dtm()->database());
    TReportDesignerDialog runner;
    runner.loadDefinitions(QStringLiteral("KMB612"), reportsDir());
    bool called = false;
    // Both cases check what arrives, then throw. A QVERIFY failing in here returns from the lambda
    // without throwing, so propagated stays false.
    runner.BeforeGetQueryParams = [&](TParams *params, bool &flag) {
        called = true;
        QVERIFY(flag); // the flag arrives true
        QVERIFY(ExistParam(params, QStringLiteral("P_CDFILIAL")));
        if (silentAbort)
            throw EAbort{};
        throw EAppError(QStringLiteral("falha do manipulador"));
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.pdf"));
    bool propagated = false;
    // EAbort is caught first. Each catch counts only when its exception is the one this data row
    // expects.
    try {
        runner.SaveAs(0, nullptr, path);
    } catch (const EAbort &) {
        propagated = silentAbort;
    } catch (const EAppError &e) {
        propagated = !silentAbort && e.message() == QLatin1String("falha do manipulador");
    }
    QVERIFY(called);
    QVERIFY(propagated);
    // The failing handler runs before anything is written, so the folder stays empty.
    QCOMPARE(filesIn(dir.path()), QStringList());
    QVERIFY(!runner.isRunning());
}

void tst_Report::unsetParameterStopsRun()
{
    // The table does not exist: reaching the query would give a database error instead.
    TempSqliteDb db(false);
    QTemporaryDir defs;
    writeText(defs.filePath(QStringLiteral("KMB999.json")),
              json("{'code': 'KMB999', 'order': 0, 'name': 'Teste', 'title': 'T',"
                   "                  'sql': 'SELECT A FROM NAOEXISTE WHERE B = :P_B AND C = :P_C',"
                   "                  'columns': [{'field': 'A'}]}"));
    TReportDesignerDialog runner;
    runner.loadDefinitions(QStringLiteral("KMB999"), defs.path());
    // Sets P_B only, leaving P_C unset.
    runner.BeforeGetQueryParams = [](TParams *params, bool &) {
        params->ParamByName(QStringLiteral("P_B"))->SetAsString(QStringLiteral("x"));
    };
    QTemporaryDir dir;
    // Both the PDF and the CSV must stop at the same check.
    for (const QString &name : {QStringLiteral("r.pdf"), QStringLiteral("r.csv")}) {
        try {
            runner.SaveAs(0, nullptr, dir.filePath(name));
            QFAIL("ran with an unset parameter");
        } catch (const EDatabaseError &e) {
            QFAIL(qPrintable(QStringLiteral("the query ran: ") + e.message()));
        } catch (const EAppError &e) {
            // The message names the unset parameter P_C and not P_B, which was set.
            QVERIFY2(e.message().contains(QStringLiteral("P_C")), qPrintable(e.message()));
            QVERIFY(!e.message().contains(QStringLiteral("P_B")));
        }
    }
    QCOMPARE(filesIn(dir.path()), QStringList());
}

void tst_Report::flagFalseCancelsSilently()
{
    TempSqliteDb db;
    loadFixture(db.dtm()->database());
    // Records the texts the run would show to the user; the test expects none.
    RecordingPresenter presenter;
    TReportDesignerDialog runner;
    runner.loadDefinitions(QStringLiteral("KMB612"), reportsDir());
    const TBeforeGetQueryParamsEvent fill = handlerFor(Criteria());
    runner.BeforeGetQueryParams = [&](TParams *params, bool &flag) {
        fill(params, flag);
        // The parameters are filled first, so the run stops only because of the flag.
        flag = false;
    };
    QTemporaryDir dir;
    // A cancelled SaveAs returns an empty path rather than throwing.
    QCOMPARE(runner.SaveAs(0, nullptr, dir.filePath(QStringLiteral("r.csv"))), QString());
    runner.Preview(0, nullptr);
    // Preview opens no window when the flag is false.
    QVERIFY(!runner.lastPreview());
    QCOMPARE(filesIn(dir.path()), QStringList());
    QCOMPARE(presenter.texts(), QStringList());
}

void tst_Report::unwritablePath_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing folder") << "nao/existe/r.pdf"
                                    << "a pasta não existe";
    QTest::newRow("a folder") << "pasta.pdf"
                              << "é uma pasta";
    QTest::newRow("read-only folder") << "somenteleitura/r.csv"
                                      << "Não foi possível gravar";
    QTest::newRow("unknown extension") << "r.txt"
                                       << "deve terminar em .pdf, .xlsx, .raw.csv ou .csv";
}

void tst_Report::unwritablePath()
{
    QFETCH(QString, relative);
    QFETCH(QString, message);
    // Permission bits do not stop root, so that one row is skipped.
    if (relative.startsWith(QLatin1String("somenteleitura")) && geteuid() == 0)
        QSKIP("root writes in read-only folders");
    TempSqliteDb db;
    loadFixture(db.dtm()->database());
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("pasta.pdf"));
    QDir(dir.path()).mkdir(QStringLiteral("somenteleitura"));
    // Owner may read and enter the folder but not write in it.
    QFile::setPermissions(dir.filePath(QStringLiteral("somenteleitura")),
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    TReportDesignerDialog runner;
    runner.loadDefinitions(QStringLiteral("KMB612"), reportsDir());
    runner.BeforeGetQueryParams = handlerFor(Criteria());
    const QString path = dir.filePath(relative);
    try {
        runner.SaveAs(0, nullptr, path);
        QFAIL("wrote to an unwritable path");
    } catch (const EAppError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        // Every refusal names the path with native separators and its reason.
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
    }
    // Write permission comes back so that QTemporaryDir can remove the folder.
    QFile::setPermissions(dir.filePath(QStringLiteral("somenteleitura")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The folders made above are not files, so only a leftover written file would show here.
    QCOMPARE(filesIn(dir.path()), QStringList());
}

void tst_Report::refusedOutputPath_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("the database file") << "database"
                                       << "o arquivo do banco de dados";
    QTest::newRow("a link to the database file") << "database link"
                                                 << "o arquivo do banco de dados";
    QTest::newRow("a report definition") << "definition"
                                         << "definição de relatório";
    QTest::newRow("a FIFO") << "fifo"
                            << "é um FIFO";
    QTest::newRow("a link to a device") << "device link"
                                        << "é um dispositivo";
    QTest::newRow("a folder") << "folder"
                              << "é uma pasta";
    QTest::newRow("missing folder") << "missing"
                                    << "a pasta não existe";
}

// Outputs refused before anything is written: the message names the file and the reason, and
// the target is unchanged.
void tst_Report::refusedOutputPath()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    TempSqliteDb db;
    loadFixture(db.dtm()->database());
    QTemporaryDir dir;
    // A copy of the definitions, so one of them can be the target.
    QDir().mkpath(dir.filePath(QStringLiteral("defs/KMB612")));
    for (const QFileInfo &f :
         QDir(reportsDir() + QStringLiteral("/KMB612")).entryInfoList({QStringLiteral("*.json")}))
        QVERIFY(
            QFile::copy(f.filePath(), dir.filePath(QStringLiteral("defs/KMB612/") + f.fileName())));
    TReportDesignerDialog runner;
    runner.loadDefinitions(QStringLiteral("KMB612"), dir.filePath(QStringLiteral("defs")));
    runner.BeforeGetQueryParams = handlerFor(Criteria());
    // The file of the temporary SQLite database that the run reads.
    const QString databaseFile = db.dtm()->database().databaseName();
    QString path;
    if (kind == QLatin1String("database")) {
        path = databaseFile;
    } else if (kind == QLatin1String("database link")) {
        path = dir.filePath(QStringLiteral("banco.csv"));
        // A symbolic link with a .csv name: the refusal must look at what the link points to.
        QVERIFY(QFile::link(databaseFile, path));
    } else if (kind == QLatin1String("definition")) {
        path = runner.definition(0).file;
    } else if (kind == QLatin1String("fifo")) {
        path = dir.filePath(QStringLiteral("fila.csv"));
        // A named pipe created with owner read and write, 0600.
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("device link")) {
        path = dir.filePath(QStringLiteral("nulo.pdf"));
        // A .pdf link to the null device.
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
    } else if (kind == QLatin1String("folder")) {
        path = dir.filePath(QStringLiteral("pasta.xlsx"));
        QVERIFY(QDir().mkpath(path));
    } else {
        path = dir.filePath(QStringLiteral("nao/existe/r.raw.csv"));
    }
    // What the target is before: its kind, size and bytes (a regular file).
    struct stat before = {};
    // stat follows links, so for the link rows this describes the target: the database file or the
    // device.
    const bool existed = ::stat(QFile::encodeName(path).constData(), &before) == 0;
    QByteArray bytesBefore;
    // Only regular files are read. Reading a FIFO here would block until a writer opened it.
    if (existed && S_ISREG(before.st_mode)) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        bytesBefore = f.readAll();
    }
    // The listing of the target's folder. For the missing folder it is empty, both before and
    // after.
    const QStringList filesBefore = filesIn(QFileInfo(path).absolutePath());
    try {
        runner.SaveAs(0, nullptr, path);
        QFAIL("wrote to a refused path");
    } catch (const EAppError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("Não foi possível gravar o arquivo")),
                 qPrintable(e.message()));
    }
    struct stat after = {};
    // The target exists after the run exactly when it existed before.
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &after) == 0, existed);
    if (existed) {
        QCOMPARE(after.st_mode, before.st_mode);
        // Same file type and same inode, so the target was not replaced, for example by renaming a
        // new file over it.
        QCOMPARE(after.st_ino, before.st_ino);
        if (S_ISREG(before.st_mode)) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), bytesBefore);
        }
    }
    // No temporary or partial file is left beside the target.
    QCOMPARE(filesIn(QFileInfo(path).absolutePath()), filesBefore);
}

void tst_Report::malformedPickListIsRefused()
{
    TempSqliteDb db;
    loadFixture(db.dtm()->database());
    TReportDesignerDialog runner;
    runner.loadDefinitions(QStringLiteral("KMB612"), reportsDir());
    const TBeforeGetQueryParamsEvent fill = handlerFor(Criteria());
    runner.BeforeGetQueryParams = [&](TParams *params, bool &flag) {
        fill(params, flag);
        // An empty flag means the supplier list is used as a filter.
        params->ParamByName(QStringLiteral("P_TCDFORNECED"))->SetAsString(QString(""));
        // A value that is not a well-formed pick list. The run must refuse it before any query,
        // naming P_CDFORNECED, and write no file.
        params->ParamByName(QStringLiteral("P_CDFORNECED"))->SetAsString("F001') OR ('1'='1");
    };
    QTemporaryDir dir;
    try {
        runner.SaveAs(0, nullptr, dir.filePath(QStringLiteral("r.csv")));
        QFAIL("a malformed pick list reached the query");
    } catch (const EAppError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("P_CDFORNECED")), qPrintable(e.message()));
    }
    QCOMPARE(filesIn(dir.path()), QStringList());
}

// ---------------------------------------------------------------------------------------------
// Pages, cancel, print, preview

namespace {
// Budgets enough for several pages: n budgets of 7 items each.
void insertManyBudgets(QSqlDatabase db, int budgets)
{
    // The fixture comes first; its budgets keep their numbers and are counted in the line totals.
    loadFixture(db);
    // All inserts run in one transaction.
    QVERIFY(db.transaction());
    QSqlQuery budget(db);
    // The only placeholder is the budget number. Each budget has the same date, client and event
    // type.
    budget.prepare(QStringLiteral("INSERT INTO ORCAEVENTO VALUES ('0001', ?, '2025-05-05', "
                                  "'CL1', 'CAS')"));
    QSqlQuery item(db);
    // The placeholders are the budget number and the item number, 1 to 7.
    item.prepare(QStringLiteral("INSERT INTO ITORCAEVENTO VALUES ('0001', ?, ?, 'BUF', 'F001', "
                                "'P1', 1, 2)"));
    for (int b = 0; b < budgets; ++b) {
        // The numbers start at 100 and are padded to ten digits: b = 0 gives "0000000100", so they
        // never clash with the fixture budgets 1 to 4.
        const QString number = QString::number(100 + b).rightJustified(10, QLatin1Char('0'));
        budget.addBindValue(number);
        QVERIFY(budget.exec());
        for (int i = 1; i <= 7; ++i) {
            item.addBindValue(number);
            item.addBindValue(i);
            QVERIFY(item.exec());
        }
    }
    QVERIFY(db.commit());
}
} // namespace

void tst_Report::pagesRepeatHeadingsAndNumbers()
{
    TempSqliteDb db;
    // 420 added items plus the five fixture rows.
    insertManyBudgets(db.dtm()->database(), 60); // 420 more lines
    TReportDesignerDialog runner;
    runner.loadDefinitions(QStringLiteral("KMB612"), reportsDir());
    runner.BeforeGetQueryParams = handlerFor(Criteria());
    const QString pdf = runner.SaveAs(0, nullptr, m_out.filePath(QStringLiteral("pages.pdf")));
    const int pages = pdfPages(pdf);
    QVERIFY2(pages >= 6, qPrintable(QString::number(pages)));
    // The page count the runner reports equals the one pdfinfo reads from the file.
    QCOMPARE(pages, runner.lastPageCount());
    int continued = 0;
    for (int page = 1; page <= pages; ++page) {
        const QString text = pdfText(pdf, page);
        QVERIFY(text.contains(QStringLiteral("Relação de Fornecedores do Orçamento")));
        QVERIFY(text.contains(QStringLiteral("Razão social")));
        QVERIFY(text.contains(QStringLiteral("Valor total")));
        // Every page carries its own number and the total count, "Página n de N".
        QVERIFY(text.contains(QStringLiteral("Página %1 de %2").arg(page).arg(pages)));
        if (text.contains(QStringLiteral("(continuação)")))
            ++continued;
        // The grand total is checked on the last page only.
        if (page == pages)
            QVERIFY(text.contains(QStringLiteral("Total geral")));
    }
    QVERIFY(continued > 0); // a budget running onto the next page is named again there
}

// The PDF written page by page (the texts of written pages dropped every few pages) has the
// same text as the whole document written at the end, page totals included, and embeds its
// two fonts as subsets.
void tst_Report::streamedPdfMatchesWholeDocument()
{
    TempSqliteDb db;
    insertManyBudgets(db.dtm()->database(), 400); // 2,805 lines, some 60 pages
    TReportDesignerDialog runner;
    runner.loadDefinitions(QStringLiteral("KMB612"), reportsDir());
    const ReportDefinition &def = runner.definition(0);
    // The parameters are built from the definition's list and filled by handlerFor directly,
    // without the dialog.
    TParams params;
    for (const QString &name : def.parameters)
        params.Add(name);
    bool go = true;
    handlerFor(Criteria())(&params, go);
    ReportHeaderInfo header;
    header.code = def.code;
    header.criteria = {QStringLiteral("Filial: 0001")};
    // A fixed emission time, so both documents print the same header text.
    header.emitted = QDateTime(QDate(2025, 5, 5), QTime(10, 0));

    const QString wholePath = m_out.filePath(QStringLiteral("whole.pdf"));
    {
        ReportRun run(def, db.dtm()->database(), &params, header);
        std::unique_ptr<ReportDocument> whole = run.document(nullptr);
        QVERIFY(whole);
        QFile file(wholePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(writeReportPdf(*whole, &file, nullptr));
    }
    const QString streamedPath = m_out.filePath(QStringLiteral("streamed.pdf"));
    {
        QFile file(streamedPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        ReportDocument document(def, header);
        // A low limit makes the text cache drop the texts of written pages every few pages.
        document.setStreamTextLimit(200); // drops texts every few pages
        // The writer uses the document's own text cache and page size.
        ReportPdfWriter writer(&file, document.textCache(), document.pageSize());
        QVERIFY(writer.begin());
        ReportPageItems items;
        int written = 0;
        // Called for each finished page. The QCOMPARE checks that pages arrive once each, in order
        // 0, 1, 2 and so on. items is reused for every page.
        document.setPageSink([&](int page) {
            QCOMPARE(page, written);
            ++written;
            document.collectPage(page, items);
            writer.addPage(items);
        });
        ReportRun run(def, db.dtm()->database(), &params, header);
        // The first callback gets the record of the columns, the second each row, and both feed
        // the same document.
        QVERIFY(run.rows(
            nullptr, [&](const QSqlRecord &r) { document.setRecord(r); },
            [&](const SqlRow &row) { document.addRow(row); }));
        // finish lays out what remains, so the last pages go to the sink too.
        document.finish();
        QCOMPARE(written, document.pageCount());
        // "Página 1 de N" is on page 1, which was written before the last row was read, so the
        // total must be supplied here at the end.
        QVERIFY(writer.finish(document.pageTotalRun()));
        // Flat: only the lines of the page being laid out were held.
        QVERIFY2(document.memoryBytes() < 2 * 1024 * 1024,
                 qPrintable(QString::number(document.memoryBytes())));
    }
    const int pages = pdfPages(wholePath);
    QVERIFY(pages > 50);
    QCOMPARE(pdfPages(streamedPath), pages);
    const QString text = pdfText(streamedPath);
    QCOMPARE(text, pdfText(wholePath));
    QVERIFY(text.contains(QStringLiteral("Página %1 de %1").arg(pages)));
    QVERIFY(text.contains(QStringLiteral("Página 1 de %1").arg(pages)));
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {streamedPath});
    QVERIFY(fonts.waitForFinished(20000));
    const QString list = QString::fromUtf8(fonts.readAllStandardOutput());
    // Two embedded fonts whose names carry the subset "+" prefix. The three "yes" columns of
    // pdffonts are embedded, subset and Unicode map.
    QCOMPARE(
        list.count(QRegularExpression(QStringLiteral("\\+LiberationSans\\S*\\s+CID TrueType\\s+"
                                                     "Identity-H\\s+yes yes yes"))),
        2);
}

// Every text a page draws stays between the margins: a client name far too long for the
// group heading, its "(continuação)" on the next pages, the footers and the criteria line.
void tst_Report::textsStayInsideMargins()
{
    TempSqliteDb db;
    insertManyBudgets(db.dtm()->database(), 60);
    // The phrase repeated six times, far wider than a page.
    const QString longName =
        QStringLiteral("Associação Beneficente dos Amigos do Bairro ").repeated(6);
    QSqlQuery q(db.dtm()->database());
    // The name holds no single quote, so it can be put into the SQL literal as is.
    QVERIFY(q.exec(QStringLiteral("UPDATE CLIENTE SET NMRAZSOCCLIE = '%1' WHERE CDCLIENTE = 'CL1'")
                       .arg(longName)));
    TReportDesignerDialog runner;
    runner.loadDefinitions(QStringLiteral("KMB612"), reportsDir());
    const ReportDefinition &def = runner.definition(0);
    TParams params;
    for (const QString &name : def.parameters)
        params.Add(name);
    bool go = true;
    handlerFor(Criteria())(&params, go);
    ReportHeaderInfo header;
    header.code = def.code;
    // Twelve long criteria lines, so the criteria block must wrap or elide within the margins.
    for (int i = 0; i < 12; ++i)
        header.criteria << QStringLiteral("Critério %1: %2").arg(i).arg(longName);
    header.emitted = QDateTime(QDate(2025, 5, 5), QTime(10, 0));
    ReportRun run(def, db.dtm()->database(), &params, header);
    std::unique_ptr<ReportDocument> document = run.document(nullptr);
    QVERIFY(document);
    const ReportTextCache &cache = document->textCache();
    // The width the layout keeps free on the left and on the right, in points.
    const qreal margin = 28.35;
    const qreal right = document->pageSize().width() - margin;
    ReportPageItems items;
    int continued = 0;
    int elided = 0;
    for (int page = 0; page < document->pageCount(); ++page) {
        document->collectPage(page, items);
        for (const ReportPageItems::Text &t : items.texts) {
            const ReportTextCache::Run &r = cache.run(t.run);
            QString text;
            // The text is rebuilt from the glyphs through the cache, both for the messages and for
            // the two counts below.
            for (quint32 g = 0; g < r.count; ++g)
                text += QChar(char16_t(
                    cache.unicodeOf(ReportTextCache::Font(r.font), cache.glyphs()[r.first + g])));
            // 0.01 points of tolerance absorbs floating-point rounding.
            QVERIFY2(t.x >= margin - 0.01 && t.x + r.width <= right + 0.01,
                     qPrintable(QStringLiteral("page %1: \"%2\" from %3 to %4 (right margin %5)")
                                    .arg(page + 1)
                                    .arg(text)
                                    .arg(t.x)
                                    .arg(t.x + r.width)
                                    .arg(right)));
            if (text.endsWith(QStringLiteral("(continuação)")))
                ++continued;
            // U+2026 is the ellipsis, so this counts texts that were cut to fit.
            if (text.contains(QChar(0x2026)))
                ++elided;
        }
        // Filled rectangles must stay within the same margins as the text.
        for (const ReportPageItems::Fill &f : items.fills)
            QVERIFY(f.rect.left() >= margin - 0.01 && f.rect.right() <= right + 0.01);
    }
    QVERIFY(continued > 0);
    QVERIFY(elided > 0);
}

void tst_Report::cancelLeavesNoFile()
{
    TempSqliteDb db;
    // 10,500 added items plus the five fixture rows, enough for several progress steps.
    insertManyBudgets(db.dtm()->database(), 1500); // 10,500 lines: several reading steps
    TReportDesignerDialog runner;
    runner.loadDefinitions(QStringLiteral("KMB612"), reportsDir());
    runner.BeforeGetQueryParams = handlerFor(Criteria());
    int steps = 0;
    // Cancels on the first progress step. The connection stays for the whole test, and steps is
    // reset before each run.
    connect(&runner, &TReportDesignerDialog::progress, &runner, [&](qint64) {
        if (++steps == 1)
            runner.cancel();
    });
    QSignalSpy finished(&runner, &TReportDesignerDialog::runFinished);
    QTemporaryDir dir;
    for (const QString &name : {QStringLiteral("r.pdf"), QStringLiteral("r.csv")}) {
        steps = 0;
        // A cancelled SaveAs returns an empty path.
        QCOMPARE(runner.SaveAs(0, nullptr, dir.filePath(name)), QString());
        // Exactly one step: no progress arrives after the cancel.
        QCOMPARE(steps, 1);
        QVERIFY(!runner.isRunning());
    }
    // runFinished is emitted once for each cancelled run.
    QCOMPARE(finished.count(), 2);
    QCOMPARE(filesIn(dir.path()), QStringList());
    // Not cancelled, the same run completes.
    steps = 2;
    QVERIFY(!runner.SaveAs(0, nullptr, dir.filePath(QStringLiteral("r.csv"))).isEmpty());
    // 5 fixture rows plus 1,500 × 7 = 10,505 lines.
    QCOMPARE(runner.lastLineCount(), qint64(5 + 1500 * 7));
}

void tst_Report::blockedRunCancelsOnTheServer_data()
{
    QTest::addColumn<QString>("backend");
    for (const char *backend : {"sqlite", "postgres", "firebird"})
        QTest::newRow(backend) << QString::fromLatin1(backend);
}

// A report whose statement cannot end (a table locked by another session, or endless work),
// run from a window: the window's thread keeps running and painting, the progress dialog's
// "Cancelar" stops the statement on the server, no file is left and the next run works.
void tst_Report::blockedRunCancelsOnTheServer()
{
    QFETCH(QString, backend);
    std::unique_ptr<TempSqliteDb> sqlite;
    std::unique_ptr<PgDb> pg;
    std::unique_ptr<FbDb> fb;
    TdtmDBGeral *dtm = nullptr;
    QString blockedSql;
    // The lock lives until reset below, before the next run.
    std::optional<TableLock> lock;
    if (backend == QLatin1String("postgres")) {
        REQUIRE_PG_OR_SKIP();
        pg = std::make_unique<PgDb>(QStringLiteral("tst_report_blocked"));
        dtm = pg->dtm();
        // Another session locks FILIAL, so the report's SELECT must wait for it.
        lock.emplace(dtm->database(), QStringLiteral("FILIAL"));
        QVERIFY2(lock->error().isEmpty(), qPrintable(lock->error()));
        blockedSql = QStringLiteral("SELECT CDFILIAL AS N FROM FILIAL");
    } else if (backend == QLatin1String("firebird")) {
        REQUIRE_FB_OR_SKIP();
        fb = std::make_unique<FbDb>(QStringLiteral("tst_report_blocked"));
        dtm = fb->dtm();
        // Readers never wait for a lock on Firebird: minutes of work instead.
        blockedSql = QStringLiteral("SELECT COUNT(*) AS N FROM RDB$FIELDS A, RDB$FIELDS B, "
                                    "RDB$FIELDS C, RDB$FIELDS D");
    } else {
        sqlite = std::make_unique<TempSqliteDb>();
        dtm = sqlite->dtm();
        // Counting to 10,000,000,000 does not end within the test.
        blockedSql = QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                    "FROM c WHERE i < 10000000000) SELECT COUNT(*) AS N FROM c");
    }
    // The runner works on the global module, so it must be this backend's.
    setDtmDBGeral(dtm);
    QTemporaryDir definitions;
    // The single quotes of the template become double quotes, so the SQL passed in must hold no
    // single quote.
    const auto define = [&](const QString &sql) {
        writeText(definitions.filePath(QStringLiteral("KMB999_a.json")),
                  QByteArray("{'code': 'KMB999', 'order': 0, 'name': 'N', 'title': 'Bloqueado', "
                             "'columns': [{'field': 'N'}], 'sql': '" +
                             sql.toUtf8() + "'}")
                      .replace('\'', '"'));
    };
    define(blockedSql);
    TReportDesignerDialog runner;
    runner.loadDefinitions(QStringLiteral("KMB999"), definitions.path());
    // Statements run off the window's thread; this is reset at the end of the test.
    dtm->setStatementsOffThread(true);
    // -2 means the watcher's callback never ran.
    int runningBeforeCancel = -2;
    QString result = QStringLiteral("not run");
    QTemporaryDir out;
    {
        // Its callback stores how many statements other sessions are running while the run is
        // blocked. frozen() and dialogText are read after the run.
        WaitWatcher watcher([&](const QString &) {
            runningBeforeCancel = runningStatementsOfOthers(dtm->database());
        });
        result = runner.SaveAs(0, nullptr, out.filePath(QStringLiteral("r.csv")));
        QVERIFY2(watcher.frozen().isEmpty(), qPrintable(watcher.frozen()));
        QVERIFY2(!watcher.dialogText.isEmpty(), "no progress dialog showed");
    }
    QCOMPARE(result, QString());
    QVERIFY(!runner.isRunning());
    QCOMPARE(filesIn(out.path()), QStringList());
    if (backend != QLatin1String("sqlite")) {
        // For the server backends, exactly one statement of another session ran before the cancel,
        // and the count must fall to 0 within 10 seconds.
        QCOMPARE(runningBeforeCancel, 1);
        QTRY_COMPARE_WITH_TIMEOUT(runningStatementsOfOthers(dtm->database()), 0, 10000);
    }
    // Releasing the lock lets the next run on PostgreSQL proceed.
    lock.reset();

    // The next run, of a statement that ends, writes its file.
    define(QStringLiteral("SELECT COUNT(*) AS N FROM FILIAL"));
    // Loading again picks up the rewritten definition.
    runner.loadDefinitions(QStringLiteral("KMB999"), definitions.path());
    const QString path = out.filePath(QStringLiteral("r.csv"));
    QCOMPARE(runner.SaveAs(0, nullptr, path), path);
    // COUNT(*) returns a single row.
    QCOMPARE(runner.lastLineCount(), qint64(1));
    // The module goes back to running statements on the calling thread.
    dtm->setStatementsOffThread(false);
}

// Off the window's thread the rows come over in slices read ahead while the previous slice is
// written: every row arrives once and in order, whatever the slice boundaries.
void tst_Report::offThreadRunReadsEveryRow()
{
    TempSqliteDb db;
    TdtmDBGeral *dtm = db.dtm();
    setDtmDBGeral(dtm);
    QTemporaryDir definitions;
    // Produces 10,001 rows numbered 1 to 10,001.
    writeText(definitions.filePath(QStringLiteral("KMB999_a.json")),
              QByteArray("{'code': 'KMB999', 'order': 0, 'name': 'N', 'title': 'Linhas', "
                         "'columns': [{'field': 'N'}], 'sql': 'WITH RECURSIVE c(i) AS (SELECT 1 "
                         "UNION ALL SELECT i + 1 FROM c WHERE i < 10001) SELECT i AS N FROM c'}")
                  .replace('\'', '"'));
    TReportDesignerDialog runner;
    runner.loadDefinitions(QStringLiteral("KMB999"), definitions.path());
    QTemporaryDir out;
    const QString inline_ = out.filePath(QStringLiteral("inline.csv"));
    // The first run reads on the calling thread and gives the reference bytes.
    QCOMPARE(runner.SaveAs(0, nullptr, inline_), inline_);
    dtm->setStatementsOffThread(true);
    const QString ahead = out.filePath(QStringLiteral("ahead.csv"));
    QCOMPARE(runner.SaveAs(0, nullptr, ahead), ahead);
    dtm->setStatementsOffThread(false);
    // This count belongs to the last run, the off-thread one.
    QCOMPARE(runner.lastLineCount(), qint64(10001));
    QFile a(inline_), b(ahead);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray written = b.readAll();
    // The off-thread file is identical to the one read on the calling thread.
    QCOMPARE(written, a.readAll());
    // The file ends with the last three rows in order, each value written as ="n" and each line
    // ending in CRLF.
    QVERIFY(written.endsWith("=\"9999\"\r\n=\"10000\"\r\n=\"10001\"\r\n"));
}

void tst_Report::printToPrinter()
{
    TempSqliteDb db;
    loadFixture(db.dtm()->database());
    TReportDesignerDialog runner;
    runner.loadDefinitions(QStringLiteral("KMB612"), reportsDir());
    runner.BeforeGetQueryParams = handlerFor(Criteria());
    QPrinter printer(QPrinter::HighResolution);
    // PDF output, so the printed pages can be read with pdfinfo and pdftotext.
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString path = m_out.filePath(QStringLiteral("printed.pdf"));
    printer.setOutputFileName(path);
    // Layout 1, the product layout, whose title and product heading are checked below. The fixture
    // fits on one page.
    runner.PrintTo(1, &printer, nullptr);
    QCOMPARE(pdfPages(path), 1);
    const QString text = pdfText(path);
    QVERIFY(text.contains(QStringLiteral("Fornecedores por produto")));
    QVERIFY(text.contains(QStringLiteral("Produto 1.01.002 - Mesa \"redonda\"")));
    QVERIFY(text.contains(QStringLiteral("Vírgula, Eventos")));
}

void tst_Report::previewPaintsVisiblePages()
{
    TempSqliteDb db;
    insertManyBudgets(db.dtm()->database(), 400); // about 45 pages
    TReportDesignerDialog runner;
    runner.loadDefinitions(QStringLiteral("KMB612"), reportsDir());
    runner.BeforeGetQueryParams = handlerFor(Criteria());
    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    // The preview opens as a child of a shown window and is reached through lastPreview.
    runner.Preview(0, &parent);
    ReportPreviewDialog *preview = runner.lastPreview();
    QVERIFY(preview);
    QVERIFY(preview->isVisible());
    // At least one page is ready as soon as the window opens.
    QVERIFY(preview->document()->pageCount() >= 1);
    // Waits up to 20 seconds for the reading to end.
    QTRY_VERIFY_WITH_TIMEOUT(!preview->isReading(), 20000);
    const int pages = preview->document()->pageCount();
    QVERIFY(pages > 20);
    // 5 fixture rows plus 400 × 7 = 2,805 lines.
    QCOMPARE(runner.lastLineCount(), qint64(5 + 400 * 7));

    QSpinBox *page = preview->findChild<QSpinBox *>();
    QVERIFY(page);
    QCOMPARE(page->maximum(), pages);
    page->setValue(10);
    // The spin box counts pages from 1 and the view from 0, so the value 10 is page index 9.
    QCOMPARE(preview->pageView()->currentPage(), 9);
    // Grabbing the viewport makes it paint now.
    const QImage image = preview->pageView()->viewport()->grab().toImage();
    QVERIFY(preview->pageView()->lastPaintedPages() >= 1);
    // Only the pages in view are painted, between one and three of them.
    QVERIFY(preview->pageView()->lastPaintedPages() <= 3);
    // Text was drawn: the page holds dark pixels.
    int dark = 0;
    // Samples every second pixel in each direction, and a gray level below 80 counts as dark.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            dark += qGray(image.pixel(x, y)) < 80;
    QVERIFY(dark > 100);
    preview->close();
    // QTRY because lastPreview turns null only after the close is processed.
    QTRY_VERIFY(!runner.lastPreview());
}

void tst_Report::previewStopsReading()
{
    TempSqliteDb db;
    // 3,000 × 7 added items plus 5 fixture rows: 21,005.
    insertManyBudgets(db.dtm()->database(), 3000); // 21,005 lines: many reading slices
    TReportDesignerDialog runner;
    runner.loadDefinitions(QStringLiteral("KMB612"), reportsDir());
    runner.BeforeGetQueryParams = handlerFor(Criteria());
    QWidget parent;
    parent.show();
    runner.Preview(0, &parent);
    ReportPreviewDialog *preview = runner.lastPreview();
    QVERIFY(preview);
    // The window opened with its first page while the rest is still to be read.
    QVERIFY(preview->isReading());
    QVERIFY(runner.isRunning());
    QVERIFY(preview->document()->rowCount() < 21005);
    // The cancel takes effect at once: right after it, no reading or run is active, and the
    // document is finished with the rows read so far.
    runner.cancel();
    QVERIFY(!preview->isReading());
    QVERIFY(!runner.isRunning());
    QVERIFY(preview->document()->isFinished());
    const qint64 rows = preview->document()->rowCount();
    QVERIFY(rows < 21005);
    // Events are processed for 50 ms, and the row count must not change.
    QTest::qWait(50); // no more rows arrive
    QCOMPARE(preview->document()->rowCount(), rows);
    preview->close();
}

// Generates main, which runs every private slot of tst_Report in declaration order.
QTEST_MAIN(tst_Report)
#include "tst_report.moc"
