// A command-line report that waits on a lock held by another session ends on --timeout and on
// SIGTERM with status 4 and a message, cancels its statement on the server and writes no file;
// once the lock is gone the same run works.

#include "errors.h"
#include "testsupport.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

class tst_CliInterrupt : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    TdtmDBGeral m_dtm;
    QString m_config;
    QString m_criteria;
    // Engaged only between lockItems and unlockItems; cleanupTestCase resets it too, so a test
    // that fails before its unlockItems still has it reset at the end of the case.
    std::optional<TableLock> m_lock;

    // Runs kmbhost from the test binary's own directory for report KMB612 with the shared config
    // and criteria, writing to out, with extra options after --out; the offscreen platform lets
    // the host start without a display.
    void start(QProcess &p, const QString &out, const QStringList &extra = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kmbhost"),
                QStringList{QStringLiteral("--config"), m_config, QStringLiteral("--report"),
                            QStringLiteral("KMB612"), QStringLiteral("--criteria"), m_criteria,
                            QStringLiteral("--out"), out} +
                    extra);
        QVERIFY(p.waitForStarted());
    }

    // A second session takes the items table, which the report reads, and keeps it.
    void lockItems()
    {
        m_lock.emplace(m_dtm.database(), QStringLiteral("ITORCAEVENTO"));
        QVERIFY2(m_lock->error().isEmpty(), qPrintable(m_lock->error()));
    }
    void unlockItems() { m_lock.reset(); }

    // Statements of other sessions on the items table: waiting (a lock) or running.
    int itemStatements(bool waitingOnly)
    {
        QSqlQuery q(m_dtm.database());
        // The pid filter leaves out this test's own session, and statements mentioning LOCK are
        // left out, so a LOCK statement on the table is not counted; %1 takes the optional filter
        // for statements waiting on a lock.
        const QString sql = QStringLiteral(
            "SELECT COUNT(*) FROM pg_stat_activity WHERE pid <> pg_backend_pid() AND "
            "state = 'active' AND query LIKE '%%ITORCAEVENTO%%' AND query NOT LIKE '%%LOCK%%'%1");
        // Returns -1 when the query fails or gives no row, which fails the compare against 0 in
        // checkStopped and counts as not waiting in the polling loop.
        if (!q.exec(sql.arg(waitingOnly ? QStringLiteral(" AND wait_event_type = 'Lock'")
                                        : QString())) ||
            !q.next())
            return -1;
        return q.value(0).toInt();
    }

    // The expected end of an interrupted run: exit status 4, the given text on stderr, nothing on
    // stdout and no output file.
    void checkStopped(const CliResult &r, const QString &out, const QString &message)
    {
        QCOMPARE(r.status, 4);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        QVERIFY(!QFile::exists(out));
        // The server's own view: the report's statement is gone, nothing waits any more.
        QCOMPARE(itemStatements(false), 0);
    }

private slots:
    void initTestCase()
    {
        REQUIRE_PG_OR_SKIP();
        QVERIFY(m_dir.isValid());
        const TdtmDBGeral::Settings s =
            PgServer::freshDatabase(QStringLiteral("tst_cli_interrupt"));
        // This connection stays open for the whole case and is the one both the lock and
        // itemStatements use.
        QVERIFY2(m_dtm.open(s), qPrintable(m_dtm.lastError()));
        // The schema is loaded before the demo data, so the demo rows have their tables.
        for (const char *file : {"db/schema.sql", "db/demo.sql"}) {
            QFile f(sourcePath(QString::fromLatin1(file)));
            QVERIFY(f.open(QIODevice::ReadOnly));
            execSqlStatements(m_dtm.database(), QString::fromUtf8(f.readAll()));
        }
        // The host reaches the same fresh database through a kmb.ini built from the settings that
        // opened m_dtm.
        m_config = writeHostConfig(m_dir.filePath(QStringLiteral("kmb.ini")),
                                   {{QStringLiteral("Database/Driver"), s.driver},
                                    {QStringLiteral("Database/Host"), s.host},
                                    {QStringLiteral("Database/Port"), s.port},
                                    {QStringLiteral("Database/Name"), s.database},
                                    {QStringLiteral("Database/User"), s.user}});
        m_criteria = m_dir.filePath(QStringLiteral("criterios.txt"));
        QFile criteria(m_criteria);
        QVERIFY(criteria.open(QIODevice::WriteOnly));
        // The single criterion filial=1 is shared by every run; the QFile closes when it goes out
        // of scope, before any test starts.
        criteria.write("filial=1\n");
    }

    // Releases a lock still held if a test failed between lockItems and unlockItems.
    void cleanupTestCase() { unlockItems(); }

    void timeoutEndsALockedRun()
    {
        const QString out = m_dir.filePath(QStringLiteral("timeout.csv"));
        lockItems();
        QProcess p;
        // Blocked by the lock, this run must stop on its own after 2 seconds, with status 4 and
        // the message checked below.
        start(p, out, {QStringLiteral("--timeout"), QStringLiteral("2")});
        const CliResult r = finishProcess(p);
        unlockItems();
        checkStopped(r, out, QStringLiteral("tempo limite de 2 s"));

        // The lock gone, the same run writes its file.
        QProcess again;
        // Same output path: the stopped run must have left no file, so the existence check
        // afterwards shows that this run wrote it.
        start(again, out, {QStringLiteral("--timeout"), QStringLiteral("60")});
        const CliResult ok = finishProcess(again);
        QCOMPARE(ok.status, 0);
        QVERIFY2(ok.err.isEmpty(), qPrintable(ok.err));
        QVERIFY(QFile::exists(out));
    }

    void sigtermEndsALockedRun()
    {
        const QString out = m_dir.filePath(QStringLiteral("sigterm.csv"));
        lockItems();
        QProcess p;
        start(p, out);
        // Until the report's statement waits on the lock.
        bool waiting = false;
        // Polls every 100 ms up to 200 times, about 20 s, and stops early if the process exits, so
        // SIGTERM is sent only once the server shows the statement blocked on the lock.
        for (int i = 0; i < 200 && !waiting && p.state() == QProcess::Running; ++i) {
            QTest::qWait(100);
            waiting = itemStatements(true) > 0;
        }
        QVERIFY2(waiting, "the report never waited on the lock");
        p.terminate(); // SIGTERM
        const CliResult r = finishProcess(p);
        unlockItems();
        checkStopped(r, out, QStringLiteral("sinal SIGTERM"));
    }

    void badTimeoutIsAUsageError_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("zero") << "0";
        QTest::newRow("negative") << "-5";
        QTest::newRow("not a number") << "dez";
    }
    void badTimeoutIsAUsageError()
    {
        QFETCH(QString, value);
        const QString out = m_dir.filePath(QStringLiteral("never.csv"));
        QProcess p;
        // No lock is taken here: each bad value must be refused as a usage error, status 2, with a
        // message naming --timeout and no file written.
        start(p, out, {QStringLiteral("--timeout"), value});
        const CliResult r = finishProcess(p);
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(QStringLiteral("--timeout")), qPrintable(r.err));
        QVERIFY(!QFile::exists(out));
    }
};

QTEST_MAIN(tst_CliInterrupt)
#include "tst_cli_interrupt.moc"
