#pragma once

#include "components_global.h"

#include <QString>

#include <memory>

// How the window's thread waits for work running on another thread (a statement on the data
// module's own connection): asked every few tens of milliseconds until the work ends.
class COMPONENTS_EXPORT BackgroundWait
{
public:
    virtual ~BackgroundWait();
    // Keeps the windows alive for a moment; false asks the work to stop.
    virtual bool keepWaiting() = 0;
};

// The window's wait: the busy cursor and the windows repainted (a click or a key waits for
// the end, so nothing starts in the middle of the work), and after half a second a dialog
// naming the work with "Cancelar". Without an application object it only blocks. With
// quietMs, nothing changes on the screen for that long (short waits that repeat, such as the
// preview reading its rows in slices, do not blink the cursor).
class COMPONENTS_EXPORT WindowWait : public BackgroundWait
{
public:
    explicit WindowWait(const QString &what, int quietMs = 0);
    ~WindowWait() override;
    WindowWait(const WindowWait &) = delete;
    WindowWait &operator=(const WindowWait &) = delete;

    bool keepWaiting() override;
    // How long the work may take before the dialog shows.
    static constexpr int kDialogAfterMs = 500;

private:
    struct Private;
    std::unique_ptr<Private> d;
    void begin();
};
