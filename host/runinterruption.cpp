#include "runinterruption.h"

#include "dataset.h"
#include "reportcli.h"

#include <QCoreApplication>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

int g_signalPipe = -1;

void onSignal(int signal)
{
    // Only async-signal-safe work here: the watchdog thread does the rest.
    const char byte = char(signal);
    if (g_signalPipe >= 0) [[maybe_unused]]
        const ssize_t n = write(g_signalPipe, &byte, 1);
}

// How long the watchdog waits for the run to end by itself after the cancel.
constexpr int kGraceMs = 5000;

} // namespace

RunInterruption::RunInterruption(int timeoutSeconds, TdtmDBGeral *database)
    : m_timeoutMs(timeoutSeconds > 0 ? timeoutSeconds * 1000 : -1)
    , m_database(database)
{
    if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_wake[0] = m_wake[1] = -1;
        return;
    }
    g_signalPipe = m_wake[1];
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    m_thread = std::thread([this] { watch(); });
}

RunInterruption::~RunInterruption()
{
    if (m_wake[1] < 0)
        return;
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    g_signalPipe = -1;
    const char stop = 0;
    [[maybe_unused]] const ssize_t n = write(m_wake[1], &stop, 1);
    m_thread.join();
    close(m_wake[0]);
    close(m_wake[1]);
}

QString RunInterruption::reason() const
{
    const int cause = m_cause;
    if (cause == 0)
        return {};
    if (cause < 0)
        return QCoreApplication::translate("RunInterruption",
                                           "Relatório interrompido: o tempo limite de %1 s "
                                           "(--timeout) se esgotou.")
            .arg(m_timeoutMs / 1000);
    return QCoreApplication::translate("RunInterruption",
                                       "Relatório interrompido pelo sinal %1 (%2).")
        .arg(QString::fromLatin1(cause == SIGINT ? "SIGINT" : "SIGTERM"))
        .arg(cause);
}

void RunInterruption::watch()
{
    pollfd wake = {m_wake[0], POLLIN, 0};
    int result = poll(&wake, 1, m_timeoutMs);
    while (result < 0 && errno == EINTR)
        result = poll(&wake, 1, m_timeoutMs);
    if (result == 0) {
        m_cause = -1;
    } else {
        char byte = 0;
        if (read(m_wake[0], &byte, 1) != 1 || byte == 0)
            return; // the run ended first
        m_cause = int(byte);
    }
    // The statement running now, and any the run starts before it notices, are stopped on the
    // server. The main thread sees the failure and ends the run.
    for (int waited = 0; waited < kGraceMs; waited += 100) {
        if (m_database)
            m_database->cancelRunningStatement();
        wake = {m_wake[0], POLLIN, 0};
        if (poll(&wake, 1, 100) > 0) {
            char byte = 0;
            if (read(m_wake[0], &byte, 1) == 1 && byte == 0)
                return; // the run ended
        }
    }
    ReportCli::printLine(stderr, reason());
    _exit(ReportCli::Failed);
}
