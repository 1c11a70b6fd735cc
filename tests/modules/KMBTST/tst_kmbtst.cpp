// The test module KMBTST, declared only by its own folder: the host finds it by its manifest,
// lists it in its menu beside KMB61200, opens its screen from there and runs its report
// KMBT01 from the command line.
#include "Dadosgerrel.h"
#include "application.h"
#include "mainwindow.h"
#include "modulecatalog.h"
#include "moduleloader.h"
#include "testsupport.h"

#include <QAction>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QSettings>
#include <QTest>

// The tests share one temporary directory, one SQLite database with three FILIAL rows, one INI
// configuration and one application object. initTestCase builds all of them, and cleanupTestCase
// destroys them in reverse order.
class tst_Kmbtst : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TempSqliteDb> m_db;
    QString m_config;
    std::unique_ptr<TApplication> m_app;
    std::unique_ptr<RecordingPresenter> m_presenter;
    // The host's own module directory comes first and the test module's folder second. The
    // catalog, the loader and runReport's two --modules arguments all take them in this order.
    const QStringList m_moduleDirs{moduleDir(), QStringLiteral(KMBTST_MODULE_DIR)};

    // Writes the criteria to criterios.txt in the shared directory, replacing the previous run's
    // file. It then runs kmbhost as a separate process on report KMBT01 with the shared
    // configuration and both module directories. If the file cannot be opened, a default CliResult
    // with status -1 comes back.
    CliResult runReport(const QByteArray &criteria, const QString &out)
    {
        const QString file = m_dir.filePath(QStringLiteral("criterios.txt"));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        f.write(criteria);
        f.close();
        QProcess p;
        p.start(moduleDir() + QStringLiteral("/kmbhost"),
                {"--report", "KMBT01", "--config", m_config, "--modules", m_moduleDirs.at(0),
                 "--modules", m_moduleDirs.at(1), "--criteria", file, "--out", out});
        return finishProcess(p);
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<TempSqliteDb>();
        m_db->exec(QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES "
                                  "('0001', 'Matriz'), ('0002', 'Campinas'), ('0003', 'Capital')"));
        // The INI points the host at the test database and the test module's report definitions,
        // so the child process in runReport reads the same three branches.
        m_config = m_dir.filePath(QStringLiteral("kmb.ini"));
        {
            QSettings ini(m_config, QSettings::IniFormat);
            ini.setValue(QStringLiteral("Database/Driver"), QStringLiteral("QSQLITE"));
            ini.setValue(QStringLiteral("Database/Name"), m_db->path());
            ini.setValue(QStringLiteral("Reports/Directory"), QStringLiteral(KMBTST_REPORTS_DIR));
        }
        m_app = std::make_unique<TApplication>();
        m_app->setConfigFile(m_config);
        // Made after the application, this presenter becomes the global message presenter for
        // every test that follows.
        m_presenter = std::make_unique<RecordingPresenter>();
    }

    void cleanupTestCase()
    {
        // Released in reverse order of creation, so the database the application's data module
        // uses goes last.
        m_presenter.reset();
        m_app.reset();
        m_db.reset();
    }

    void foundByItsManifest()
    {
        const ModuleCatalog catalog(m_moduleDirs);
        QVERIFY2(catalog.errors().isEmpty(), qPrintable(catalog.errors().join('\n')));
        const ModuleManifest *test = catalog.moduleOfReport(QStringLiteral("KMBT01"));
        QVERIFY(test);
        QCOMPARE(test->code, QStringLiteral("KMBTST"));
        QCOMPARE(test->createFunction, QStringLiteral("CriaTeste"));
        QCOMPARE(test->formVariable, QStringLiteral("frmTeste"));
        QCOMPARE(test->screenClass, QStringLiteral("TfrmTeste"));
        QCOMPARE(test->menuPath, QStringLiteral("Relatórios/Relação de Filiais (teste)"));
        QVERIFY(QFile::exists(test->libraryPath));
        // KMB612 resolves to KMB61200 from the first directory, which shows both folders are read
        // together into one catalog.
        QCOMPARE(catalog.moduleOfReport(QStringLiteral("KMB612"))->code,
                 QStringLiteral("KMB61200"));
    }

    void opensFromTheMenu()
    {
        ModuleLoader loader(m_moduleDirs);
        {
            MainWindow window(&loader, QString());
            m_app->setMdiArea(window.mdiArea());
            window.show();
            auto *action = window.findChild<QAction *>(QStringLiteral("actModuleKMBTST"));
            QVERIFY(action);
            QCOMPARE(action->text(), QStringLiteral("Relação de Filiais (teste)"));
            // Both modules in the one "Relatórios" menu of the bar.
            QMenu *reports = nullptr;
            // Looks for the top-level menu whose actions include the test entry. That must be the
            // same menu that holds KMB61200's entry.
            for (QAction *top : window.menuBar()->actions())
                if (top->menu() && top->menu()->actions().contains(action))
                    reports = top->menu();
            QVERIFY(reports);
            QCOMPARE(reports->title(), QStringLiteral("&Relatórios"));
            QVERIFY(reports->actions().contains(
                window.findChild<QAction *>(QStringLiteral("actModuleKMB61200"))));

            // Triggering loads the KMBTST library on demand. An empty presenter afterwards means
            // opening the screen raised no message.
            action->trigger();
            QVERIFY2(m_presenter->texts().isEmpty(), qPrintable(m_presenter->texts().join('\n')));
            QVERIFY(loader.isLoaded(QStringLiteral("KMBTST")));
            const QList<QMdiSubWindow *> windows = window.mdiArea()->subWindowList();
            QCOMPARE(windows.size(), 1);
            auto *screen = qobject_cast<TfrmDadosGerRel *>(windows.first()->widget());
            QVERIFY(screen);
            QCOMPARE(screen->lblCodRel->text(), QStringLiteral("KMBT01"));
            QCOMPARE(screen->cbbReportNames->currentText(), QStringLiteral("Filiais"));
            // The same entry again shows the same screen.
            action->trigger();
            QCOMPARE(window.mdiArea()->subWindowList().size(), 1);
            // Forms are destroyed and the MDI area is detached before the window leaves this
            // scope, so the application keeps no pointer into the destroyed window.
            m_app->destroyForms();
            m_app->setMdiArea(nullptr);
        }
        // Libraries are unloaded only after the window and the screens made from them are gone.
        loader.unloadAll();
    }

    void runsFromTheCommandLine()
    {
        const QString csv = m_dir.filePath(QStringLiteral("filiais.csv"));
        // The filter texto=Ca matches Campinas and Capital but not Matriz. So the host prints "2
        // linhas" and the CSV holds only those two rows.
        const CliResult run = runReport("texto=Ca\n", csv);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QCOMPARE(run.out.trimmed(), QDir::toNativeSeparators(csv) + QStringLiteral(": 2 linhas"));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray rows = f.readAll();
        QVERIFY(rows.contains("Campinas") && rows.contains("Capital") && !rows.contains("Matriz"));

        // The screen's own check refuses, as in the window.
        const QString refusedCsv = m_dir.filePath(QStringLiteral("nada.csv"));
        const CliResult refused = runReport("texto=\n", refusedCsv);
        // Status 3 is the host's refusal of the criteria. The refused run writes no CSV at all.
        QCOMPARE(refused.status, 3);
        QVERIFY2(refused.err.contains(QStringLiteral("Texto não informado.")),
                 qPrintable(refused.err));
        QVERIFY(!QFile::exists(refusedCsv));
    }
};

QTEST_MAIN(tst_Kmbtst)
#include "tst_kmbtst.moc"
