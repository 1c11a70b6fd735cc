/*
 * Checks a report's output path before anything is written and builds the message used when
 * writing fails. checkReportOutputPath stats the path, following links. A target that exists must
 * be a regular file and must not share device and inode with any protected file. A target that
 * does not exist must not be a dangling link and must sit in an existing folder. Every refusal
 * throws EAppError with its reason wrapped by reportWriteError.
 */
#include "reportoutputpath.h"

#include "errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

QString reportWriteError(const QString &path, const QString &reason)
{
    // Trailing dots are removed because the template adds its own, so "Disk full." ends up as
    // "...: Disk full.".
    QString detail = reason.trimmed();
    while (detail.endsWith(QLatin1Char('.')))
        detail.chop(1);
    return QCoreApplication::translate("ReportOutput",
                                       "Não foi possível gravar o arquivo \"%1\": %2.")
        .arg(QDir::toNativeSeparators(path), detail);
}

void checkReportOutputPath(const QString &path, const QList<ReportProtectedFile> &protectedFiles)
{
    const auto refuse = [&](const QString &reason) {
        throw EAppError(reportWriteError(path, reason));
    };
    const QFileInfo info(path);
    const QByteArray native = QFile::encodeName(info.absoluteFilePath());
    struct stat target = {};
    // stat follows links: a link to a device is refused as the device.
    if (::stat(native.constData(), &target) == 0) {
        if (S_ISDIR(target.st_mode))
            refuse(QCoreApplication::translate("ReportOutput", "é uma pasta"));
        if (S_ISCHR(target.st_mode) || S_ISBLK(target.st_mode))
            refuse(QCoreApplication::translate("ReportOutput",
                                               "é um dispositivo, não um arquivo comum"));
        if (S_ISFIFO(target.st_mode))
            refuse(QCoreApplication::translate("ReportOutput",
                                               "é um FIFO (pipe nomeado), não um arquivo comum"));
        if (S_ISSOCK(target.st_mode))
            refuse(
                QCoreApplication::translate("ReportOutput", "é um socket, não um arquivo comum"));
        // Any file type not named above is still refused unless it is regular.
        if (!S_ISREG(target.st_mode))
            refuse(QCoreApplication::translate("ReportOutput", "não é um arquivo comum"));
        for (const ReportProtectedFile &file : protectedFiles) {
            if (file.path.isEmpty())
                continue;
            struct stat other = {};
            // Comparing device and inode finds a protected file reached through another name, such
            // as a hard link or a symbolic link. An empty protected path is skipped, and so is one
            // that cannot be stat-ed.
            if (::stat(QFile::encodeName(QFileInfo(file.path).absoluteFilePath()).constData(),
                       &other) == 0 &&
                other.st_dev == target.st_dev && other.st_ino == target.st_ino)
                refuse(QCoreApplication::translate("ReportOutput", "é %1; escolha outro nome")
                           .arg(file.role));
        }
    } else {
        struct stat link = {};
        // stat failed, so lstat checks whether the name itself is a symbolic link whose target is
        // missing.
        if (::lstat(native.constData(), &link) == 0 && S_ISLNK(link.st_mode))
            refuse(QCoreApplication::translate("ReportOutput",
                                               "é um link para um arquivo que não existe"));
        // For a name that does not exist yet, only its folder is checked.
        const QFileInfo folder(info.absolutePath());
        if (!folder.exists())
            refuse(QCoreApplication::translate("ReportOutput", "a pasta não existe"));
        if (!folder.isDir())
            refuse(QCoreApplication::translate("ReportOutput", "\"%1\" não é uma pasta")
                       .arg(QDir::toNativeSeparators(folder.absoluteFilePath())));
    }
}
