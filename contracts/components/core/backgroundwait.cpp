/*
 * WindowWait is the window thread's side of a background wait. Construction starts a clock, and
 * each keepWaiting call made while the work runs uses the elapsed time to decide what to do: first
 * the busy cursor, later a cancellable progress dialog. Each call also pumps events and reports
 * whether the user cancelled. begin runs once, either from the constructor when quietMs is zero or
 * less, or from the first keepWaiting call after the quiet time. The destructor takes down
 * whatever dialog or cursor is still up.
 */
#include "backgroundwait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>

BackgroundWait::~BackgroundWait() = default;

// begun and busyCursor are kept apart because begin can run without a QApplication, which leaves
// the cursor untouched, and because the cursor is dropped when the dialog appears; the override
// cursor is restored only while busyCursor is true, so each push is paired with exactly one pop.
struct WindowWait::Private
{
    QString what;
    QElapsedTimer started;
    int quietMs = 0;
    bool begun = false;
    bool busyCursor = false;
    bool cancelled = false;
    QPointer<QProgressDialog> dialog;
};

WindowWait::WindowWait(const QString &what, int quietMs)
    : d(std::make_unique<Private>())
{
    d->what = what;
    d->quietMs = quietMs;
    d->started.start();
    if (quietMs <= 0)
        begin();
}

void WindowWait::begin()
{
    d->begun = true;
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        d->busyCursor = true;
    }
}

WindowWait::~WindowWait()
{
    // The QPointer yields null if the dialog has already been destroyed elsewhere, and deleting
    // null does nothing.
    delete d->dialog.data();
    if (d->busyCursor)
        QApplication::restoreOverrideCursor();
}

bool WindowWait::keepWaiting()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return true;
    // With quietMs 200, calls before 200 ms return at once and change nothing on screen. The first
    // call at or after 200 ms sets the busy cursor, and the dialog appears from 700 ms onwards.
    if (!d->begun) {
        if (d->started.elapsed() < d->quietMs)
            return true;
        begin();
    }
    if (!d->dialog && !d->cancelled && d->started.elapsed() >= d->quietMs + kDialogAfterMs) {
        // Application-modal: while it shows, the only thing to do is to wait or cancel.
        auto *dialog = new QProgressDialog(QApplication::activeWindow());
        dialog->setWindowTitle(QApplication::applicationDisplayName());
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->setLabelText(d->what);
        dialog->setCancelButtonText(QCoreApplication::translate("WindowWait", "Cancelar"));
        // A 0..0 range makes the dialog a busy indicator with no value. With auto-close and
        // auto-reset off, nothing but the destructor hides it, and a minimum duration of 0 shows
        // it at once.
        dialog->setRange(0, 0);
        dialog->setMinimumDuration(0);
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        dialog->setMinimumWidth(360);
        dialog->show();
        d->dialog = dialog;
        // The dialog says the window waits; its button takes the ordinary pointer.
        if (d->busyCursor) {
            QApplication::restoreOverrideCursor();
            d->busyCursor = false;
        }
    }
    // User input is delivered only while the dialog is visible, so its button can be clicked.
    // Before that, clicks and keys stay queued and only paint and timer events run.
    QCoreApplication::processEvents(d->dialog && d->dialog->isVisible()
                                        ? QEventLoop::AllEvents
                                        : QEventLoop::ExcludeUserInputEvents);
    // This runs once, on the first cancelled call. The new label and the removed button show that
    // stopping has begun, and every later call returns false.
    if (d->dialog && d->dialog->wasCanceled() && !d->cancelled) {
        d->cancelled = true;
        d->dialog->setLabelText(QCoreApplication::translate("WindowWait", "Cancelando..."));
        d->dialog->setCancelButton(nullptr);
    }
    return !d->cancelled;
}
