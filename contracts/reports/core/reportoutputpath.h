#pragma once

#include "reportscore_global.h"

#include <QList>
#include <QString>

// A file a report must never be written over, and what it is ("o arquivo de critérios").
struct REPORTSCORE_EXPORT ReportProtectedFile
{
    QString path;
    QString role;
};

// Checks an output path before anything is written and raises EAppError with the reason:
// the folder does not exist; the path exists and is no regular file (a folder, a device, a
// FIFO, a socket, or a link to one); it is the same file (device and inode) as one of the
// protected files, whatever name reaches it.
REPORTSCORE_EXPORT void checkReportOutputPath(const QString &path,
                                              const QList<ReportProtectedFile> &protectedFiles);

// The message of a file that could not be written: "Não foi possível gravar o arquivo "…": …."
REPORTSCORE_EXPORT QString reportWriteError(const QString &path, const QString &reason);
