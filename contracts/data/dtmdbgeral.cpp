#include "dtmdbgeral.h"

#include "dialect.h"
#include "errors.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

QString sqlErrorText(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = QCoreApplication::translate("TdtmDBGeral", "erro desconhecido");
    return text;
}

// Cancels the connection's running statement once a time has passed, from a thread of its own;
// gone with the statement.
class StatementDeadline
{
public:
    StatementDeadline(TdtmDBGeral *dtm, int ms)
    {
        if (ms <= 0)
            return;
        m_thread = std::thread([this, dtm, ms] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_done.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_over; })) {
                m_fired = true;
                dtm->cancelRunningStatement();
            }
        });
    }
    ~StatementDeadline()
    {
        if (!m_thread.joinable())
            return;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_over = true;
        }
        m_done.notify_one();
        m_thread.join();
    }
    bool fired()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_over = false;
    bool m_fired = false;
    std::thread m_thread;
};

} // namespace

TConnectionObject::TConnectionObject(const QString &name, QObject *parent)
    : QObject(parent)
{
    setObjectName(name);
}

namespace {
QPointer<TdtmDBGeral> g_dtmDBGeral;
QAtomicInt g_connectionSerial;
} // namespace

TdtmDBGeral *dtmDBGeral()
{
    return g_dtmDBGeral.data();
}

void setDtmDBGeral(TdtmDBGeral *module)
{
    g_dtmDBGeral = module;
}

TdtmDBGeral::TdtmDBGeral(QObject *parent)
    : QObject(parent)
    , adcGeral(new TConnectionObject(QStringLiteral("adcGeral"), this))
    , dtbGeral(new TConnectionObject(QStringLiteral("dtbGeral"), this))
    , ibtGeral(new TConnectionObject(QStringLiteral("ibtGeral"), this))
    , m_connectionName(
          QStringLiteral("dtmDBGeral-%1").arg(g_connectionSerial.fetchAndAddRelaxed(1)))
{
    setObjectName(QStringLiteral("dtmDBGeral"));
}

TdtmDBGeral::~TdtmDBGeral()
{
    if (g_dtmDBGeral == this)
        g_dtmDBGeral = nullptr;
    close();
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

bool TdtmDBGeral::open(const Settings &settings)
{
    close();
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    m_settings = settings;
    m_dialect = DbDialect::forDriver(settings.driver);
    if (!m_dialect) {
        m_lastError =
            QCoreApplication::translate("TdtmDBGeral", "o driver %1 não é suportado (use %2)")
                .arg(settings.driver, DbDialect::supportedDrivers().join(QLatin1String(", ")));
        return false;
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(settings.driver, m_connectionName);
        if (!db.isValid()) {
            m_lastError =
                QCoreApplication::translate("TdtmDBGeral", "o driver %1 não está disponível")
                    .arg(settings.driver);
            return false;
        }
        db.setDatabaseName(settings.database);
        if (!settings.host.isEmpty())
            db.setHostName(settings.host);
        if (settings.port > 0)
            db.setPort(settings.port);
        if (!settings.user.isEmpty())
            db.setUserName(settings.user);
        if (!settings.password.isEmpty())
            db.setPassword(settings.password);
        // Each database's defaults: a server that does not answer, a locked file.
        db.setConnectOptions(m_dialect ? m_dialect->connectOptions(settings.options)
                                       : settings.options);
    }
    return openConnection();
}

bool TdtmDBGeral::openConnection()
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isValid()) {
        m_lastError = QCoreApplication::translate("TdtmDBGeral", "o driver %1 não está disponível")
                          .arg(m_settings.driver);
        return false;
    }
    if (!db.open()) {
        m_lastError = sqlErrorText(db.lastError());
        return false;
    }
    m_dialect->prepareConnection(db);
    {
        const QMutexLocker lock(&m_cancelLock);
        m_canceller = m_dialect->canceller(db);
    }
    m_lastError.clear();
    return true;
}

bool TdtmDBGeral::cancelRunningStatement()
{
    const QMutexLocker lock(&m_cancelLock);
    return m_canceller && m_canceller();
}

void TdtmDBGeral::close()
{
    {
        const QMutexLocker lock(&m_cancelLock);
        m_canceller = nullptr;
    }
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::database(m_connectionName, false).close();
}

bool TdtmDBGeral::isOpen() const
{
    return QSqlDatabase::contains(m_connectionName) &&
           QSqlDatabase::database(m_connectionName, false).isOpen();
}

bool TdtmDBGeral::reopen()
{
    close();
    return openConnection();
}

QString TdtmDBGeral::description() const
{
    QString where;
    if (m_settings.host.isEmpty() || (m_dialect && m_dialect->isFileDatabase(m_settings.host))) {
        where = QStringLiteral("\"%1\"").arg(m_settings.database);
    } else {
        where = QStringLiteral("\"%1\" em %2").arg(m_settings.database, m_settings.host);
        if (m_settings.port > 0)
            where += QStringLiteral(":%1").arg(m_settings.port);
    }
    return QStringLiteral("%1 (driver %2)").arg(where, m_settings.driver);
}

QString TdtmDBGeral::failureText(const QString &driverError) const
{
    return QCoreApplication::translate("TdtmDBGeral", "Erro no banco de dados %1: %2")
        .arg(description(), driverError);
}

QSqlDatabase TdtmDBGeral::database()
{
    if (!QSqlDatabase::contains(m_connectionName))
        throw EDatabaseError(QCoreApplication::translate(
            "TdtmDBGeral", "O banco de dados da aplicação não foi configurado."));
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isOpen() && !openConnection())
        throw EDatabaseError(
            QCoreApplication::translate("TdtmDBGeral",
                                        "Não foi possível conectar ao banco de dados %1: %2")
                .arg(description(), m_lastError));
    return db;
}

QSqlDatabase TdtmDBGeral::liveDatabase()
{
    if (!connectionAlive() && !reopen())
        throw EDatabaseError(
            QCoreApplication::translate("TdtmDBGeral",
                                        "Não foi possível conectar ao banco de dados %1: %2")
                .arg(description(), m_lastError));
    return database();
}

bool TdtmDBGeral::connectionAlive()
{
    if (!QSqlDatabase::contains(m_connectionName))
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isOpen())
        return false;
    if (m_dialect->isFileDatabase(m_settings.host))
        return true; // a file connection is not lost while it is open
    QSqlQuery probe(db);
    return probe.exec(m_dialect->probeStatement());
}

void TdtmDBGeral::select(const QString &sql, const Bindings &bindings,
                         const std::function<void(const QSqlQuery &)> &onRow)
{
    for (int attempt = 0;; ++attempt) {
        QSqlError error;
        bool delivered = false;
        {
            QSqlDatabase db = database();
            StatementDeadline deadline(this, m_settings.statementTimeoutMs);
            QSqlQuery query(db);
            query.setForwardOnly(true);
            if (query.prepare(sql)) {
                for (const auto &binding : bindings)
                    query.bindValue(binding.first, binding.second);
                if (query.exec()) {
                    while (query.next()) {
                        delivered = true;
                        onRow(query);
                    }
                    if (!query.lastError().isValid())
                        return;
                }
            }
            error = query.lastError();
            if (deadline.fired())
                throw EDatabaseError(
                    QCoreApplication::translate(
                        "TdtmDBGeral",
                        "A consulta ao banco de dados %1 foi cancelada: passou do tempo "
                        "limite de %2 s (uma tabela pode estar bloqueada por outra "
                        "sessão).")
                        .arg(description())
                        .arg(m_settings.statementTimeoutMs / 1000.0));
        }
        // A failure of a connection that was lost since its last use: open it again and run
        // the statement once more. Rows already handed out are never handed out twice.
        if (attempt == 0 && !delivered && !connectionAlive()) {
            if (reopen())
                continue;
            throw EDatabaseError(
                QCoreApplication::translate("TdtmDBGeral",
                                            "A conexão com o banco de dados %1 foi perdida e "
                                            "não pôde ser restabelecida: %2")
                    .arg(description(), m_lastError));
        }
        throw EDatabaseError(failureText(sqlErrorText(error)));
    }
}
