#pragma once

#include "data_global.h"

#include <QSemaphore>
#include <QSqlDatabase>

#include <exception>
#include <functional>
#include <memory>

class BackgroundWait;

// Where statements run. A job gets a connection and runs its statements on it; run() returns
// once the job ended, rethrowing what it raised. The data module runs jobs on a thread of its
// own while the asking thread waits through the given wait; InlineStatementRunner runs them
// here, on a given connection.
class DATA_EXPORT StatementRunner
{
public:
    using Job = std::function<void(const QSqlDatabase &)>;
    virtual ~StatementRunner();
    // False when the wait asked to stop: the running statement was cancelled on the server and
    // what the job raised since is dropped. Without a wait the caller simply blocks.
    virtual bool run(const Job &job, BackgroundWait *wait) = 0;
    // True when run() hands the job to another thread (its rows must be copied out).
    virtual bool runsElsewhere() const = 0;

    // A job started and not yet finished: start() returns at once where jobs run elsewhere
    // (here it runs the job before returning), so the caller can work meanwhile; finish()
    // then waits for it as run() does. The job must not refer to the caller's frame, and
    // every started job is finished.
    struct Pending
    {
        QSemaphore done;
        std::exception_ptr failure;
    };
    using Ticket = std::shared_ptr<Pending>;
    virtual Ticket start(Job job);
    virtual bool finish(const Ticket &ticket, BackgroundWait *wait);
};

class DATA_EXPORT InlineStatementRunner : public StatementRunner
{
public:
    explicit InlineStatementRunner(const QSqlDatabase &db)
        : m_db(db)
    {}
    bool run(const Job &job, BackgroundWait *) override
    {
        job(m_db);
        return true;
    }
    bool runsElsewhere() const override { return false; }

private:
    QSqlDatabase m_db;
};
