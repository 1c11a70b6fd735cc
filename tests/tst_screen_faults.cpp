// The criteria screen when things around it fail: the database server goes away and comes
// back, the application server never answers, the report definitions are missing or broken, the
// save-as target cannot be written or the disk fills up; and criteria and picked keys that look
// like SQL. Each fault gives the user a message, loses nothing, leaves no partial file, and the
// screen keeps working; input reaches the database only as data.
#include "mask.h"
#include "pesquisalista.h"
#include "reportdesigner.h"
#include "screenfixture.h"
#include "systemerror.h"

#include <QAbstractItemModel>
#include <QCryptographicHash>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// ---------------------------------------------------------------------------------------------
// A database server that can go away: a TCP relay in front of the test server, in a thread of
// its own (the screen's connection blocks the user-interface thread while it waits for rows).
// Down closes every relayed connection and stops listening, as a stopped server would look;
// up listens again on the same port.

class RelayWorker : public QObject
{
public:
    // Only stores where to relay to; no connection to the real server is made until a client
    // connects through the relay.
    RelayWorker(QString host, int port)
        : m_host(std::move(host))
        , m_targetPort(port)
    {}

    // Listening twice is harmless: an already listening server returns true at once. The server is
    // created on first use and parented to the worker, so it lives in the worker's thread. Port 0
    // lets the system choose a free port. A later call with the remembered port reopens that same
    // port, and returns false if something else took it meanwhile.
    bool listen(quint16 port)
    {
        if (m_server && m_server->isListening())
            return true;
        if (!m_server) {
            m_server = new QTcpServer(this);
            // Each new connection is handled in the worker's thread, where the server lives.
            connect(m_server, &QTcpServer::newConnection, this, [this] { accept(); });
        }
        // Bound to the loopback address only, so only local clients reach the relay.
        return m_server->listen(QHostAddress::LocalHost, port);
    }
    // Gives 0 while no server exists, and the bound port once listening succeeded.
    quint16 port() const { return m_server ? m_server->serverPort() : 0; }

    // Closing the server only stops new connections; the already relayed pairs would keep working,
    // so each is aborted as well. The list is copied and emptied first, so the next up starts with
    // no stale sockets. The sockets are deleted later, because they may still be emitting signals
    // that the pipes react to.
    void down()
    {
        m_server->close();
        const auto sockets = m_sockets;
        m_sockets.clear();
        for (QTcpSocket *s : sockets) {
            s->abort();
            s->deleteLater();
        }
    }

private:
    // Drains every pending client. For each, a matching connection to the real server is opened,
    // waiting up to 3 seconds in the relay's thread rather than the test's. If the real server
    // cannot be reached, the client is dropped at once so its caller sees a failure instead of a
    // hang.
    void accept()
    {
        while (QTcpSocket *client = m_server->nextPendingConnection()) {
            auto *server = new QTcpSocket(this);
            server->connectToHost(m_host, quint16(m_targetPort));
            if (!server->waitForConnected(3000)) {
                client->abort();
                client->deleteLater();
                server->deleteLater();
                continue;
            }
            // Both ends are recorded so that down can cut the client side and the server side
            // alike.
            m_sockets << client << server;
            // Two one-way pipes make the relay carry traffic in both directions.
            pipe(client, server);
            pipe(server, client);
        }
    }

    void pipe(QTcpSocket *from, QTcpSocket *to)
    {
        // Bytes are forwarded unchanged and the protocol is never parsed. Giving the target socket
        // as context object ends the connection once that socket is deleted.
        connect(from, &QTcpSocket::readyRead, to, [from, to] { to->write(from->readAll()); });
        // A close on one side is passed on, so a server that hangs up also ends the screen's side.
        connect(from, &QTcpSocket::disconnected, to, [to] { to->disconnectFromHost(); });
    }

    QString m_host;
    int m_targetPort;
    QTcpServer *m_server = nullptr;
    QList<QTcpSocket *> m_sockets;
};

// Owns the relay thread and its worker. Every use of the worker goes through call, so sockets and
// server are only ever touched in the worker's own thread.
class DatabaseRelay
{
    // Runs f in the relay's thread and waits for it.
    template <class F>
    auto call(F f)
    {
        using R = decltype(f());
        // A blocking queued call runs the functor in the worker's thread and returns only after it
        // ran. That is why the result may be captured by reference. It must not be used from the
        // relay thread itself, where it would deadlock.
        if constexpr (std::is_void_v<R>) {
            QMetaObject::invokeMethod(m_worker, f, Qt::BlockingQueuedConnection);
        } else {
            // The result type must be default constructible, since it is filled in by the queued
            // lambda.
            R result{};
            QMetaObject::invokeMethod(
                m_worker, [&] { result = f(); }, Qt::BlockingQueuedConnection);
            return result;
        }
    }

public:
    // The worker is created without a parent so it can be moved to the relay thread.
    DatabaseRelay(const QString &host, int port)
        : m_worker(new RelayWorker(host, port))
    {
        // Moved before the thread starts, so the server and sockets it creates later belong to
        // that thread.
        m_worker->moveToThread(&m_thread);
        // The worker is deleted in its own thread once the thread's event loop ends, which the
        // destructor triggers with quit.
        QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
        m_thread.start();
        // The chosen port is remembered, so up reopens the same port and the screen's connection
        // settings stay valid across an outage.
        call([this] { m_listening = m_worker->listen(0); });
        m_port = call([this] { return m_worker->port(); });
    }
    // Relayed connections are cut before the thread stops. Waiting for the thread means nothing
    // runs on the worker once the relay is gone, and the QThread member is not destroyed while
    // still running.
    ~DatabaseRelay()
    {
        call([this] { m_worker->down(); });
        m_thread.quit();
        m_thread.wait();
    }
    // False when no port could be bound; tests check it before pointing a connection at the relay.
    bool isListening() const { return m_listening; }
    int port() const { return m_port; }
    void down()
    {
        call([this] { m_worker->down(); });
    }
    // True when the relay listens again on its old port; connections made before the outage stay
    // cut.
    bool up()
    {
        return call([this] { return m_worker->listen(quint16(m_port)); });
    }

private:
    QThread m_thread;
    RelayWorker *m_worker;
    bool m_listening = false;
    int m_port = 0;
};

// ---------------------------------------------------------------------------------------------
// The screen as the host opens it, over whatever database the test made current.

class Screen
{
public:
    // The settings go into a kmb.ini inside this screen's own temporary directory before
    // Initialize runs, so every Screen starts from its own configuration and no test sees
    // another's settings.
    explicit Screen(const QString &reportsDir = sourcePath(QStringLiteral("reports")))
    {
        // The temporary directory is declared first, so it already exists here and is removed only
        // after every other member.
        configPath = dir.filePath(QStringLiteral("kmb.ini"));
        setConfig(QStringLiteral("Reports/Directory"), reportsDir);
        setConfig(QStringLiteral("AppServer/Host"), QStringLiteral("127.0.0.1"));
        setConfig(QStringLiteral("AppServer/Port"), 1);
        app.setConfigFile(configPath);
        Initialize();
    }
    // The forms go before Finalize. The global pick lists are emptied because they outlive the
    // screen, and a later test would otherwise start with this test's picks.
    ~Screen()
    {
        app.destroyForms();
        Finalize();
        for (QString *list : {&LisCli, &LisForn, &LisEvento, &LisServ, &LisProd})
            list->clear();
    }
    // IniProc builds the form, which is then taken from the global frmRelForn. The window is
    // activated and awaited because focus-driven behaviour, such as leaving the branch edit with
    // Tab, needs an active window. Messages raised while opening are cleared, so tests count only
    // their own.
    TfrmRelForn *open()
    {
        IniProc();
        form = frmRelForn;
        form->activateWindow();
        QApplication::setActiveWindow(form);
        if (!QTest::qWaitForWindowActive(form))
            qWarning("screen window did not become active");
        presenter.clear();
        return form;
    }
    // The QSettings temporary is destroyed at the end of the statement, which writes the value to
    // the file. The application then rereads the whole file.
    void setConfig(const QString &key, const QVariant &value)
    {
        QSettings(configPath, QSettings::IniFormat).setValue(key, value);
        app.setConfigFile(configPath);
    }
    // The target path is handed to the form directly, so no file dialog opens. The button click
    // runs the save, and processEvents then delivers what the save posted before the test checks
    // its outcome.
    void saveAs(const QString &path)
    {
        form->setSaveAsPath(path);
        form->sbtSalvarComo->click();
        QApplication::processEvents();
    }

    QTemporaryDir dir;
    QString configPath;
    TApplication app;
    // Records the screen's messages instead of showing them; tests read its entries and texts.
    RecordingPresenter presenter;
    TfrmRelForn *form = nullptr;
};

// Leaves the branch edit with a code typed in it, as the user would with Tab.
void typeBranch(TfrmRelForn *form, const QString &typed)
{
    // Focus comes first so that the later Tab really leaves the edit and fires its exit check. The
    // old text is removed with key events, so every typed key passes through the edit's own input
    // rules.
    form->medCDFilial->setFocus();
    QApplication::processEvents();
    form->medCDFilial->selectAll();
    QTest::keyClick(form->medCDFilial, Qt::Key_Delete);
    QTest::keyClicks(form->medCDFilial, typed);
    // Tab leaves the field the way a user would, which runs the branch lookup.
    QTest::keyClick(form->medCDFilial, Qt::Key_Tab);
    QApplication::processEvents();
}

// Unlike typeBranch, focus is not moved away afterwards, so any exit check runs only when the test
// moves focus itself. The cursor is put at the start, so typing begins at the first position
// whatever the delete left behind.
void typeInto(QLineEdit *edit, const QString &typed)
{
    edit->setFocus();
    QApplication::processEvents();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    edit->setCursorPosition(0);
    QTest::keyClicks(edit, typed);
}

// Maps the focused inner widget to the screen control that holds it, and names that control. The
// result is empty when controlOf gives null.
QString controlWithFocus(TfrmRelForn *form)
{
    QWidget *c = form->controlOf(QApplication::focusWidget());
    return c ? c->objectName() : QString();
}

// Every entry of a directory, hidden ones (a temporary file of a save) included.
QStringList entriesOf(const QString &path)
{
    // Sorted by name, and without . and .., so two listings of the same content compare equal and
    // an empty folder gives an empty list.
    return QDir(path).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Answers the next pick list: hands the open dialog to the test, which picks or cancels.
class PickListAnswer
{
public:
    // The pick list opens modal, so the click that opens it does not return until the dialog
    // closes. This timer polls every 10 ms and fires from the dialog's own event loop. It must be
    // created before the click and outlive it. If no dialog ever appears, shown stays 0 and the
    // timer goes with the object.
    explicit PickListAnswer(std::function<void(QDialog *)> answer)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, answer] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<QDialog *>(w);
                // Only a visible dialog named PesquisaListaDialog is answered; the screen and any
                // other top-level window are skipped.
                if (!dialog || !dialog->isVisible() ||
                    dialog->objectName() != QLatin1String("PesquisaListaDialog"))
                    continue;
                // Stopped before answering, so nested event loops run by the answer, such as a
                // message box, cannot hand the same dialog over a second time; shown therefore
                // counts dialogs, at most one.
                m_timer.stop();
                ++shown;
                answer(dialog);
                return;
            }
        });
        m_timer.start();
    }
    int shown = 0;

private:
    QTimer m_timer;
};

// The dialog's rows are those of the model behind its table named resultView.
QAbstractItemModel *rowsOf(QDialog *dialog)
{
    return dialog->findChild<QTableView *>(QStringLiteral("resultView"))->model();
}

void filterPickList(QDialog *dialog, const QString &text)
{
    auto *filter = dialog->findChild<QLineEdit *>(QStringLiteral("filterEdit"));
    filter->setText(text);
    QTest::keyClick(filter, Qt::Key_Return); // filters at once
}

void pickRowAndOk(QDialog *dialog, int row)
{
    QAbstractItemModel *model = rowsOf(dialog);
    // A row is picked by checking its first column through the check-state role, not by selecting
    // it.
    model->setData(model->index(row, 0), Qt::Checked, Qt::CheckStateRole);
    dialog->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
}

void cancel(QDialog *dialog)
{
    dialog->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
}

// ---------------------------------------------------------------------------------------------
// Data

QString readText(const QString &path)
{
    // A file that cannot be opened reads as an empty string, which parses to no rows, so a missing
    // output fails the row comparisons instead of throwing.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Parses CSV where quoted fields may hold commas, line breaks and doubled quotes. A carriage
// return outside quotes is dropped, and a final line without a newline still counts. For example,
// a,"b""c" followed by a newline gives one row, a and b"c. The newline then clears any, so no
// empty row follows.
QList<QStringList> parseCsv(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Any character, a carriage return included, marks the current line as having content.
        any = true;
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Inside quotes, two quotes in a row stand for one literal quote; a single quote
                // ends the quoted part.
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
        } else if (c == QLatin1Char('\n')) {
            row << field;
            rows << row;
            row.clear();
            field.clear();
            any = false;
        } else if (c != QLatin1Char('\r')) {
            field += c;
        }
    }
    // The last line is added only if it had content, so a trailing newline adds no empty row.
    if (any) {
        row << field;
        rows << row;
    }
    return rows;
}

// The values of one column of a CSV report, by its heading.
QStringList csvColumn(const QList<QStringList> &rows, const QString &heading)
{
    // The first row is taken as the headings, and the column is found by its exact text. A missing
    // heading, or a row too short for the column, gives "?" for that row. For example, a missing
    // heading with five data rows gives five question marks, which fails the comparison visibly.
    QStringList values;
    if (rows.isEmpty())
        return values;
    const qsizetype c = rows.first().indexOf(heading);
    for (qsizetype r = 1; r < rows.size(); ++r)
        values << (c >= 0 && c < rows.at(r).size() ? rows.at(r).at(c) : QStringLiteral("?"));
    return values;
}

// The tables whose contents must stay the same; tableDigests reads each of them.
const QStringList kTables = {"FILIAL",  "TIPOEVENTO", "TIPOSERVEVEN", "FORNECEDOR",
                             "CLIENTE", "PRODUTO",    "ORCAEVENTO",   "ITORCAEVENTO"};

// Row count and a digest of every table's rows, in any order.
QMap<QString, QString> tableDigests(QSqlDatabase db)
{
    // A table that cannot be read gets "error: " plus the driver's text in place of a digest, so
    // before and after still compare. Values of a row are joined with the unit separator 0x1f and
    // rows with the record separator 0x1e. Rows are sorted first, so the order the server returns
    // them in does not change the digest. A result reads like "3 rows, " followed by the hex
    // SHA-256.
    QMap<QString, QString> digests;
    for (const QString &table : kTables) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT * FROM %1").arg(table))) {
            digests[table] = QStringLiteral("error: ") + q.lastError().text();
            continue;
        }
        QStringList rows;
        while (q.next()) {
            QStringList values;
            for (int c = 0; c < q.record().count(); ++c)
                values << q.value(c).toString();
            rows << values.join(QChar(0x1f));
        }
        rows.sort();
        digests[table] =
            QStringLiteral("%1 rows, %2")
                .arg(rows.size())
                .arg(QString::fromLatin1(QCryptographicHash::hash(rows.join(QChar(0x1e)).toUtf8(),
                                                                  QCryptographicHash::Sha256)
                                             .toHex()));
    }
    return digests;
}

void insertRow(QSqlDatabase db, const QString &table, const QStringList &columns,
               const QVariantList &values)
{
    // One placeholder is made per column and the values are bound in order, so values must match
    // columns in count and order. Only table and column names become part of the SQL text; every
    // value reaches the database as a bound parameter.
    QSqlQuery q(db);
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    if (!q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))))
        throw EAppError(q.lastError().text());
    for (const QVariant &v : values)
        q.addBindValue(v);
    // A failing prepare or exec throws EAppError with the driver's text, which the caller turns
    // into a test failure.
    if (!q.exec())
        throw EAppError(q.lastError().text());
}

QString fileText(const QString &path)
{
    // Throws instead of returning empty text, so a missing schema or fixture stops the setup
    // loudly rather than loading nothing.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EAppError(QStringLiteral("arquivo não encontrado: ") + path);
    return QString::fromUtf8(f.readAll());
}

void loadSchemaAndFixture(QSqlDatabase db)
{
    // The schema comes first because the fixture inserts into the tables it creates.
    execSqlStatements(db, fileText(sourcePath(QStringLiteral("db/schema.sql"))));
    execSqlStatements(db,
                      fileText(sourcePath(QStringLiteral("tests/fixtures/report_fixture.sql"))));
}

// Budgets enough for an output file of some hundred KiB: n budgets of 5 items each.
void insertManyBudgets(QSqlDatabase db, int budgets)
{
    // Everything goes in one transaction. Budget numbers are the index plus 1000, padded with
    // zeros to ten digits, so the first is 0000001000. 600 budgets of 5 items each give 3000
    // items.
    db.transaction();
    QSqlQuery head(db);
    head.prepare(QStringLiteral("INSERT INTO ORCAEVENTO (CDFILIAL, NRORCAEVENTO, DTEVENTO, "
                                "CDCLIENTE, CDTIPOEVENTO) VALUES ('0001', ?, '2024-05-01', "
                                "'CL1', 'CAS')"));
    QSqlQuery item(db);
    item.prepare(QStringLiteral("INSERT INTO ITORCAEVENTO (CDFILIAL, NRORCAEVENTO, NRITEM, "
                                "CDTPSERVEVEN, CDFORNECED, CDPRODUTO, QTITEM, VRUNITARIO) VALUES "
                                "('0001', ?, ?, 'BUF', 'F001', 'P1', 3, 12.50)"));
    for (int b = 0; b < budgets; ++b) {
        const QString number = QStringLiteral("%1").arg(1000 + b, 10, 10, QLatin1Char('0'));
        head.addBindValue(number);
        head.exec();
        for (int i = 1; i <= 5; ++i) {
            item.addBindValue(number);
            item.addBindValue(i);
            item.exec();
        }
    }
    db.commit();
}

// A folder that cannot be written: without write permission, and for root (whom permissions
// do not stop) also immutable. Undone when the guard goes.
class ReadOnlyFolder
{
public:
    // The folder is created if needed, then left with read and search permission for its owner
    // only. Root ignores permission bits, so for root the immutable flag is also set, and the
    // result is recorded.
    explicit ReadOnlyFolder(const QString &path)
        : m_path(path)
    {
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        if (geteuid() == 0)
            m_immutable = setImmutable(true);
    }
    // The immutable flag comes off first, because while it is set even the permission change
    // fails. Restoring write permission lets the temporary directory around the folder be removed.
    ~ReadOnlyFolder()
    {
        if (m_immutable)
            setImmutable(false);
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
    }
    // For other users the permissions are enough; for root only the immutable flag stops writes.
    // False means the folder may still be writable and the test skips.
    bool isReadOnly() const { return geteuid() != 0 || m_immutable; }

private:
    // Reads the directory's inode flags, sets or clears the immutable bit, and writes them back.
    // It gives false if the directory cannot be opened or either ioctl fails, for example on a
    // file system without these flags. The descriptor is closed on both paths.
    bool setImmutable(bool on)
    {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }
    QString m_path;
    bool m_immutable = false;
};

// ---------------------------------------------------------------------------------------------
// The full-disk run: the same executable, started as a child with a file size limit, saves the
// report once with the limit and once after it was lifted, and tells the parent what it saw.

const char *const kChildVariable = "KMB_FAULTS_CHILD";

int fullDiskChild()
{
    // Both paths come from the environment the parent set before starting this process.
    const QString database = qEnvironmentVariable("KMB_FAULTS_DB");
    const QString target = qEnvironmentVariable("KMB_FAULTS_TARGET");
    QJsonObject out;
    {
        // The database, screen and form live in this scope, so they are gone before the report
        // goes out. The screen is destroyed before the database it reads.
        TdtmDBGeral dtm;
        TdtmDBGeral::Settings settings;
        settings.database = database;
        // Exit code 10 tells the parent the database would not open; the parent sees a nonzero
        // code and fails.
        if (!dtm.open(settings))
            return 10;
        setDtmDBGeral(&dtm);
        Screen screen;
        TfrmRelForn *form = screen.open();
        form->medCDFilial->setText(QStringLiteral("1"));

        // Each run starts with no messages, saves to the same target, and records what the user
        // was told. It also lists every entry of the target's folder, which catches partial or
        // temporary files, and records the target's size, which is 0 if it is missing.
        auto run = [&](const char *name) {
            screen.presenter.clear();
            screen.saveAs(target);
            QJsonObject result;
            result[QStringLiteral("messages")] =
                QJsonArray::fromStringList(screen.presenter.texts());
            result[QStringLiteral("files")] =
                QJsonArray::fromStringList(entriesOf(QFileInfo(target).absolutePath()));
            result[QStringLiteral("size")] = QFileInfo(target).size();
            out[QLatin1String(name)] = result;
        };
        run("limited");
        // Space again: the limit goes back up to what the parent had.
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_FSIZE, &limit);
        run("unlimited");
        setDtmDBGeral(nullptr);
    }
    // The result goes to standard output as one compact JSON line, which the parent parses whole;
    // anything else written there would spoil it.
    QFile stdOut;
    stdOut.open(stdout, QIODevice::WriteOnly);
    stdOut.write(QJsonDocument(out).toJson(QJsonDocument::Compact) + '\n');
    return 0;
}

// Both enums are declared as metatypes so they can serve as data columns read with QFETCH.
enum class Action { BranchLookup, PickList, Report };
enum class Outage { ServerDown, SessionEnded };

} // namespace

Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Outage)

class tst_ScreenFaults : public QObject
{
    Q_OBJECT

    // Ends every session of the screen's database but the caller's own, as a server restart
    // or an administrator would, and waits until they are gone.
    static bool endSessions(QSqlDatabase direct)
    {
        // Terminates every other session of the current database, those made through the relay
        // included, and leaves the caller's own. It then polls up to 100 times, 20 ms apart, about
        // two seconds in all, until none is left. False if the query fails or sessions remain.
        QSqlQuery q(direct);
        if (!q.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                   "WHERE datname = current_database() AND pid <> "
                                   "pg_backend_pid()")))
            return false;
        for (int i = 0; i < 100; ++i) {
            QSqlQuery left(direct);
            if (left.exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = "
                                         "current_database() AND pid <> pg_backend_pid()")) &&
                left.next() && left.value(0).toInt() == 0)
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    // A database failure is recognised by two Portuguese phrases in the message, so changing the
    // screen's wording means changing this too.
    static bool isDatabaseFailure(const QString &text)
    {
        return text.contains(QStringLiteral("banco de dados")) ||
               text.contains(QStringLiteral("consulta do relatório"));
    }

private slots:
    // A time zone is set only when none is given, and tzset makes the C library reread it, so date
    // handling does not depend on the machine.
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("TZ")) {
            qputenv("TZ", "America/Sao_Paulo");
            tzset();
        }
    }

    // --- The database server goes away while the screen is open --------------------------

    void databaseLost_data()
    {
        // Each of the three actions is run against both kinds of outage, six rows in all.
        QTest::addColumn<Action>("action");
        QTest::addColumn<Outage>("outage");
        QTest::newRow("branch lookup, server stopped")
            << Action::BranchLookup << Outage::ServerDown;
        QTest::newRow("branch lookup, session ended")
            << Action::BranchLookup << Outage::SessionEnded;
        QTest::newRow("pick list, server stopped") << Action::PickList << Outage::ServerDown;
        QTest::newRow("pick list, session ended") << Action::PickList << Outage::SessionEnded;
        QTest::newRow("report, server stopped") << Action::Report << Outage::ServerDown;
        QTest::newRow("report, session ended") << Action::Report << Outage::SessionEnded;
    }
    void databaseLost()
    {
        QFETCH(Action, action);
        QFETCH(Outage, outage);
        // The direct connection bypasses the relay. It loads the data and ends sessions, so it
        // keeps working while the screen's connection through the relay is cut.
        REQUIRE_PG_OR_SKIP();
        const TdtmDBGeral::Settings real =
            PgServer::freshDatabase(QStringLiteral("tst_screen_faults"));
        TdtmDBGeral direct;
        QVERIFY2(direct.open(real), qPrintable(direct.lastError()));
        loadSchemaAndFixture(direct.database());

        // The screen's connection points at the relay's local port, so taking the relay down cuts
        // exactly that connection.
        DatabaseRelay relay(real.host, real.port);
        QVERIFY(relay.isListening());
        TdtmDBGeral dtm;
        TdtmDBGeral::Settings viaRelay = real;
        viaRelay.host = QStringLiteral("127.0.0.1");
        viaRelay.port = relay.port();
        QVERIFY2(dtm.open(viaRelay), qPrintable(dtm.lastError()));
        setDtmDBGeral(&dtm);
        // Clears the global database on every way out of the test, failures included, so the next
        // test cannot use a closed connection.
        const auto forget = qScopeGuard([] { setDtmDBGeral(nullptr); });

        Screen screen;
        TfrmRelForn *form = screen.open();
        const QString csv = screen.dir.filePath(QStringLiteral("saida/relatorio.raw.csv"));
        QDir().mkpath(QFileInfo(csv).absolutePath());
        // A stopped server is the relay going down. An ended session leaves the server up and
        // kills the session from the server side.
        const auto cut = [&] {
            if (outage == Outage::ServerDown)
                relay.down();
            else
                QVERIFY(endSessions(direct.database()));
        };

        // The action, first just after the database went away and again once it is back; true
        // when it did its work.
        bool inDialog = false;
        const auto act = [&](bool first) {
            switch (action) {
            // Typing branch code 1 works when the branch name from the fixture appears.
            case Action::BranchLookup:
                typeBranch(form, QStringLiteral("1"));
                return form->edtNmFilial->text() == QStringLiteral("Matriz São Paulo");
            // The dialog is filtered to one supplier and its first row picked. The first time
            // there is a short wait, so a dialog that would open late is still seen. It works only
            // if exactly one dialog showed and the pick list then holds just F001.
            case Action::PickList: {
                PickListAnswer answer([&](QDialog *dialog) {
                    inDialog = true;
                    filterPickList(dialog, QStringLiteral("Fornecedor Um"));
                    pickRowAndOk(dialog, 0);
                });
                form->sbtFornecedor->click();
                QApplication::processEvents();
                if (first)
                    QTest::qWait(50); // time enough for a dialog to show, if one does
                return answer.shown == 1 && pickListKeys(LisForn) == QStringList{"F001"};
            }
            // The original parameter handler is wrapped, not replaced, so the parameters are still
            // filled. It is put back after the save, so the second run and anything later use it
            // unchanged. Success means the CSV lists the five budget numbers the fixture gives for
            // branch 1.
            case Action::Report: {
                // The checks pass (their branch lookup runs first); the connection goes just
                // before the report's own query.
                const TBeforeGetQueryParamsEvent fill = form->rpddPadrao->BeforeGetQueryParams;
                form->rpddPadrao->BeforeGetQueryParams = [&, fill](TParams *p, bool &go) {
                    fill(p, go);
                    if (first)
                        cut();
                };
                screen.saveAs(csv);
                form->rpddPadrao->BeforeGetQueryParams = fill;
                return csvColumn(parseCsv(readText(csv)), QStringLiteral("Orçamento")) ==
                       QStringList(
                           {"0000000001", "0000000001", "0000000002", "0000000002", "0000000003"});
            }
            }
            return false;
        };

        // The pick-list action needs the supplier list chosen, and the report needs a branch code.
        // Both are set while the connection still works.
        if (action == Action::PickList)
            form->rbtLisForn->click();
        if (action == Action::Report)
            form->medCDFilial->setText(QStringLiteral("1"));
        // The report cuts the connection inside its own run; the other actions start after the
        // cut.
        if (action != Action::Report)
            cut();
        const bool worked = act(true);

        // When it worked the test ends here; otherwise the check fails. So what follows runs only
        // for the stopped server.
        if (outage == Outage::SessionEnded) {
            // The server is there: the next use opens a new session and works, unnoticed.
            QVERIFY2(worked && screen.presenter.entries.isEmpty(),
                     qPrintable(screen.presenter.texts().join(QLatin1Char('\n'))));
            if (worked)
                return;
        }

        // With the server stopped, nothing must have worked. There is exactly one error message
        // naming the database, no dialog was opened, nothing was picked, and the output folder
        // holds no file, whole or partial.
        QVERIFY(!worked);
        // One message, saying that the database failed; nothing picked, written or shown.
        QCOMPARE(screen.presenter.entries.size(), 1);
        QCOMPARE(screen.presenter.entries.first().kind, MessagePresenter::Kind::Error);
        QVERIFY2(isDatabaseFailure(screen.presenter.entries.first().text),
                 qPrintable(screen.presenter.entries.first().text));
        QVERIFY(!inDialog);
        QCOMPARE(LisForn, QString());
        QCOMPARE(entriesOf(QFileInfo(csv).absolutePath()), QStringList());
        // A failed lookup leaves the name empty and puts focus back on the branch edit. QTRY
        // waits, because focus may move only after queued events.
        if (action == Action::BranchLookup) {
            QCOMPARE(form->edtNmFilial->text(), QString());
            QTRY_COMPARE(controlWithFocus(form), QStringLiteral("medCDFilial"));
        }
        // The screen is still there and answers: no dialog left open, no busy cursor, edits
        // react.
        QVERIFY(form->isVisible() && form->isEnabled());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // Typing in the first budget edit copies it to the second, which shows the screen's
        // handlers still run. Both are cleared so the report's second run is not limited by them.
        form->medDeOrc->setText(QStringLiteral("7"));
        QCOMPARE(form->medAteOrc->text(), QStringLiteral("7"));
        form->medDeOrc->clear();
        form->medAteOrc->clear();

        // The server is back: the same action works, without restarting anything.
        QVERIFY(relay.up());
        screen.presenter.clear();
        QVERIFY2(act(false), qPrintable(screen.presenter.texts().join(QLatin1Char('\n'))));
        QCOMPARE(screen.presenter.texts(), QStringList());
    }

    void pickListOpenWhenServerStops()
    {
        REQUIRE_PG_OR_SKIP();
        const TdtmDBGeral::Settings real =
            PgServer::freshDatabase(QStringLiteral("tst_screen_faults_dialog"));
        TdtmDBGeral direct;
        QVERIFY2(direct.open(real), qPrintable(direct.lastError()));
        loadSchemaAndFixture(direct.database());
        DatabaseRelay relay(real.host, real.port);
        TdtmDBGeral dtm;
        TdtmDBGeral::Settings viaRelay = real;
        viaRelay.host = QStringLiteral("127.0.0.1");
        viaRelay.port = relay.port();
        QVERIFY2(dtm.open(viaRelay), qPrintable(dtm.lastError()));
        setDtmDBGeral(&dtm);
        const auto forget = qScopeGuard([] { setDtmDBGeral(nullptr); });
        Screen screen;
        TfrmRelForn *form = screen.open();
        // A supplier is already picked before the dialog opens, so the test can tell whether
        // Cancel kept it.
        LisForn = pickListToString({QStringLiteral("F001")});
        form->rbtLisForn->click();

        // The list is open when the server goes: filtering says so and the list stays open;
        // Cancel keeps the earlier pick.
        QStringList messagesInDialog;
        bool stillOpen = false;
        // The relay goes down while the dialog is open, so the filter's query fails inside the
        // dialog. The messages and the dialog's visibility are read before Cancel closes it.
        PickListAnswer first([&](QDialog *dialog) {
            relay.down();
            filterPickList(dialog, QStringLiteral("Eventos"));
            messagesInDialog = screen.presenter.texts();
            stillOpen = dialog->isVisible();
            cancel(dialog);
        });
        form->sbtFornecedor->click();
        QApplication::processEvents();
        QCOMPARE(first.shown, 1);
        QCOMPARE(messagesInDialog.size(), 1);
        QVERIFY2(isDatabaseFailure(messagesInDialog.first()), qPrintable(messagesInDialog.first()));
        QVERIFY(stillOpen);
        QCOMPARE(LisForn, pickListToString({QStringLiteral("F001")}));
        QCOMPARE(QApplication::overrideCursor(), nullptr);

        // Back: the same filter finds its row and the pick is added to the earlier one.
        QVERIFY(relay.up());
        screen.presenter.clear();
        int rowsWhenBack = -1;
        PickListAnswer second([&](QDialog *dialog) {
            filterPickList(dialog, QStringLiteral("Eventos"));
            rowsWhenBack = rowsOf(dialog)->rowCount();
            pickRowAndOk(dialog, 0);
        });
        form->sbtFornecedor->click();
        QApplication::processEvents();
        QCOMPARE(second.shown, 1);
        QCOMPARE(screen.presenter.texts(), QStringList());
        QCOMPARE(rowsWhenBack, 1);
        QCOMPARE(pickListKeys(LisForn), QStringList({"F001", "F,03"}));
    }

    // --- The application server never answers ---------------------------------------------

    void screenWorksWhileTheApplicationServerIsSilent()
    {
        // A server that accepts the connection and never answers the handshake.
        QTcpServer silent;
        // The listener accepts connections but never reads or writes, so the screen's handshake to
        // the application server stays pending. Accepted sockets are kept so the test can watch
        // them, and deleted when the test ends.
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        QList<QTcpSocket *> accepted;
        connect(&silent, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *s = silent.nextPendingConnection())
                accepted << s;
        });
        const auto drop = qScopeGuard([&] { qDeleteAll(accepted); });
        // The SQLite database with the fixture stays alive for the whole test, for both openings
        // of the screen.
        TempSqliteDb db;
        db.execFile(sourcePath(QStringLiteral("tests/fixtures/report_fixture.sql")));
        Screen screen;
        // Set before open, so the screen connects to the silent listener instead of the default
        // address.
        screen.setConfig(QStringLiteral("AppServer/Port"), silent.serverPort());

        // IniProc comes back with the handshake still pending, and the screen does its work
        // meanwhile; the handshake then gives up on its own, without a message.
        TfrmRelForn *form = screen.open();
        // The form is visible and the save works while the handshake is still pending. The CSV has
        // six rows, one heading and five data rows. No message is shown.
        QVERIFY(form->isVisible());
        QVERIFY(form->netRelForn->isConnecting());
        const QString csv = screen.dir.filePath(QStringLiteral("r.csv"));
        form->medCDFilial->setText(QStringLiteral("1"));
        screen.saveAs(csv);
        QCOMPARE(screen.presenter.texts(), QStringList());
        QCOMPARE(parseCsv(readText(csv)).size(), 6);
        QTRY_COMPARE(accepted.size(), 1);
        // The handshake is given up to 5 seconds to end on its own. The screen must end up
        // unconnected and must not tell the user.
        QTRY_VERIFY_WITH_TIMEOUT(!form->netRelForn->isConnecting(), 5000);
        QVERIFY(!form->netRelForn->Connected());
        QCOMPARE(screen.presenter.texts(), QStringList());
        // The QPointer becoming null shows the form was actually deleted after close.
        QPointer<TfrmRelForn> guard = form;
        form->close();
        QTRY_VERIFY(guard.isNull());

        // Closed while still waiting: the screen goes, its connection with it, nothing shown.
        form = screen.open();
        // Closed while the handshake still waits: the listener's second socket going unconnected
        // shows the screen's side closed the connection together with the form.
        QVERIFY(form->netRelForn->isConnecting());
        guard = form;
        form->close();
        QTRY_VERIFY(guard.isNull());
        QTRY_COMPARE(accepted.size(), 2);
        QTRY_COMPARE(accepted.last()->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(screen.presenter.texts(), QStringList());
    }

    // --- Report definitions ---------------------------------------------------------------

    void reportDefinitionFaults_data()
    {
        // An empty atOpen means no message at opening. An empty atAction means only that one
        // message comes with the save-as.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("atOpen");   // parts of the message shown at opening
        QTest::addColumn<QStringList>("atAction"); // parts of the message of a save-as
        QTest::newRow("folder missing")
            << "missing"
            << QStringList{"O arquivo contendo a definição do relatório de código 'KMB612' não "
                           "foi encontrado no diretório",
                           "nao-existe"}
            << QStringList{"código 'KMB612' não foi encontrado", "nao-existe"};
        QTest::newRow("malformed definition")
            << "malformed"
            << QStringList{"Definição de relatório inválida", "KMB612_1.json", "JSON inválido"}
            << QStringList{};
        QTest::newRow("declared parameter nobody sets")
            << "unset" << QStringList{} << QStringList{"P_EXTRA"};
    }
    void reportDefinitionFaults()
    {
        QFETCH(QString, fault);
        QFETCH(QStringList, atOpen);
        QFETCH(QStringList, atAction);
        TempSqliteDb db;
        db.execFile(sourcePath(QStringLiteral("tests/fixtures/report_fixture.sql")));
        QTemporaryDir defs;
        QString reportsDir = defs.path();
        // The real definition from the source tree is the base of the two broken ones.
        const QByteArray standard =
            fileText(sourcePath("reports/KMB612/KMB612_1_orcamento.json")).toUtf8();
        // Missing points the reports setting at a subfolder that does not exist. Malformed writes
        // the first half of the real definition. Unset adds a parameter the screen never fills.
        if (fault == QLatin1String("missing")) {
            reportsDir = defs.filePath(QStringLiteral("nao-existe"));
        } else if (fault == QLatin1String("malformed")) {
            QFile f(defs.filePath(QStringLiteral("KMB612_1.json")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(standard.left(standard.size() / 2)); // cut in the middle, as a failed copy
        } else {
            // A layout whose query declares a parameter the screen knows nothing of.
            QByteArray changed = standard;
            changed.replace("WHERE O.CDFILIAL = :P_CDFILIAL",
                            "WHERE O.CDFILIAL = :P_CDFILIAL AND :P_EXTRA = ''");
            // Proves the replaced text was present; otherwise the layout would stay unchanged and
            // the test would check nothing.
            QVERIFY(changed != standard);
            QFile f(defs.filePath(QStringLiteral("KMB612_1.json")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(changed);
        }

        // IniProc is called directly rather than through open, because open clears the messages,
        // and here the opening's message is what is checked.
        Screen screen(reportsDir);
        IniProc();
        TfrmRelForn *form = frmRelForn;
        QVERIFY(form && form->isVisible()); // the screen opens all the same
        const QStringList opening = screen.presenter.texts();
        // At most one message at opening, holding every expected part; none when atOpen is empty.
        QCOMPARE(opening.size(), atOpen.isEmpty() ? 0 : 1);
        for (const QString &part : atOpen)
            QVERIFY2(opening.first().contains(part), qPrintable(opening.first()));
        // Set by hand because open was not used, and saveAs works through this field.
        screen.form = form;

        // A save-as says why it cannot run and writes nothing; the screen stays usable.
        screen.presenter.clear();
        form->medCDFilial->setText(QStringLiteral("1"));
        const QString out = screen.dir.filePath(QStringLiteral("saida"));
        QDir().mkpath(out);
        screen.saveAs(out + QStringLiteral("/r.csv"));
        // Exactly one message, and the output folder stays empty. No dialog or busy cursor is left
        // behind.
        QCOMPARE(screen.presenter.entries.size(), 1);
        for (const QString &part : atAction)
            QVERIFY2(screen.presenter.texts().first().contains(part),
                     qPrintable(screen.presenter.texts().first()));
        QCOMPARE(entriesOf(out), QStringList());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        screen.presenter.clear();
        // Preview fails the same way: one message and no preview built.
        form->sbtPreview->click();
        QApplication::processEvents();
        QCOMPARE(screen.presenter.entries.size(), 1);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(!form->rpddPadrao->lastPreview());

        // Once the definitions are right, the screen opened again runs the report.
        QPointer<TfrmRelForn> guard = form;
        // Closing deletes the form. With the real definitions configured, a new opening lists two
        // reports and the same save writes only r.csv.
        form->close();
        QTRY_VERIFY(guard.isNull());
        screen.setConfig(QStringLiteral("Reports/Directory"),
                         sourcePath(QStringLiteral("reports")));
        form = screen.open();
        QCOMPARE(form->cbbReportNames->count(), 2);
        form->medCDFilial->setText(QStringLiteral("1"));
        screen.saveAs(out + QStringLiteral("/r.csv"));
        QCOMPARE(screen.presenter.texts(), QStringList());
        QCOMPARE(entriesOf(out), QStringList{"r.csv"});
    }

    // --- Save as ----------------------------------------------------------------------------

    void saveAsIntoUnwritableFolder_data()
    {
        // A folder without write permission, a system folder, and a path that is really a file.
        QTest::addColumn<QString>("folder");
        QTest::newRow("read-only folder") << "somenteleitura";
        QTest::newRow("system folder") << "/sys";
        QTest::newRow("folder that is a file") << "arquivo.txt";
    }
    void saveAsIntoUnwritableFolder()
    {
        QFETCH(QString, folder);
        TempSqliteDb db;
        db.execFile(sourcePath(QStringLiteral("tests/fixtures/report_fixture.sql")));
        Screen screen;
        TfrmRelForn *form = screen.open();
        form->medCDFilial->setText(QStringLiteral("1"));
        const QString base = screen.dir.filePath(QStringLiteral("base"));
        QDir().mkpath(base);
        std::unique_ptr<ReadOnlyFolder> readOnly;
        // The absolute row is used as it stands; the others are made under this test's own base
        // folder.
        QString dir = QDir::isAbsolutePath(folder) ? folder : QDir(base).filePath(folder);
        if (folder == QLatin1String("somenteleitura")) {
            readOnly = std::make_unique<ReadOnlyFolder>(dir);
            if (!readOnly->isReadOnly())
                QSKIP("running as root on a file system without the immutable flag");
        } else if (folder == QLatin1String("arquivo.txt")) {
            // An empty file is created under the folder's name, so the target's parent is a file.
            QFile f(dir);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // The folder's entries before the save, compared after it to show nothing was added.
        const QStringList before = entriesOf(dir);
        const QString target = dir + QStringLiteral("/relatorio.csv");
        screen.saveAs(target);
        // One message naming the failure and the target path in native separators. The folder is
        // unchanged, no path is recorded as saved, and no busy cursor remains.
        QCOMPARE(screen.presenter.entries.size(), 1);
        const QString message = screen.presenter.entries.first().text;
        QVERIFY2(message.contains(QStringLiteral("Não foi possível gravar o arquivo")),
                 qPrintable(message));
        QVERIFY2(message.contains(QDir::toNativeSeparators(target)), qPrintable(message));
        qInfo("%s", qPrintable(message));
        QCOMPARE(entriesOf(dir), before);
        QCOMPARE(form->lastSavedPath(), QString());
        QCOMPARE(QApplication::overrideCursor(), nullptr);

        // Another folder: the same save works.
        readOnly.reset();
        screen.presenter.clear();
        // The same save into a writable folder gives no message and a six-row CSV.
        screen.saveAs(base + QStringLiteral("/relatorio.csv"));
        QCOMPARE(screen.presenter.texts(), QStringList());
        QCOMPARE(parseCsv(readText(base + QStringLiteral("/relatorio.csv"))).size(), 6);
    }

    void saveAsOntoFullDisk_data()
    {
        // The same fault is checked for three output kinds, one per suffix.
        QTest::addColumn<QString>("suffix");
        QTest::newRow("csv") << "csv";
        QTest::newRow("raw csv") << "raw.csv";
        QTest::newRow("pdf") << "pdf";
    }
    void saveAsOntoFullDisk()
    {
        QFETCH(QString, suffix);
        // The report of a few thousand lines, far more than the limit the disk leaves.
        QTemporaryDir dir;
        // The database is built in its own scope, so this process has closed it before the child
        // opens the same file.
        const QString database = dir.filePath(QStringLiteral("cheio.db"));
        {
            TdtmDBGeral dtm;
            TdtmDBGeral::Settings settings;
            settings.database = database;
            QVERIFY(dtm.open(settings));
            loadSchemaAndFixture(dtm.database());
            // 600 budgets of 5 items, 3000 item rows, make each output far larger than the 48 KiB
            // limit.
            insertManyBudgets(dtm.database(), 600);
        }
        const QString outDir = dir.filePath(QStringLiteral("saida"));
        QDir().mkpath(outDir);
        const QString target = outDir + QStringLiteral("/relatorio.") + suffix;
        constexpr rlim_t limit = 48 * 1024;

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The marker variable makes main run fullDiskChild instead of the tests. The offscreen
        // platform lets the child build windows without a display.
        env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("full-disk"));
        env.insert(QStringLiteral("KMB_FAULTS_DB"), database);
        env.insert(QStringLiteral("KMB_FAULTS_TARGET"), target);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        // Runs in the child before it starts: every file it writes stops at the limit, and
        // the write fails instead of killing the process.
        child.setChildProcessModifier([] {
            rlimit l{};
            getrlimit(RLIMIT_FSIZE, &l);
            l.rlim_cur = limit;
            setrlimit(RLIMIT_FSIZE, &l);
            signal(SIGXFSZ, SIG_IGN);
        });
        child.start(QCoreApplication::applicationFilePath(), {});
        // Waits up to 40 seconds; on a nonzero exit code the child's standard error is shown.
        QVERIFY2(child.waitForFinished(40000), "the child did not finish");
        const QByteArray errors = child.readAllStandardError();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, errors.constData());
        const QJsonObject result = QJsonDocument::fromJson(child.readAllStandardOutput()).object();
        const QJsonObject limited = result.value(QStringLiteral("limited")).toObject();
        const QJsonObject unlimited = result.value(QStringLiteral("unlimited")).toObject();
        // Both runs must have reported, or the child's standard error explains why.
        QVERIFY2(!limited.isEmpty() && !unlimited.isEmpty(), errors.constData());

        // Full: one message naming the file and the reason, and no file at all, whole or
        // partial.
        const QStringList messages = limited.value("messages").toVariant().toStringList();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains(QStringLiteral("Não foi possível gravar o arquivo")),
                 qPrintable(messages.first()));
        QVERIFY2(messages.first().contains(QDir::toNativeSeparators(target)),
                 qPrintable(messages.first()));
        // The system's reason, in Portuguese.
        QVERIFY2(
            messages.first().contains(systemErrorText(QString::fromLocal8Bit(strerror(EFBIG)))),
            qPrintable(messages.first()));
        QVERIFY2(messages.first().contains(QStringLiteral("grande demais")),
                 qPrintable(messages.first()));
        qInfo("%s", qPrintable(messages.first()));
        // No file at all under the limit, not even a partial or temporary one.
        QCOMPARE(limited.value("files").toVariant().toStringList(), QStringList());
        // With room again the same save writes the whole file, larger than the limit was.
        QCOMPARE(unlimited.value("messages").toVariant().toStringList(), QStringList());
        QCOMPARE(unlimited.value("files").toVariant().toStringList(),
                 QStringList{QFileInfo(target).fileName()});
        // The whole file is larger than the limit, which proves the limited run really ran into
        // it.
        QVERIFY(unlimited.value("size").toInteger() > qint64(limit));
        qInfo("%s: %lld bytes whole, the limit was %lld", qPrintable(suffix),
              unlimited.value("size").toInteger(), qint64(limit));
    }

    // --- Input that looks like SQL ----------------------------------------------------------

    void injectionReachesTheDatabaseAsData_data()
    {
        // Each case runs on SQLite and on PostgreSQL, with SQL-like texts as budget number and
        // picked keys. Expected holds the supplier of every CSV row.
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("budget");        // typed into medDeOrc (copied to medAteOrc)
        QTest::addColumn<QStringList>("suppliers"); // picked keys
        QTest::addColumn<QStringList>("clients");
        QTest::addColumn<QStringList>("eventTypes");
        QTest::addColumn<QStringList>("serviceTypes");
        QTest::addColumn<QStringList>("expected"); // suppliers of the rows in the CSV

        const QStringList suppliers{"x' OR '1'='1", "'); DROP TABLE FORNECEDOR; --"};
        const QStringList clients{"';DELETE FROM CLIENTE", "CL1' OR 'a'='a"};
        const QStringList events{"'--", "') OR 1=1 --"};
        // Percent and underscore are LIKE wildcards; here they must count only as plain
        // characters.
        const QStringList services{"%'_", "%"};
        for (const char *driver : {"QSQLITE", "QPSQL"}) {
            // The budget, client, event type, service type and supplier whose keys really are
            // these texts: the report lists exactly their one row.
            QTest::addRow("%s, keys that exist", driver)
                << driver << "1' OR '1'=" << suppliers << clients << events << services
                << QStringList{"x' OR '1'='1"};
            // None of these keys exists, so the report must list no row at all.
            QTest::addRow("%s, keys that do not", driver)
                << driver << "' OR ''=''" << QStringList{"' OR 1=1 --", "\") OR (\"1\"=\"1"}
                << QStringList{"' OR 'x'='x"} << QStringList{"1;"} << QStringList{"_"}
                << QStringList{};
        }
    }
    void injectionReachesTheDatabaseAsData()
    {
        QFETCH(QString, driver);
        QFETCH(QString, budget);
        QFETCH(QStringList, suppliers);
        QFETCH(QStringList, clients);
        QFETCH(QStringList, eventTypes);
        QFETCH(QStringList, serviceTypes);
        QFETCH(QStringList, expected);

        std::unique_ptr<TempSqliteDb> sqlite;
        TdtmDBGeral pg;
        QSqlDatabase db;
        // Clears the global database on every way out, since the PostgreSQL case sets it.
        const auto forget = qScopeGuard([] { setDtmDBGeral(nullptr); });
        QMap<QString, QString> before;
        // Setup errors thrown as EAppError become a test failure carrying the driver's text.
        try {
            if (driver == QLatin1String("QPSQL")) {
                REQUIRE_PG_OR_SKIP();
                QVERIFY2(pg.open(PgServer::freshDatabase(QStringLiteral("tst_screen_faults_sql"))),
                         qPrintable(pg.lastError()));
                setDtmDBGeral(&pg);
                db = pg.database();
                execSqlStatements(db, fileText(sourcePath(QStringLiteral("db/schema.sql"))));
            } else {
                sqlite = std::make_unique<TempSqliteDb>();
                db = sqlite->dtm()->database();
            }
            execSqlStatements(
                db, fileText(sourcePath(QStringLiteral("tests/fixtures/report_fixture.sql"))));
            // Rows whose keys are the texts of the first data row.
            insertRow(db, "FORNECEDOR",
                      {"CDFORNECED", "IDTPIJURFORN", "NRINSJURFORN", "NMRAZSOCFORN"},
                      {"x' OR '1'='1", "J", "11222333000181", "x' OR '1'='1 Eventos"});
            insertRow(db, "CLIENTE", {"CDCLIENTE", "IDTPIJURCLIE", "NRINSJURCLIE", "NMRAZSOCCLIE"},
                      {"';DELETE FROM CLIENTE", "F", "11144477735", "Cliente das aspas"});
            insertRow(db, "TIPOEVENTO", {"CDTIPOEVENTO", "NMTIPOEVENTO"},
                      {"'--", "Tipo das aspas"});
            insertRow(db, "TIPOSERVEVEN", {"CDTPSERVEVEN", "NMTPSERVEVEN"}, {"%'_", "Curinga"});
            insertRow(db, "ORCAEVENTO",
                      {"CDFILIAL", "NRORCAEVENTO", "DTEVENTO", "CDCLIENTE", "CDTIPOEVENTO"},
                      {"0001", "1' OR '1'=", QStringLiteral("2024-06-15"), "';DELETE FROM CLIENTE",
                       "'--"});
            insertRow(db, "ITORCAEVENTO",
                      {"CDFILIAL", "NRORCAEVENTO", "NRITEM", "CDTPSERVEVEN", "CDFORNECED",
                       "CDPRODUTO", "QTITEM", "VRUNITARIO"},
                      {"0001", "1' OR '1'=", 1, "%'_", "x' OR '1'='1", "P1", 1, 10.0});
            // The digests taken before the screen runs are compared with those at the end.
            before = tableDigests(db);
        } catch (const EAppError &e) {
            QFAIL(qPrintable(e.message()));
        }

        Screen screen;
        TfrmRelForn *form = screen.open();

        // The branch edit takes letters and digits only; what is left is looked up as a code.
        typeBranch(form, QStringLiteral("1' OR '1'='1"));
        for (const QChar c : form->medCDFilial->text())
            QVERIFY2(c.isLetterOrNumber(), qPrintable(form->medCDFilial->text()));
        QCOMPARE(screen.presenter.texts(), QStringList{"Filial não cadastrada."});
        screen.presenter.clear();
        form->medCDFilial->setText(QStringLiteral("1"));

        // Budget numbers take any text; dates only their digits.
        typeInto(form->medDeOrc, budget);
        QCOMPARE(form->medAteOrc->text(), budget);
        // Date edits keep only the digits; once focus leaves, both dates read 15/06/2024.
        typeInto(form->depDeEvento->lineEdit(), QStringLiteral("15062024' OR '1'='1"));
        typeInto(form->depAteEvento->lineEdit(),
                 QStringLiteral("15062024'); DROP TABLE ORCAEVENTO; --"));
        form->medCDFilial->setFocus();
        QApplication::processEvents();
        QCOMPARE(form->depDeEvento->Text(), QStringLiteral("15/06/2024"));
        QCOMPARE(form->depAteEvento->Text(), QStringLiteral("15/06/2024"));

        // The supplier pick list's filter finds rows that hold the typed text, literally.
        form->rbtLisForn->click();
        int wildcardRows = -1;
        int literalRows = -1;
        // The wildcard filter finds no supplier, which shows the pattern is not read as LIKE
        // wildcards. The literal filter finds exactly the one supplier whose text holds it, and
        // that row is picked; any other count cancels.
        PickListAnswer answer([&](QDialog *dialog) {
            filterPickList(dialog, QStringLiteral("%_"));
            wildcardRows = rowsOf(dialog)->rowCount();
            filterPickList(dialog, QStringLiteral("x' OR '1'='1"));
            literalRows = rowsOf(dialog)->rowCount();
            if (literalRows == 1)
                pickRowAndOk(dialog, 0);
            else
                cancel(dialog);
        });
        form->sbtFornecedor->click();
        QApplication::processEvents();
        QCOMPARE(answer.shown, 1);
        QCOMPARE(wildcardRows, 0);
        QCOMPARE(literalRows, 1);
        QCOMPARE(pickListKeys(LisForn), QStringList{"x' OR '1'='1"});
        QCOMPARE(screen.presenter.texts(), QStringList());

        // The picks, as the pick lists leave them.
        LisForn = pickListToString(suppliers);
        form->rbtLisCli->click();
        LisCli = pickListToString(clients);
        form->rbtLisEvento->click();
        LisEvento = pickListToString(eventTypes);
        form->rbtLisServ->click();
        LisServ = pickListToString(serviceTypes);

        const QString csv = screen.dir.filePath(QStringLiteral("relatorio.raw.csv"));
        // The save must give no message and leave the typed budget as it was.
        screen.saveAs(csv);
        QCOMPARE(screen.presenter.texts(), QStringList());
        QCOMPARE(form->medDeOrc->text(), budget);
        const QList<QStringList> rows = parseCsv(readText(csv));
        QVERIFY(!rows.isEmpty());
        // With existing keys the CSV lists just that one row and its budget; with others it has
        // only its heading.
        QCOMPARE(csvColumn(rows, QStringLiteral("Fornecedor")), expected);
        if (!expected.isEmpty())
            QCOMPARE(csvColumn(rows, QStringLiteral("Orçamento")), QStringList{budget});

        // Nothing in the database changed.
        const QMap<QString, QString> after = tableDigests(db);
        for (const QString &table : kTables)
            QCOMPARE(after.value(table), before.value(table));
    }
};

int main(int argc, char **argv)
{
    // The application object exists before either path runs, since both the child run and the
    // tests build widgets.
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // Set only in the child the full-disk test starts; its exit code is that of fullDiskChild.
    if (qEnvironmentVariableIsSet(kChildVariable))
        return fullDiskChild();
    QTEST_SET_MAIN_SOURCE_PATH
    tst_ScreenFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screen_faults.moc"
