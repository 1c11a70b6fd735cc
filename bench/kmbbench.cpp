// kmbbench: the speed and memory of the screen module at scale, each figure side by side with
// a floor measured in the same run on the same machine. One line per figure:
//   NAME VALUE UNIT floor=FLOOR ratio=RATIO target=TARGET PASS|MISS

#include "Dadosgerrel.h"
#include "application.h"
#include "controls.h"
#include "criteriafile.h"
#include "dataset.h"
#include "dialect.h"
#include "errors.h"
#include "moduleloader.h"
#include "pagedrowsmodel.h"
#include "reportdefinition.h"
#include "reportdesigner.h"
#include "reportpreview.h"
#include "reportsql.h"
#include "screencriteria.h"
#include "sqlscanner.h"
#include "ui_floorbase.h"
#include "ui_floorscreen.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <unistd.h>

namespace {

const QString kModule = QStringLiteral("KMB61200");
const qint64 kSuppliers = 1000000;
const qint64 kItems = 600000; // six branches: 100,000 report lines in branch 0001
const int kReportLines = 100000;
// The optional large run (--million): 1,000,000 report lines in branch 0001.
const qint64 kMillionItems = 6000000;
const int kMillionLines = 1000000;
// What cairo writes for the same 100,000-line report (8.0 MB, measured once by the issue that
// asked for the streamed PDF; cairo is not installed here): the size target is 1.2 times it.
const double kCairoPdfMB = 8.0;

void say(const QString &text)
{
    fprintf(stderr, "%s\n", text.toUtf8().constData());
    fflush(stderr);
}

[[noreturn]] void die(const QString &text)
{
    say(QStringLiteral("kmbbench: ") + text);
    std::exit(1);
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

// One result line. A ratio target compares with the floor; a limit compares the value itself.
struct Figure
{
    QString name;
    double value = 0;
    QString unit;
    std::optional<double> floor;
    std::optional<double> maxRatio;
    std::optional<double> maxValue;

    bool pass() const
    {
        bool ok = true;
        if (maxRatio && floor)
            ok = ok && value <= *maxRatio * *floor;
        if (maxValue)
            ok = ok && value < *maxValue;
        return ok;
    }
    QString line() const
    {
        auto num = [](double v) {
            return QString::number(v, 'f', v < 10 ? 2 : 1);
        };
        QStringList target;
        if (maxRatio)
            target << QStringLiteral("ratio<=%1").arg(*maxRatio);
        if (maxValue)
            target << QStringLiteral("<%1%2").arg(*maxValue).arg(unit);
        const QString ratio =
            floor && *floor > 0 ? QString::number(value / *floor, 'f', 2) : QStringLiteral("-");
        return QStringLiteral("%1 %2 %3 floor=%4 ratio=%5 target=%6 %7")
            .arg(name, num(value), unit, floor ? num(*floor) : QStringLiteral("-"), ratio,
                 target.join(QLatin1Char(',')),
                 pass() ? QStringLiteral("PASS") : QStringLiteral("MISS"));
    }
};

QList<Figure> g_figures;

void report(const Figure &figure)
{
    g_figures << figure;
    printf("%s\n", figure.line().toUtf8().constData());
    fflush(stdout);
}

qint64 residentBytes()
{
    QFile file(QStringLiteral("/proc/self/statm"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = file.readAll().split(' ');
    return parts.size() > 1 ? parts.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// Peak resident memory since the last reset.
qint64 peakBytes()
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

void resetPeak()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

// Wall time of a command, output discarded.
double timeCommand(const QString &program, const QStringList &args)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, args);
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        die(QStringLiteral("%1 falhou: %2")
                .arg(program, QString::fromLocal8Bit(process.readAllStandardError())));
    return timer.nsecsElapsed() / 1e6;
}

void processUntil(const std::function<bool()> &done, const char *what, int timeoutMs = 120000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            die(QStringLiteral("tempo esgotado esperando %1").arg(QLatin1String(what)));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// Paint events of a widget or of any widget inside it (a widget without a paint handler of its
// own gets none, so its children tell when it is on screen).
class PaintProbe : public QObject
{
public:
    explicit PaintProbe(QWidget *widget)
        : m_widget(widget)
    {
        qApp->installEventFilter(this);
    }
    ~PaintProbe() override { qApp->removeEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w == m_widget || m_widget->isAncestorOf(w))
                painted = true;
        }
        return false;
    }

private:
    QWidget *m_widget;
};

// The floor's child: the screen's two stored layouts compiled into C++ by uic (the base
// screen's, then the screen's own) on a plain widget, with the same control classes.
QWidget *compiledScreen()
{
    auto *child = new QWidget;
    Ui_TfrmDadosGerRel base;
    base.setupUi(child);
    Ui_TfrmRelForn screen;
    screen.setupUi(child);
    child->setFixedSize(child->size());
    return child;
}

// A connection of its own to the bench's database, opened as the data module opens one (the
// driver, the dialect's connect options and its connection setup).
QSqlDatabase openOwnConnection(const TdtmDBGeral::Settings &s, const QString &name)
{
    const DbDialect *dialect = DbDialect::forDriver(s.driver);
    if (!dialect)
        die(QStringLiteral("driver sem dialeto: ") + s.driver);
    QSqlDatabase db = QSqlDatabase::addDatabase(s.driver, name);
    db.setDatabaseName(s.database);
    if (!s.host.isEmpty())
        db.setHostName(s.host);
    if (s.port > 0)
        db.setPort(s.port);
    if (!s.user.isEmpty())
        db.setUserName(s.user);
    if (!s.password.isEmpty())
        db.setPassword(s.password);
    db.setConnectOptions(dialect->connectOptions(s.options));
    if (!db.open())
        die(QStringLiteral("conexão %1: %2").arg(name, db.lastError().text()));
    dialect->prepareConnection(db);
    return db;
}

// The floor of the pick-list figures: the same statement on a connection of its own in this
// process (the driver, the dialect's connect options and its connection setup, as the data
// module opens one), timed from prepare until every value of every row was read.
class InProcessFloor
{
public:
    InProcessFloor(const TdtmDBGeral::Settings &s, const QString &name)
        : m_name(name)
    {
        openOwnConnection(s, m_name);
    }
    ~InProcessFloor()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }

    struct Run
    {
        double ms = 0;
        int rows = 0;
        QString firstKey; // the first column of the first row
    };
    Run time(const TADOIBQuery::PageStatement &page) const
    {
        Run run;
        QElapsedTimer timer;
        timer.start();
        {
            QSqlQuery query(QSqlDatabase::database(m_name, false));
            query.setForwardOnly(true);
            if (!query.prepare(page.sql))
                die(QStringLiteral("piso: ") + query.lastError().text());
            for (const auto &binding : page.bindings)
                query.bindValue(binding.first, binding.second);
            if (!query.exec())
                die(QStringLiteral("piso: ") + query.lastError().text());
            const int columns = query.record().count();
            QVariant first;
            while (query.next()) {
                for (int c = 0; c < columns; ++c) {
                    const QVariant value = query.value(c);
                    if (run.rows == 0 && c == 0)
                        first = value;
                }
                ++run.rows;
            }
            if (query.lastError().isValid())
                die(QStringLiteral("piso: ") + query.lastError().text());
            run.ms = timer.nsecsElapsed() / 1e6;
            run.firstKey = PagedRowsModel::keyText(first);
        }
        return run;
    }

private:
    QString m_name;
};

// The terms of the filter figures, on dbgen's names: a surname of one supplier in sixteen, the
// seven-digit number of one supplier (in its names and maybe a document), a text in no row.
struct FilterTerm
{
    const char *name;
    const char *text;
};
const FilterTerm kFilterTerms[] = {{"common", "silva"}, {"rare", "0424242"}, {"none", "zzzz"}};

// ---------------------------------------------------------------------------------------------

class Bench
{
public:
    Bench(QString workDir, QString binDir, QString sourceDir)
        : m_work(std::move(workDir))
        , m_bin(std::move(binDir))
        , m_source(std::move(sourceDir))
    {}
    ~Bench()
    {
        // Screens first, then their module, then the window they lived in.
        if (m_app)
            m_app->destroyForms();
        m_loader.reset();
        m_window.reset();
        m_app.reset();
        setDtmDBGeral(nullptr);
    }

    void run(bool withPostgres, bool withFirebird);
    // Also the PDF of 1,000,000 lines (its database takes minutes to make the first time).
    bool million = false;
    // Figure groups to run (open_screen, picklist, report, preview, postgres, firebird);
    // empty: all.
    QStringList only;
    bool wants(const QString &group) const { return only.isEmpty() || only.contains(group); }

private:
    QString dbgen() const { return m_bin + QStringLiteral("/dbgen"); }
    QString sqlitePath() const { return QDir(m_work).filePath(QStringLiteral("bench.db")); }
    QString millionPath() const { return QDir(m_work).filePath(QStringLiteral("bench1m.db")); }
    void makeSqlite();
    void makeSqlite(const QString &path, qint64 suppliers, qint64 items);
    TdtmDBGeral::Settings makePostgres();
    TdtmDBGeral::Settings makeFirebird();
    void openDatabase(const TdtmDBGeral::Settings &settings);
    TfrmDadosGerRel *openScreen();
    void activate();
    void closeScreen();

    void openScreenFigure();
    void pickListFigures(const QString &suffix, const TdtmDBGeral::Settings &settings, bool memory);
    void reportFigures();
    void millionFigure();
    void previewFigure();
    void cancelFigure(const TdtmDBGeral::Settings &settings);
    double saveAs(const QString &path, qint64 lines);
    QString floorSql(int layout);

    QString m_work;
    QString m_bin;
    QString m_source;
    QString m_config;
    std::unique_ptr<TdtmDBGeral> m_dtm;
    std::unique_ptr<TApplication> m_app;
    std::unique_ptr<QMainWindow> m_window;
    QMdiArea *m_mdi = nullptr;
    std::unique_ptr<ModuleLoader> m_loader;
    TfrmDadosGerRel *m_form = nullptr;
    TdtmDBGeral::Settings m_pg;
    TdtmDBGeral::Settings m_fb;
};

void Bench::makeSqlite()
{
    makeSqlite(sqlitePath(), kSuppliers, kItems);
}

void Bench::makeSqlite(const QString &path, qint64 suppliers, qint64 items)
{
    // The database is kept between runs; the marker holds the sizes it was made with.
    const QString marker = path + QStringLiteral(".sizes");
    const QByteArray sizes = QByteArray::number(suppliers) + ' ' + QByteArray::number(items);
    QFile in(marker);
    if (QFile::exists(path) && in.open(QIODevice::ReadOnly) && in.readAll() == sizes)
        return;
    say(QStringLiteral("Criando %1 (%2 fornecedores, %3 itens)...")
            .arg(path)
            .arg(suppliers)
            .arg(items));
    QFile::remove(marker);
    timeCommand(dbgen(),
                {QStringLiteral("--driver"), QStringLiteral("QSQLITE"),
                 QStringLiteral("--database"), path, QStringLiteral("--replace"),
                 QStringLiteral("--suppliers"), QString::number(suppliers),
                 QStringLiteral("--clients"), QStringLiteral("20000"), QStringLiteral("--products"),
                 QStringLiteral("5000"), QStringLiteral("--items"), QString::number(items)});
    QFile out(marker);
    if (out.open(QIODevice::WriteOnly))
        out.write(sizes);
}

// A test server given by the environment (PREFIX_HOST, _PORT, _USER, _PASSWORD), as
// scripts/pg-test-server and scripts/fb-test-server print it.
TdtmDBGeral::Settings serverSettings(const char *driver, const char *prefix, const QString &user)
{
    const auto variable = [prefix](const char *name) {
        return QByteArray(prefix) + '_' + name;
    };
    TdtmDBGeral::Settings s;
    s.driver = QString::fromLatin1(driver);
    s.host = qEnvironmentVariable(variable("HOST").constData());
    s.port = qEnvironmentVariable(variable("PORT").constData()).toInt();
    s.user = qEnvironmentVariable(variable("USER").constData(), user);
    s.password = qEnvironmentVariable(variable("PASSWORD").constData());
    return s;
}

TdtmDBGeral::Settings Bench::makePostgres()
{
    TdtmDBGeral::Settings s = serverSettings("QPSQL", "PGTEST", QStringLiteral("postgres"));
    s.database = QStringLiteral("kmbbench");

    // A database of its own on the server, kept between runs while it holds the suppliers.
    {
        const QString connection = QStringLiteral("kmbbench-maintenance");
        bool ready = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
            db.setHostName(s.host);
            db.setPort(s.port);
            db.setUserName(s.user);
            db.setPassword(s.password);
            db.setDatabaseName(qEnvironmentVariable("PGTEST_DB", QStringLiteral("postgres")));
            if (!db.open())
                die(QStringLiteral("PostgreSQL: ") + db.lastError().text());
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = 'kmbbench'")) &&
                !q.next() && !q.exec(QStringLiteral("CREATE DATABASE kmbbench")))
                die(QStringLiteral("PostgreSQL: ") + q.lastError().text());
            db.close();
            db.setDatabaseName(s.database);
            if (db.open()) {
                QSqlQuery count(db);
                ready = count.exec(QStringLiteral("SELECT COUNT(*) FROM FORNECEDOR")) &&
                        count.next() && count.value(0).toLongLong() == kSuppliers;
            }
        }
        QSqlDatabase::removeDatabase(connection);
        if (ready)
            return s;
    }
    say(QStringLiteral("Criando o banco PostgreSQL kmbbench (%1 fornecedores)...").arg(kSuppliers));
    QStringList args{QStringLiteral("--driver"),   QStringLiteral("QPSQL"),
                     QStringLiteral("--host"),     s.host,
                     QStringLiteral("--port"),     QString::number(s.port),
                     QStringLiteral("--user"),     s.user,
                     QStringLiteral("--database"), s.database,
                     QStringLiteral("--replace"),  QStringLiteral("--suppliers"),
                     QString::number(kSuppliers),  QStringLiteral("--clients"),
                     QStringLiteral("100"),        QStringLiteral("--products"),
                     QStringLiteral("100"),        QStringLiteral("--items"),
                     QStringLiteral("1000")};
    if (!s.password.isEmpty())
        args << QStringLiteral("--password") << s.password;
    timeCommand(dbgen(), args);
    return s;
}

// Runs a Firebird tool against the server's database, the credentials in its environment;
// input goes to its standard input.
void firebirdTool(const TdtmDBGeral::Settings &s, const QString &program, const QStringList &args,
                  const QByteArray &input = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), s.user);
    env.insert(QStringLiteral("ISC_PASSWORD"), s.password);
    process.setProcessEnvironment(env);
    process.start(program, args);
    process.write(input);
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(60000);
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 ||
        !errors.isEmpty())
        die(QStringLiteral("Firebird: %1 falhou: %2").arg(program, errors));
}

// The file of the bench database in the workdir, on the FBTEST_* server (which must see the
// workdir: a local server), kept between runs while it holds the suppliers.
TdtmDBGeral::Settings Bench::makeFirebird()
{
    TdtmDBGeral::Settings s = serverSettings("QIBASE", "FBTEST", QStringLiteral("SYSDBA"));
    s.database = QDir(m_work).absoluteFilePath(QStringLiteral("benchfb.fdb"));
    if (QFile::exists(s.database)) {
        const QString connection = QStringLiteral("kmbbench-maintenance");
        bool ready = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(s.driver, connection);
            db.setHostName(s.host);
            db.setPort(s.port);
            db.setUserName(s.user);
            db.setPassword(s.password);
            db.setDatabaseName(s.database);
            if (db.open()) {
                QSqlQuery count(db);
                ready = count.exec(QStringLiteral("SELECT COUNT(*) FROM FORNECEDOR")) &&
                        count.next() && count.value(0).toLongLong() == kSuppliers;
                count.finish();
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(connection);
        if (ready)
            return s;
        if (!QFile::remove(s.database))
            die(QStringLiteral("Firebird: %1 não pôde ser apagado").arg(s.database));
    }
    say(QStringLiteral("Criando o banco Firebird %1 (%2 fornecedores)...")
            .arg(s.database)
            .arg(kSuppliers));
    // Qt's driver cannot create a database: isql does. The database is made to be loaded once
    // and read: writes need not wait for the disk (gfix -write async).
    const QString where = QStringLiteral("%1/%2:%3").arg(s.host).arg(s.port).arg(s.database);
    QString quoted = where;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    firebirdTool(
        s, QStringLiteral("isql-fb"), {QStringLiteral("-q")},
        QStringLiteral("CREATE DATABASE '%1' PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8;\n")
            .arg(quoted)
            .toUtf8());
    firebirdTool(s, QStringLiteral("gfix"),
                 {QStringLiteral("-write"), QStringLiteral("async"), where});
    QStringList args{QStringLiteral("--driver"),    s.driver,
                     QStringLiteral("--host"),      s.host,
                     QStringLiteral("--port"),      QString::number(s.port),
                     QStringLiteral("--user"),      s.user,
                     QStringLiteral("--password"),  s.password,
                     QStringLiteral("--database"),  s.database,
                     QStringLiteral("--suppliers"), QString::number(kSuppliers),
                     QStringLiteral("--clients"),   QStringLiteral("100"),
                     QStringLiteral("--products"),  QStringLiteral("100"),
                     QStringLiteral("--items"),     QStringLiteral("1000")};
    const double ms = timeCommand(dbgen(), args);
    say(QStringLiteral("banco Firebird carregado em %1 s").arg(ms / 1000, 0, 'f', 1));
    return s;
}

// The data module as the host's windows have it: statements off the window's thread.
void Bench::openDatabase(const TdtmDBGeral::Settings &settings)
{
    setDtmDBGeral(nullptr);
    m_dtm = std::make_unique<TdtmDBGeral>();
    if (!m_dtm->open(settings))
        die(m_dtm->lastError());
    m_dtm->setStatementsOffThread(qEnvironmentVariableIsEmpty("KMB_BENCH_INLINE"));
    setDtmDBGeral(m_dtm.get());
}

TfrmDadosGerRel *Bench::openScreen()
{
    m_loader->open(kModule);
    const QList<TForm *> forms = m_app->forms();
    m_form = forms.isEmpty() ? nullptr : qobject_cast<TfrmDadosGerRel *>(forms.last());
    if (!m_form)
        die(QStringLiteral("a tela não abriu"));
    activate();
    return m_form;
}

void Bench::activate()
{
    QWidget *window = m_form->window();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    processUntil([window] { return window->isActiveWindow(); }, "a janela ativa", 3000);
}

void Bench::closeScreen()
{
    m_app->destroyForms();
    QCoreApplication::processEvents();
    m_form = nullptr;
    m_loader->unload(kModule);
}

// Module load + Initialize + IniProc until the screen painted, against the same two layouts
// compiled into C++ and shown in the MDI area.
void Bench::openScreenFigure()
{
    QList<double> measured;
    QList<double> floor;
    for (int i = 0; i < 7; ++i) {
        {
            QElapsedTimer timer;
            timer.start();
            QWidget *child = compiledScreen();
            // Shown as the application object shows a screen.
            QMdiSubWindow *sub = m_mdi->addSubWindow(
                child, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint);
            sub->adjustSize();
            sub->setFixedSize(sub->sizeHint());
            PaintProbe probe(child);
            child->show();
            sub->show();
            processUntil([&] { return probe.painted; }, "a tela compilada");
            floor << timer.nsecsElapsed() / 1e6;
            delete sub;
            QCoreApplication::processEvents();
        }
        {
            QElapsedTimer timer;
            timer.start();
            m_loader->open(kModule);
            QWidget *form = m_app->forms().isEmpty() ? nullptr : m_app->forms().last();
            if (!form)
                die(QStringLiteral("a tela não abriu"));
            PaintProbe probe(form);
            processUntil([&] { return probe.painted; }, "a tela");
            measured << timer.nsecsElapsed() / 1e6;
            closeScreen();
        }
    }
    report({QStringLiteral("open_screen"), median(measured), QStringLiteral("ms"), median(floor),
            1.5, std::nullopt});
    // Where it goes: loading the library alone (no Initialize, no screen).
    QList<double> loadOnly;
    for (int i = 0; i < 7; ++i) {
        QLibrary library(m_loader->libraryPath(kModule));
        QElapsedTimer timer;
        timer.start();
        if (!library.load())
            die(library.errorString());
        loadOnly << timer.nsecsElapsed() / 1e6;
        library.unload();
    }
    say(QStringLiteral("open_screen: %1 ms of it load the module library (dlopen)")
            .arg(median(loadOnly), 0, 'f', 2));
}

// The supplier list: button clicked until the first rows show; each filter term typed and
// Enter pressed until the filtered rows (or the empty list) show; with memory, the memory of
// scrolling 100 pages. Floors: the same first pages on a connection of their own.
void Bench::pickListFigures(const QString &suffix, const TdtmDBGeral::Settings &settings,
                            bool memory)
{
    auto *lista = m_form->findChild<QAbstractButton *>(QStringLiteral("rbtLisForn"));
    auto *button = m_form->findChild<QAbstractButton *>(QStringLiteral("sbtFornecedor"));
    auto *query = m_form->findChild<TADOIBQuery *>(QStringLiteral("qryPesqFornecedor"));
    if (!lista || !button || !query)
        die(QStringLiteral("controles da lista de fornecedores não encontrados"));
    lista->click();
    if (!button->isEnabled())
        die(QStringLiteral("o botão da lista de fornecedores ficou desabilitado"));

    struct Probe : QObject
    {
        QElapsedTimer clock;
        QDialog *dialog = nullptr;
        QTableView *view = nullptr;
        qint64 shownNs = -1;
        qint64 firstRowsNs = -1;
        std::function<void(Probe &)> script;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Show &&
                watched->objectName() == QLatin1String("PesquisaListaDialog")) {
                shownNs = clock.nsecsElapsed();
                dialog = static_cast<QDialog *>(watched);
                view = dialog->findChild<QTableView *>(QStringLiteral("resultView"));
            } else if (event->type() == QEvent::Paint && view && watched == view->viewport() &&
                       view->model()->rowCount() > 0 && firstRowsNs < 0) {
                firstRowsNs = clock.nsecsElapsed();
                QTimer::singleShot(0, this, [this] {
                    if (script)
                        script(*this);
                    dialog->reject();
                });
            }
            return false;
        }
    };

    constexpr int runs = 5;
    constexpr int terms = int(std::size(kFilterTerms));
    QList<double> firstRows;
    QList<double> firstPage;
    QList<double> pageRead;
    QList<double> shownAt;
    QList<double> filtered[terms];
    struct Shown
    {
        int rows = -1;
        QString firstKey;
    } shown[terms];
    double memoryMB = 0;
    const int openings = memory ? runs + 1 : runs;
    for (int i = 0; i < openings; ++i) {
        Probe probe;
        qApp->installEventFilter(&probe);
        const bool scroll = memory && i == runs;
        qint64 rssBefore = residentBytes();
        probe.script = [&](Probe &p) {
            if (scroll) {
                // Scrolling: 100 pages down, every row read from the database on the way.
                for (int page = 0; page < 100; ++page) {
                    QTest::keyClick(p.view, Qt::Key_PageDown);
                    QCoreApplication::processEvents();
                }
                memoryMB = (residentBytes() - rssBefore) / 1048576.0;
                return;
            }
            auto *edit = p.dialog->findChild<QLineEdit *>(QStringLiteral("filterEdit"));
            auto *model = qobject_cast<PagedRowsModel *>(p.view->model());
            if (!model)
                die(QStringLiteral("a lista não mostra um PagedRowsModel"));
            // The list's own read of its first page, as at its opening: the statement on the
            // data module's thread, the rows handed over and their display texts taken.
            {
                QElapsedTimer timer;
                timer.start();
                model->setFilter(QString());
                firstPage << timer.nsecsElapsed() / 1e6;
                // The same page through the query component alone, without display texts.
                timer.restart();
                const QList<TRow> rows =
                    query->Query()->fetchPage(nullptr, PagedRowsModel::PageSize);
                pageRead << timer.nsecsElapsed() / 1e6;
                if (rows.size() != PagedRowsModel::PageSize)
                    die(QStringLiteral("a consulta leu %1 linhas").arg(rows.size()));
                if (model->rowCount() != PagedRowsModel::PageSize)
                    die(QStringLiteral("a primeira página da lista tem %1 linhas")
                            .arg(model->rowCount()));
            }
            for (int t = 0; t < terms; ++t) {
                // Typed first (the dialog filters 300 ms after the last key, or at Enter);
                // timed from Enter until the viewport painted the new rows.
                edit->clear();
                QTest::keyClicks(edit, QString::fromUtf8(kFilterTerms[t].text));
                PaintProbe painted(p.view->viewport());
                QElapsedTimer timer;
                timer.start();
                QTest::keyClick(edit, Qt::Key_Return);
                painted.painted = false;
                processUntil([&] { return painted.painted; }, "as linhas filtradas");
                filtered[t] << timer.nsecsElapsed() / 1e6;
                shown[t].rows = model->rowCount();
                shown[t].firstKey = model->rowCount() > 0 ? model->key(0) : QString();
            }
        };
        probe.clock.start();
        button->click();
        qApp->removeEventFilter(&probe);
        if (probe.firstRowsNs < 0)
            die(QStringLiteral("a lista de fornecedores não mostrou linhas"));
        if (!scroll) {
            firstRows << probe.firstRowsNs / 1e6;
            shownAt << probe.shownNs / 1e6;
        }
    }
    // Where the time goes: the dialog is shown once it is built and has read its first page.
    say(QStringLiteral("picklist_first_rows%1: %2 ms até a janela da lista ser mostrada "
                       "(construída, primeira página lida), o resto até a pintura")
            .arg(suffix)
            .arg(median(shownAt), 0, 'f', 2));

    InProcessFloor floorDb(settings, QStringLiteral("kmbbench-floor"));
    QList<double> floor;
    for (int i = 0; i < runs; ++i)
        floor
            << floorDb.time(query->pageStatement(nullptr, PagedRowsModel::PageSize, QString())).ms;
    say(QStringLiteral("picklist_first_page%1: %2 ms a mesma página só pelo componente de "
                       "consulta (sem os textos de exibição)")
            .arg(suffix)
            .arg(median(pageRead), 0, 'f', 2));
    // The list's first page against the same statement alone; the window's opening around it
    // (building the dialog, showing and painting it) has a limit of its own.
    report({QStringLiteral("picklist_first_page") + suffix, median(firstPage), QStringLiteral("ms"),
            median(floor), 2.0, std::nullopt});
    report({QStringLiteral("picklist_first_rows") + suffix, median(firstRows), QStringLiteral("ms"),
            median(floor), std::nullopt, 50.0});

    for (int t = 0; t < terms; ++t) {
        const TADOIBQuery::PageStatement page = query->pageStatement(
            nullptr, PagedRowsModel::PageSize, QString::fromUtf8(kFilterTerms[t].text));
        QList<double> filterFloor;
        InProcessFloor::Run run;
        for (int i = 0; i < runs; ++i) {
            run = floorDb.time(page);
            filterFloor << run.ms;
        }
        // The floor must have read what the list showed, or it timed another statement.
        if (run.rows != shown[t].rows || run.firstKey != shown[t].firstKey)
            die(QStringLiteral("o piso de \"%1\" leu %2 linhas (primeira %3), a lista mostrou %4 "
                               "(primeira %5)")
                    .arg(QString::fromUtf8(kFilterTerms[t].text))
                    .arg(run.rows)
                    .arg(run.firstKey)
                    .arg(shown[t].rows)
                    .arg(shown[t].firstKey));
        say(QStringLiteral("picklist_filter_%1%2: \"%3\", %4 linhas na primeira página")
                .arg(QLatin1String(kFilterTerms[t].name), suffix,
                     QString::fromUtf8(kFilterTerms[t].text))
                .arg(run.rows));
        report({QStringLiteral("picklist_filter_%1%2")
                    .arg(QLatin1String(kFilterTerms[t].name), suffix),
                median(filtered[t]), QStringLiteral("ms"), median(filterFloor), std::nullopt,
                200.0});
    }
    if (memory)
        report({QStringLiteral("picklist_memory"), memoryMB, QStringLiteral("MB"), std::nullopt,
                std::nullopt, 20.0});
}

// The report's SQL as sqlite3 runs it: macros expanded, the screen's values written in.
QString Bench::floorSql(int layout)
{
    TReportDesignerDialog runner;
    runner.loadDefinitions(QStringLiteral("KMB612"),
                           QDir(m_source).filePath(QStringLiteral("reports")));
    const ReportDefinition &def = runner.definition(layout);
    const ExpandedSql sql = expandReportSql(def.sql, SqlDialect::SQLite);
    QString text;
    int bind = 0;
    for (QChar c : sql.text) {
        if (c != QLatin1Char('?')) {
            text += c;
            continue;
        }
        const QString name = sql.bindOrder.at(bind++);
        if (name == QLatin1String("P_CDFILIAL"))
            text += QStringLiteral("'0001'");
        else if (sql.dates.contains(name))
            text += QStringLiteral("NULL");
        else if (name.startsWith(QLatin1String("P_T")) && name != QLatin1String("P_TIPOEVENTO"))
            text += QStringLiteral("'T'");
        else
            text += QStringLiteral("''");
    }
    return text;
}

// Save as CSV and PDF of the standard layout through the screen's button.
double Bench::saveAs(const QString &path, qint64 lines)
{
    QFile::remove(path);
    m_form->setSaveAsPath(path);
    QElapsedTimer timer;
    timer.start();
    m_form->sbtSalvarComo->click();
    const double ms = timer.nsecsElapsed() / 1e6;
    if (m_form->lastSavedPath() != path || m_form->rpddPadrao->lastLineCount() != lines)
        die(QStringLiteral("o relatório não foi gravado em %1 com %2 linhas (%3)")
                .arg(path)
                .arg(lines)
                .arg(m_form->rpddPadrao->lastLineCount()));
    return ms;
}

void Bench::reportFigures()
{
    activate();
    ScreenCriteria criteria(m_form);
    criteria.selectLayout(0);
    CriteriaFile file = CriteriaFile::parse("filial=1\nfornecedor=Todos\n");
    criteria.enter(file);
    const QString sql = floorSql(0);

    const QString floorCsv = QDir(m_work).filePath(QStringLiteral("floor.csv"));
    auto floorRun = [&] {
        return timeCommand(QStringLiteral("sqlite3"),
                           {QStringLiteral("-csv"), QStringLiteral("-header"), sqlitePath(),
                            QStringLiteral(".output ") + floorCsv, sql});
    };

    QList<double> csv;
    QList<double> pdf;
    QList<double> xlsx;
    QList<double> floor;
    qint64 pdfPeak = 0;
    qint64 xlsxPeak = 0;
    const QString pdfPath = QDir(m_work).filePath(QStringLiteral("report.pdf"));
    for (int i = 0; i < 3; ++i) {
        floor << floorRun();
        csv << saveAs(QDir(m_work).filePath(QStringLiteral("report.csv")), kReportLines);
        resetPeak();
        pdf << saveAs(pdfPath, kReportLines);
        pdfPeak = qMax(pdfPeak, peakBytes());
        resetPeak();
        xlsx << saveAs(QDir(m_work).filePath(QStringLiteral("report.xlsx")), kReportLines);
        xlsxPeak = qMax(xlsxPeak, peakBytes());
    }
    const double floorMs = median(floor);
    report({QStringLiteral("report_csv"), median(csv), QStringLiteral("ms"), floorMs, 1.5,
            std::nullopt});
    report({QStringLiteral("report_pdf"), median(pdf), QStringLiteral("ms"), floorMs, 3.0,
            std::nullopt});
    report({QStringLiteral("report_xlsx"), median(xlsx), QStringLiteral("ms"), floorMs, 3.0,
            std::nullopt});
    report({QStringLiteral("report_peak_memory"), pdfPeak / 1048576.0, QStringLiteral("MB"),
            std::nullopt, std::nullopt, 150.0});
    report({QStringLiteral("report_xlsx_peak_memory"), xlsxPeak / 1048576.0, QStringLiteral("MB"),
            std::nullopt, std::nullopt, 100.0});
    report({QStringLiteral("report_pdf_size"), QFileInfo(pdfPath).size() / 1e6,
            QStringLiteral("MB"), std::nullopt, std::nullopt, 1.2 * kCairoPdfMB});
}

// The PDF save of 1,000,000 lines on its own database: peak memory stays what it is at 100,000.
void Bench::millionFigure()
{
    makeSqlite(millionPath(), kSuppliers, kMillionItems);
    TdtmDBGeral::Settings settings;
    settings.driver = QStringLiteral("QSQLITE");
    settings.database = millionPath();
    openDatabase(settings);
    openScreen();
    ScreenCriteria criteria(m_form);
    criteria.selectLayout(0);
    criteria.enter(CriteriaFile::parse("filial=1\nfornecedor=Todos\n"));
    resetPeak();
    const double ms = saveAs(QDir(m_work).filePath(QStringLiteral("report1m.pdf")), kMillionLines);
    const qint64 peak = peakBytes();
    say(QStringLiteral("report_pdf_1m: %1 ms, %2 páginas, %3 MB")
            .arg(ms, 0, 'f', 0)
            .arg(m_form->rpddPadrao->lastPageCount())
            .arg(QFileInfo(QDir(m_work).filePath(QStringLiteral("report1m.pdf"))).size() / 1e6, 0,
                 'f', 1));
    report({QStringLiteral("report_peak_memory_1m"), peak / 1048576.0, QStringLiteral("MB"),
            std::nullopt, std::nullopt, 150.0});
    closeScreen();
}

// Preview pressed until its first page is painted, against the first page of rows.
void Bench::previewFigure()
{
    activate();
    ScreenCriteria criteria(m_form);
    criteria.selectLayout(0);
    criteria.enter(CriteriaFile::parse("filial=1\nfornecedor=Todos\n"));
    auto *preview = m_form->sbtPreview;
    const QString sql = floorSql(0);

    QList<double> shown;
    QList<double> firstPageFloor;
    for (int i = 0; i < 7; ++i) {
        firstPageFloor << timeCommand(QStringLiteral("sqlite3"),
                                      {sqlitePath(), sql + QStringLiteral(" LIMIT 60")});
        bool painted = false;
        QMetaObject::Connection watch;
        QElapsedTimer timer;
        timer.start();
        // The preview window exists once the click returns; its first paint comes after.
        preview->click();
        ReportPreviewDialog *dialog = m_form->rpddPadrao->lastPreview();
        if (!dialog)
            die(QStringLiteral("a visualização não abriu"));
        // Timed when the page is drawn, not when the event loop gets back here.
        qint64 paintedNs = 0;
        watch = QObject::connect(dialog->pageView(), &ReportPageView::painted, [&](int pages) {
            if (!painted && pages > 0) {
                painted = true;
                paintedNs = timer.nsecsElapsed();
            }
        });
        processUntil([&] { return painted; }, "a primeira página");
        shown << paintedNs / 1e6;
        QObject::disconnect(watch);
        delete dialog; // stops its reading; a closed window would wait for deferred deletion
        QCoreApplication::processEvents();
    }
    report({QStringLiteral("preview_first_page"), median(shown), QStringLiteral("ms"),
            median(firstPageFloor), 2.0, std::nullopt});
}

// A report blocked by a lock another session holds on the table it reads, cancelled from its
// wait dialog: how long the window's thread went without running its events while the report
// waited (a timer ticking every 10 ms), and how long after "Cancelar" the statement was still
// running on the server (the server's own list of running statements, polled every 10 ms).
void Bench::cancelFigure(const TdtmDBGeral::Settings &settings)
{
    activate();
    ScreenCriteria criteria(m_form);
    criteria.selectLayout(0);
    criteria.enter(CriteriaFile::parse("filial=1\nfornecedor=Todos\n"));

    const QString lockerName = QStringLiteral("kmbbench-locker");
    const QString monitorName = QStringLiteral("kmbbench-monitor");
    {
        QSqlDatabase locker = openOwnConnection(settings, lockerName);
        QSqlDatabase monitor = openOwnConnection(settings, monitorName);
        if (!locker.transaction())
            die(locker.lastError().text());
        QSqlQuery lock(locker);
        if (!lock.exec(QStringLiteral("LOCK TABLE ITORCAEVENTO IN ACCESS EXCLUSIVE MODE")))
            die(QStringLiteral("LOCK: ") + lock.lastError().text());
        const auto running = [&] {
            QSqlQuery q(monitor);
            if (!q.exec(QStringLiteral(
                    "SELECT COUNT(*) FROM pg_stat_activity WHERE state = 'active' AND pid <> "
                    "pg_backend_pid() AND datname = current_database()")) ||
                !q.next())
                die(QStringLiteral("pg_stat_activity: ") + q.lastError().text());
            return q.value(0).toInt();
        };

        const QString path = QDir(m_work).filePath(QStringLiteral("cancelado.csv"));
        QList<double> gaps;
        QList<double> gone;
        for (int run = 0; run < 5; ++run) {
            QFile::remove(path);
            QElapsedTimer clock;
            qint64 lastTick = -1;
            qint64 maxGap = 0;
            qint64 clickedAt = -1;
            qint64 goneAt = -1;
            QTimer ticker;
            ticker.setInterval(10);
            QObject::connect(&ticker, &QTimer::timeout, [&] {
                const qint64 now = clock.nsecsElapsed();
                if (lastTick >= 0)
                    maxGap = std::max(maxGap, now - lastTick);
                lastTick = now;
                if (clickedAt < 0) {
                    for (QWidget *top : QApplication::topLevelWidgets()) {
                        auto *dialog = qobject_cast<QProgressDialog *>(top);
                        if (!dialog || !dialog->isVisible())
                            continue;
                        if (running() == 0)
                            return; // not yet waiting on the server
                        for (QPushButton *button : dialog->findChildren<QPushButton *>())
                            if (button->text() == QLatin1String("Cancelar")) {
                                clickedAt = clock.nsecsElapsed();
                                button->click();
                            }
                        return;
                    }
                } else if (goneAt < 0 && running() == 0) {
                    goneAt = clock.nsecsElapsed();
                }
                lastTick = clock.nsecsElapsed(); // the poll itself is not the window's wait
            });
            m_form->setSaveAsPath(path);
            clock.start();
            ticker.start();
            m_form->sbtSalvarComo->click();
            processUntil([&] { return goneAt >= 0; }, "o fim da instrução cancelada", 10000);
            ticker.stop();
            if (clickedAt < 0)
                die(QStringLiteral("o relatório bloqueado não mostrou \"Cancelar\""));
            if (QFile::exists(path))
                die(QStringLiteral("o relatório cancelado deixou %1").arg(path));
            gaps << maxGap / 1e6;
            gone << (goneAt - clickedAt) / 1e6;
        }
        locker.rollback();
        report({QStringLiteral("report_cancel_window_pg"),
                *std::max_element(gaps.begin(), gaps.end()), QStringLiteral("ms"), std::nullopt,
                std::nullopt, 100.0});
        report({QStringLiteral("report_cancel_server_pg"), median(gone), QStringLiteral("ms"),
                std::nullopt, std::nullopt, 1000.0});
        const auto joined = [](const QList<double> &values) {
            QStringList texts;
            for (double v : values)
                texts << QString::number(v, 'f', 1);
            return texts.join(QLatin1String(", "));
        };
        say(QStringLiteral("report_cancel_*_pg: maior intervalo entre eventos da janela em cada "
                           "corrida %1 ms; instrução fora do servidor %2 ms depois de Cancelar")
                .arg(joined(gaps), joined(gone)));
    }
    QSqlDatabase::removeDatabase(lockerName);
    QSqlDatabase::removeDatabase(monitorName);
}

void Bench::run(bool withPostgres, bool withFirebird)
{
    QDir().mkpath(m_work);
    makeSqlite();
    // The PostgreSQL and Firebird figures are pick-list figures: either group runs them.
    const bool postgres =
        withPostgres && (wants(QStringLiteral("postgres")) || wants(QStringLiteral("picklist")) ||
                         wants(QStringLiteral("cancel")));
    if (postgres)
        m_pg = makePostgres();
    const bool firebird =
        withFirebird && (wants(QStringLiteral("firebird")) || wants(QStringLiteral("picklist")));
    if (firebird)
        m_fb = makeFirebird();

    m_config = QDir(m_work).filePath(QStringLiteral("kmb.ini"));
    {
        QSettings ini(m_config, QSettings::IniFormat);
        ini.setValue(QStringLiteral("Reports/Directory"),
                     QDir(m_source).filePath(QStringLiteral("reports")));
        ini.setValue(QStringLiteral("AppServer/Host"), QStringLiteral("127.0.0.1"));
        ini.setValue(QStringLiteral("AppServer/Port"), 1);
    }
    TdtmDBGeral::Settings sqlite;
    sqlite.driver = QStringLiteral("QSQLITE");
    sqlite.database = sqlitePath();
    openDatabase(sqlite);

    m_app = std::make_unique<TApplication>();
    m_app->setConfigFile(m_config);
    m_window = std::make_unique<QMainWindow>();
    m_mdi = new QMdiArea;
    m_window->setCentralWidget(m_mdi);
    m_window->resize(1280, 900);
    m_window->show();
    m_app->setMdiArea(m_mdi);
    m_loader = std::make_unique<ModuleLoader>(m_bin);
    processUntil([this] { return m_window->isVisible(); }, "a janela principal");

    if (wants(QStringLiteral("open_screen")))
        openScreenFigure();

    openScreen();
    if (wants(QStringLiteral("picklist")))
        pickListFigures(QString(), sqlite, true);
    if (wants(QStringLiteral("report")))
        reportFigures();
    if (wants(QStringLiteral("preview")))
        previewFigure();
    closeScreen();
    if (million && wants(QStringLiteral("report"))) {
        millionFigure();
        TdtmDBGeral::Settings sqlite;
        sqlite.driver = QStringLiteral("QSQLITE");
        sqlite.database = sqlitePath();
        openDatabase(sqlite);
    }

    if (postgres) {
        openDatabase(m_pg);
        openScreen();
        if (wants(QStringLiteral("postgres")) || wants(QStringLiteral("picklist")))
            pickListFigures(QStringLiteral("_pg"), m_pg, false);
        if (wants(QStringLiteral("cancel")))
            cancelFigure(m_pg);
        closeScreen();
    } else if (wants(QStringLiteral("postgres")) || wants(QStringLiteral("picklist")) ||
               wants(QStringLiteral("cancel"))) {
        say(QStringLiteral("picklist_*_pg: sem servidor PostgreSQL (PGTEST_HOST, PGTEST_PORT), "
                           "não medido"));
    }
    if (firebird) {
        openDatabase(m_fb);
        openScreen();
        pickListFigures(QStringLiteral("_fb"), m_fb, false);
        closeScreen();
    } else if (wants(QStringLiteral("firebird")) || wants(QStringLiteral("picklist"))) {
        say(QStringLiteral("picklist_*_fb: sem servidor Firebird (FBTEST_HOST, FBTEST_PORT), "
                           "não medido"));
    }
    setDtmDBGeral(nullptr);
}

// Records messages instead of showing boxes; any message stops the benchmark.
class DiePresenter : public MessagePresenter
{
public:
    DiePresenter() { setMessagePresenter(this); }
    ~DiePresenter() override { setMessagePresenter(nullptr); }
    void show(Kind, const QString &text) override { die(QStringLiteral("mensagem: ") + text); }
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Mede a tela KMB61200 e o relatório KMB612 em bancos grandes."));
    parser.addHelpOption();
    const QCommandLineOption workOpt(QStringLiteral("workdir"),
                                     QStringLiteral("Pasta dos bancos e arquivos gerados."),
                                     QStringLiteral("DIR"), QStringLiteral("/tmp/kmb-bench"));
    const QCommandLineOption noPgOpt(QStringLiteral("no-postgres"),
                                     QStringLiteral("Não mede o PostgreSQL."));
    const QCommandLineOption noFbOpt(QStringLiteral("no-firebird"),
                                     QStringLiteral("Não mede o Firebird."));
    const QCommandLineOption onlyOpt(
        QStringLiteral("only"),
        QStringLiteral("Só estes grupos, separados por vírgula: open_screen, picklist, report, "
                       "preview, postgres, firebird, cancel."),
        QStringLiteral("LIST"));
    const QCommandLineOption millionOpt(
        QStringLiteral("million"),
        QStringLiteral("Mede também o PDF de 1.000.000 de linhas (cria o banco na primeira vez)."));
    parser.addOptions({workOpt, noPgOpt, noFbOpt, onlyOpt, millionOpt});
    parser.process(app);

    const bool withPostgres = !parser.isSet(noPgOpt) && !qEnvironmentVariableIsEmpty("PGTEST_HOST");
    const bool withFirebird = !parser.isSet(noFbOpt) && !qEnvironmentVariableIsEmpty("FBTEST_HOST");
    DiePresenter presenter;
    // On a failure the message is printed before anything is torn down.
    auto *bench = new Bench(parser.value(workOpt), QCoreApplication::applicationDirPath(),
                            QStringLiteral(BENCH_SOURCE_DIR));
    bench->million = parser.isSet(millionOpt);
    if (parser.isSet(onlyOpt))
        bench->only = parser.value(onlyOpt).split(QLatin1Char(','), Qt::SkipEmptyParts);
    try {
        bench->run(withPostgres, withFirebird);
    } catch (const EAppError &e) {
        die(e.message());
    } catch (const EAbort &) {
        die(QStringLiteral("ação recusada pela tela"));
    }
    delete bench;
    bool all = true;
    for (const Figure &f : g_figures)
        all = all && f.pass();
    return all ? 0 : 3;
}
