/*
 * Turns the English system error texts that Qt passes on from strerror into translated phrases.
 * systemErrorText trims the detail, removes trailing periods, and compares it case-insensitively
 * with strerror of each known error; a match returns the translated phrase, and no match returns
 * the cleaned detail. writeErrorText handles only the errors that mean the device took no more
 * data. fileErrorText starts from a QFileDevice's errorString and covers the case where that
 * string is empty.
 */
#include "systemerror.h"

#include <QCoreApplication>
#include <QFileDevice>

#include <cerrno>
#include <cstring>

namespace {

// Pairs an errno value with its untranslated phrase. QT_TRANSLATE_NOOP only marks the text for
// extraction; the lookup happens later through translate in the "SystemError" context.
struct Known
{
    int error;
    const char *text;
};

// The errors a user meets with files, folders and connections.
const Known kKnown[] = {
    {ENOENT, QT_TRANSLATE_NOOP("SystemError", "arquivo ou pasta inexistente")},
    {EACCES, QT_TRANSLATE_NOOP("SystemError", "permissão negada")},
    {EPERM, QT_TRANSLATE_NOOP("SystemError", "operação não permitida")},
    {ENOTDIR, QT_TRANSLATE_NOOP("SystemError", "uma parte do caminho não é uma pasta")},
    {EISDIR, QT_TRANSLATE_NOOP("SystemError", "é uma pasta")},
    {ENAMETOOLONG, QT_TRANSLATE_NOOP("SystemError", "nome de arquivo longo demais")},
    {ENOSPC, QT_TRANSLATE_NOOP("SystemError", "não há espaço livre no disco")},
    {EDQUOT, QT_TRANSLATE_NOOP("SystemError", "a cota de disco foi excedida")},
    {EFBIG, QT_TRANSLATE_NOOP("SystemError", "o arquivo ficaria grande demais")},
    {EROFS, QT_TRANSLATE_NOOP("SystemError", "o sistema de arquivos é somente leitura")},
    {EEXIST, QT_TRANSLATE_NOOP("SystemError", "o arquivo já existe")},
    {EMFILE, QT_TRANSLATE_NOOP("SystemError", "arquivos abertos demais")},
    {EIO, QT_TRANSLATE_NOOP("SystemError", "erro de leitura ou gravação no dispositivo")},
    {ELOOP, QT_TRANSLATE_NOOP("SystemError", "links simbólicos demais no caminho")},
    {EBUSY, QT_TRANSLATE_NOOP("SystemError", "dispositivo ou recurso ocupado")},
    {ETXTBSY, QT_TRANSLATE_NOOP("SystemError", "o arquivo está em uso")},
    {ECONNREFUSED, QT_TRANSLATE_NOOP("SystemError", "conexão recusada")},
    {ETIMEDOUT, QT_TRANSLATE_NOOP("SystemError", "o tempo de conexão se esgotou")},
    {EHOSTUNREACH, QT_TRANSLATE_NOOP("SystemError", "servidor inalcançável")},
};

// For example, " Permission denied. " becomes "Permission denied", and every trailing period of a
// run such as "..." is removed.
QString withoutPeriod(QString text)
{
    text = text.trimmed();
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace

QString systemErrorText(const QString &detail)
{
    const QString wanted = withoutPeriod(detail);
    // strerror is called on each lookup, so the comparison follows the running C library's
    // wording. The first match in table order wins.
    for (const Known &known : kKnown) {
        // The C library's own text of the error, as Qt passes it on.
        const QString english = QString::fromLocal8Bit(std::strerror(known.error));
        if (wanted.compare(english, Qt::CaseInsensitive) == 0)
            return QCoreApplication::translate("SystemError", known.text);
    }
    return wanted;
}

QString writeErrorText(int error)
{
    // Any error other than these four gives an empty string.
    if (error != ENOSPC && error != EFBIG && error != EDQUOT && error != EIO)
        return {};
    // The code goes through strerror so that the same table lookup yields the phrase; ENOSPC, for
    // example, gives the "não há espaço livre no disco" entry.
    return systemErrorText(QString::fromLocal8Bit(std::strerror(error)));
}

QString fileErrorText(const QFileDevice &file)
{
    const QString detail = file.errorString();
    // A write that stopped short without a system error: the device took no more.
    if (detail.isEmpty() || detail == QLatin1String("Unknown error"))
        return QCoreApplication::translate("SystemError", "o disco está cheio ou não aceitou mais "
                                                          "dados");
    return systemErrorText(detail);
}
