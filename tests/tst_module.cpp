// The screen module as the host sees it: its exports, the single instance, the module state
// across close and reload, failed creation, and loading errors.
#include "application.h"
#include "errors.h"
#include "moduleloader.h"
#include "testsupport.h"
#include "tform.h"

#include <QApplication>
#include <QLibrary>
#include <QSettings>
#include <QTest>

#include <dlfcn.h>

namespace {

// Fails every message, so a message shown while the screen is created becomes a failure of
// the creation itself.
class ThrowingPresenter : public MessagePresenter
{
public:
    // Registers itself for its lifetime and clears the registration on destruction, so its scope
    // bounds where messages throw.
    ThrowingPresenter() { setMessagePresenter(this); }
    ~ThrowingPresenter() override { setMessagePresenter(nullptr); }
    // Turns any message into an EAppError carrying its text, whatever its kind.
    void show(Kind, const QString &text) override { throw EAppError(text); }
};

// The screen library and the exports the tests call or read; the pointers stay null until load()
// resolves them.
struct Module
{
    QLibrary lib;
    void (*IniProc)() = nullptr;
    void (*Initialize)() = nullptr;
    void (*Finalize)() = nullptr;
    // Points at the module's own global form pointer, so reading through it sees the module state
    // live.
    QWidget **frmRelForn = nullptr;
    bool *BoIdCriado = nullptr;

    // Only records the path; nothing is loaded until load().
    explicit Module(const QString &path)
        : lib(path)
    {}
    // False when the library fails to load or any of the seven exports is missing; CriaRelForn and
    // GetPackageInfoTable are only checked for presence.
    bool load()
    {
        if (!lib.load())
            return false;
        IniProc = reinterpret_cast<void (*)()>(lib.resolve("IniProc"));
        Initialize = reinterpret_cast<void (*)()>(lib.resolve("Initialize"));
        Finalize = reinterpret_cast<void (*)()>(lib.resolve("Finalize"));
        frmRelForn = reinterpret_cast<QWidget **>(lib.resolve("frmRelForn"));
        BoIdCriado = reinterpret_cast<bool *>(lib.resolve("BoIdCriado"));
        return IniProc && Initialize && Finalize && frmRelForn && BoIdCriado &&
               lib.resolve("CriaRelForn") && lib.resolve("GetPackageInfoTable");
    }
};

} // namespace

// Fixture loading the screen library directly through its exports, as the host does, so the
// module's own globals can be inspected between calls.
class tst_Module : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TempSqliteDb> m_db;
    std::unique_ptr<TApplication> m_app;
    std::unique_ptr<RecordingPresenter> m_presenter;
    const QString m_path = moduleDir() + QStringLiteral("/libKMB61200.so");

    // QPointer becomes null when the widget is destroyed; QTRY_VERIFY waits because the
    // destruction may happen only after further events.
    void closeScreen(QWidget *form)
    {
        QPointer<QWidget> guard = form;
        form->close();
        QTRY_VERIFY(guard.isNull()); // closing destroys the instance
    }

private slots:
    // The config file is written before the application reads it; the presenter is created last.
    void initTestCase()
    {
        m_db = std::make_unique<TempSqliteDb>();
        const QString config = writeHostConfig(m_dir.filePath(QStringLiteral("kmb.ini")));
        m_app = std::make_unique<TApplication>();
        m_app->setConfigFile(config);
        m_presenter = std::make_unique<RecordingPresenter>();
    }
    void cleanupTestCase()
    {
        m_app.reset();
        m_presenter.reset();
        m_db.reset();
    }

    // Initialize() must run before IniProc(); the created flag is false until the first IniProc()
    // and true while the form exists.
    void oneInstanceShownAgainAndRecreatedAfterClose()
    {
        Module m(m_path);
        QVERIFY2(m.load(), qPrintable(m.lib.errorString()));
        m.Initialize();
        QVERIFY(!*m.BoIdCriado);
        m.IniProc();
        QWidget *first = *m.frmRelForn;
        QVERIFY(first);
        QVERIFY(*m.BoIdCriado);
        QVERIFY(first->isVisible());
        QCOMPARE(first->windowTitle(), QStringLiteral("Relação de Fornecedores do Orçamento"));
        // Hidden rather than closed, so the next IniProc() finds the existing form.
        first->hide();
        m.IniProc();
        QCOMPARE(*m.frmRelForn, first); // shown again, not created again
        QVERIFY(first->isVisible());
        // The application's form list holds just the one instance.
        QCOMPARE(m_app->forms().size(), 1);

        closeScreen(first);
        QCOMPARE(*m.frmRelForn, nullptr);
        QVERIFY(!*m.BoIdCriado);
        m.IniProc();
        QVERIFY(*m.frmRelForn);
        QCOMPARE(m_app->forms().size(), 1);
        closeScreen(*m.frmRelForn);
        // Finalize() runs before the library is unloaded, and unload must succeed.
        m.Finalize();
        QVERIFY(m.lib.unload());
    }

    void failedCreationLeavesNoInstance()
    {
        Module m(m_path);
        QVERIFY(m.load());
        m.Initialize();
        {
            // The empty report directory makes creation show a message, which fails.
            QTemporaryDir empty;
            // The configured report directory is pointed at an empty directory so creation shows a
            // message.
            QSettings(m_app->configFile(), QSettings::IniFormat)
                .setValue(QStringLiteral("Reports/Directory"), empty.path());
            // Set again with the same path, which the test relies on to pick up the changed value.
            m_app->setConfigFile(m_app->configFile());
            // Installed only for this block; its destructor clears the registered presenter.
            ThrowingPresenter failing;
            bool raised = false;
            try {
                m.IniProc();
            } catch (const EAppError &) {
                raised = true;
            }
            QVERIFY(raised);
            QVERIFY(!*m.BoIdCriado);
            QCOMPARE(*m.frmRelForn, nullptr);
            QCOMPARE(m_app->forms().size(), 0);
            QVERIFY(!QApplication::overrideCursor()); // the busy cursor was reset
        }
        // Restores the real report directory for the second attempt.
        QSettings(m_app->configFile(), QSettings::IniFormat)
            .setValue(QStringLiteral("Reports/Directory"), sourcePath(QStringLiteral("reports")));
        m_app->setConfigFile(m_app->configFile());
        // Re-registered because the throwing presenter's destructor left none.
        setMessagePresenter(m_presenter.get());
        m.IniProc(); // the next call creates again
        QVERIFY(*m.BoIdCriado);
        QVERIFY(*m.frmRelForn);
        closeScreen(*m.frmRelForn);
        m.Finalize();
        QVERIFY(m.lib.unload());
    }

    // Three full load, open, close and unload cycles, each required to leave the library unmapped.
    void unloadsForRealAndReloads()
    {
        for (int cycle = 0; cycle < 3; ++cycle) {
            Module m(m_path);
            QVERIFY(m.load());
            m.Initialize();
            QVERIFY(!*m.BoIdCriado);
            m.IniProc();
            closeScreen(*m.frmRelForn);
            m.Finalize();
            QVERIFY(m.lib.unload());
            const QByteArray file = m_path.toLocal8Bit();
            // RTLD_NOLOAD returns a handle only when the library is still loaded and never loads
            // it; a handle found is closed again to drop the reference it added.
            void *still = dlopen(file.constData(), RTLD_NOW | RTLD_NOLOAD);
            if (still)
                dlclose(still);
            QVERIFY2(!still, "the module stayed mapped after unload");
        }
    }

    void loaderReportsMissingModuleAndExport_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        // The message must name the missing library file.
        QTest::newRow("no library") << "KMB99999"
                                    << "libKMB99999.so";
        // The message must name the missing export.
        QTest::newRow("no IniProc") << "KMBBAD"
                                    << "não exporta 'IniProc'";
    }
    void loaderReportsMissingModuleAndExport()
    {
        QFETCH(QString, code);
        QFETCH(QString, message);
        // A fresh loader per row, so a failure in one row cannot leave a module loaded for the
        // next.
        ModuleLoader loader(moduleDir());
        try {
            loader.open(code);
            QFAIL("open should fail");
        } catch (const EAppError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        QVERIFY(!loader.isLoaded(code));
        // The loader still works for a good module afterwards.
        loader.open(QStringLiteral("KMB61200"));
        QVERIFY(loader.isLoaded(QStringLiteral("KMB61200")));
        // Forms are destroyed before unloadAll() so no screen outlives its library.
        m_app->destroyForms();
        loader.unloadAll();
    }
};

QTEST_MAIN(tst_Module)
#include "tst_module.moc"
