#pragma once

#include <QString>

#include <atomic>
#include <thread>

class TdtmDBGeral;

// Ends a command-line report on SIGINT or SIGTERM, or once --timeout seconds have passed, also
// while a statement waits on a lock: a watchdog thread asks the server to stop the running
// statement (through the database's dialect), so the run fails as a database error would and
// leaves no file; the caller then reports reason() with status 4. Should the run not end within
// a few seconds (it was not waiting on the database), the watchdog ends the process itself with
// the same message and status.
class RunInterruption
{
public:
    RunInterruption(int timeoutSeconds, TdtmDBGeral *database);
    ~RunInterruption();
    RunInterruption(const RunInterruption &) = delete;
    RunInterruption &operator=(const RunInterruption &) = delete;

    // The message of the interruption; empty while there was none.
    QString reason() const;

private:
    void watch();
    int m_timeoutMs;
    TdtmDBGeral *m_database;
    int m_wake[2] = {-1, -1};     // written by the signal handler and by the destructor
    std::atomic<int> m_cause = 0; // 0 none, -1 timeout, else the signal
    std::thread m_thread;
};
