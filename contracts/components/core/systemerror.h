#pragma once

#include "components_global.h"

#include <QString>

class QFileDevice;

// The text of an error the operating system reported (through Qt, in English: "Not a
// directory", "No space left on device"), in Portuguese where it is one this system knows,
// otherwise as it came. A trailing period is dropped, so the text can end a sentence.
COMPONENTS_EXPORT QString systemErrorText(const QString &detail);

// The reason a file failed, for a message: the system's error in Portuguese; "o disco está
// cheio" when a write stopped short without one.
COMPONENTS_EXPORT QString fileErrorText(const QFileDevice &file);

// The reason a write stopped, from the errno it left: a full disk, a file size limit, a quota or
// a device error, in Portuguese; empty for any other errno (a write error is then unknown).
COMPONENTS_EXPORT QString writeErrorText(int error);
