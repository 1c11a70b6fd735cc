/*
 * Throttles the feedback of a long run: step may be called very often, but only every 40 ms does
 * it refresh the dialog and let the event loop run. The cancellable dialog is created only once
 * 400 ms have passed since construction or the last pause, and pause takes it down and restarts
 * that clock. A cancel from the dialog or the outside flag is latched in m_cancelled, so it holds
 * after the dialog is gone.
 */
#include "reportprogress.h"

#include "errors.h"
#include "ptbr.h"

#include <QApplication>
#include <QLocale>
#include <QProgressDialog>

namespace {
const qint64 kShowAfterMs = 400;
const qint64 kEventsEveryMs = 40;
} // namespace

ReportProgress::ReportProgress(QWidget *parent, QObject *guard, const QString &title,
                               bool *cancelFlag)
    : m_parent(parent)
    , m_guard(guard)
    , m_title(title)
    , m_cancelFlag(cancelFlag)
{
    m_started.start();
    m_lastEvents.start();
}

ReportProgress::~ReportProgress()
{
    delete m_dialog.data();
}

void ReportProgress::setPhase(const QString &text, int maximum)
{
    m_phase = text;
    m_maximum = maximum;
    if (m_dialog) {
        m_dialog->setLabelText(text);
        m_dialog->setRange(0, maximum);
    }
}

void ReportProgress::pause()
{
    // The cancel is read before the dialog is deleted, or the user's click would be lost with it.
    if (m_dialog && m_dialog->wasCanceled())
        m_cancelled = true;
    delete m_dialog.data();
    m_started.restart();
}

bool ReportProgress::cancelled() const
{
    return m_cancelled || (m_cancelFlag && *m_cancelFlag) || (m_dialog && m_dialog->wasCanceled());
}

bool ReportProgress::step(qint64 value)
{
    if (onStep)
        onStep(value);
    if (m_lastEvents.elapsed() >= kEventsEveryMs) {
        update(value);
        m_lastEvents.restart();
        // Before the dialog shows (it blocks input to the screen), only paint: a click must not
        // start a second action in the middle of this one.
        QCoreApplication::processEvents(m_dialog && m_dialog->isVisible()
                                            ? QEventLoop::AllEvents
                                            : QEventLoop::ExcludeUserInputEvents);
        // The guard pointer turns null when the guarded object was destroyed during the events
        // just processed.
        if (!m_guard)
            throw EAbort{}; // the screen was closed under the run: stop without a message
    }
    if (cancelled())
        m_cancelled = true;
    return !m_cancelled;
}

void ReportProgress::update(qint64 value)
{
    if (!m_dialog && m_started.elapsed() >= kShowAfterMs && qApp) {
        m_dialog = new QProgressDialog(m_parent);
        m_dialog->setWindowTitle(m_title);
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setCancelButtonText(QStringLiteral("Cancelar"));
        // The wait has already happened here, so the dialog shows at once and stays up at its
        // maximum.
        m_dialog->setMinimumDuration(0);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->setLabelText(m_phase);
        m_dialog->setRange(0, m_maximum);
        m_dialog->setMinimumWidth(360);
        m_dialog->show();
    }
    if (m_dialog) {
        if (m_maximum > 0) {
            // Values past the maximum are clamped, e.g. 150 of a maximum of 100 shows 100.
            m_dialog->setValue(int(qMin<qint64>(value, m_maximum)));
        } else {
            m_dialog->setLabelText(QStringLiteral("%1\n%2 linhas lidas")
                                       .arg(m_phase, brazilianLocale().toString(qlonglong(value))));
        }
    }
}
