/*
 * Reads and writes criteria files: UTF-8 text with one name=value per line, where blank lines and
 * lines starting with # are skipped. load reads at most one byte past kMaxFileSize and passes the
 * bytes to parse. parse splits on '\n', decodes each line on its own, checks the lowercased name
 * against a dotted pattern and unescapes the value, reporting errors by line number through
 * ECriteriaError. toUtf8 and save write the reverse, escaping values so that parse reads them
 * back. shownValue quotes values in messages with the same escaping.
 */
#include "criteriafile.h"

#include "systemerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

// How much of a value a message quotes.
constexpr qsizetype kShownLength = 200;

QString hex(char16_t c, int width)
{
    // Zero-padded lowercase hex, so hex(0x1b, 2) gives "1b" and hex(0xa0, 4) gives "00a0".
    return QStringLiteral("%1").arg(uint(c), width, 16, QLatin1Char('0'));
}

int hexValue(const QString &text, qsizetype from, int width)
{
    // Returns -1 when fewer than width characters remain or any of them is not a hex digit; for
    // "\x41" read from position 2 with width 2, the result is 0x41, which is 65.
    if (from + width > text.size())
        return -1;
    int value = 0;
    for (qsizetype i = from; i < from + width; ++i) {
        const char16_t c = text.at(i).unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

} // namespace

ECriteriaError::ECriteriaError(int line, const QString &message)
    : EAppError(line > 0 ? QStringLiteral("Linha %1: %2").arg(line).arg(message) : message)
    , line(line)
{}

QString CriteriaFile::escape(const QString &value)
{
    // Blanks at either end would be dropped by the reader: they are written escaped.
    qsizetype lead = 0;
    // lead and trail stop at the first non-space character from either end, so every edge
    // character is whitespace. For "  a b " lead is 2 and trail is 5, which makes positions 0, 1
    // and 5 the edges.
    while (lead < value.size() && value.at(lead).isSpace())
        ++lead;
    qsizetype trail = value.size();
    while (trail > lead && value.at(trail - 1).isSpace())
        --trail;

    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = value.at(i).unicode();
        const bool edge = i < lead || i >= trail;
        if (c == u'\\')
            out += QLatin1String("\\\\");
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else if (c == u'\t')
            out += QLatin1String("\\t");
        else if (c == 0)
            out += QLatin1String("\\0");
        else if (c == u' ' && edge)
            out += QLatin1String("\\s");
        else if (c < 0x20 || c == 0x7f)
            out += QLatin1String("\\x") + hex(c, 2);
        else if (edge)
            out += QLatin1String("\\u") + hex(c, 4);
        else
            out += QChar(c);
    }
    return out;
}

QString CriteriaFile::unescape(const QString &text, int line)
{
    // Text without a backslash has nothing to decode and is returned as it is.
    if (!text.contains(QLatin1Char('\\')))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        // A backslash as the last character has no escape letter to read.
        if (i + 1 >= text.size())
            throw ECriteriaError(
                line, QCoreApplication::translate("CriteriaFile",
                                                  "barra invertida no fim do valor; escreva "
                                                  "\\\\ para uma barra invertida."));
        const QChar e = text.at(++i);
        switch (e.unicode()) {
        case u'\\':
            out += QLatin1Char('\\');
            break;
        case u'n':
            out += QLatin1Char('\n');
            break;
        case u'r':
            out += QLatin1Char('\r');
            break;
        case u't':
            out += QLatin1Char('\t');
            break;
        case u'0':
            out += QChar(0);
            break;
        case u's':
            out += QLatin1Char(' ');
            break;
        case u'x':
        case u'u': {
            const int width = e == QLatin1Char('x') ? 2 : 4;
            const int value = hexValue(text, i + 1, width);
            if (value < 0)
                throw ECriteriaError(line, QCoreApplication::translate(
                                               "CriteriaFile", "\"\\%1\" deve ter %2 dígitos "
                                                               "hexadecimais.")
                                               .arg(e)
                                               .arg(width));
            out += QChar(char16_t(value));
            // Skips the digits; the loop's own increment then moves past the last one.
            i += width;
            break;
        }
        default:
            throw ECriteriaError(line, QCoreApplication::translate(
                                           "CriteriaFile", "sequência \"\\%1\" inválida no valor; "
                                                           "escreva \\\\ para uma barra invertida.")
                                           .arg(shownValue(QString(e))));
        }
    }
    return out;
}

CriteriaFile CriteriaFile::parse(const QByteArray &data)
{
    static const QRegularExpression namePattern(QStringLiteral("^[a-z0-9_]+(\\.[a-z0-9_]+)*$"));
    // The error names the line where the limit falls, counted as the newlines in the first
    // kMaxFileSize bytes plus one.
    if (data.size() > kMaxFileSize)
        throw ECriteriaError(
            int(data.left(kMaxFileSize).count('\n') + 1),
            QCoreApplication::translate("CriteriaFile", "o arquivo de critérios passa de %1 KiB.")
                .arg(kMaxFileSize / 1024));
    CriteriaFile file;
    int number = 0;
    // A final '\n' does not add an empty line, because start then equals the size and the loop
    // ends.
    for (qsizetype start = 0; start < data.size();) {
        ++number;
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        // Length is measured in raw bytes before the byte order mark is dropped; it excludes the
        // '\n' but includes any '\r'.
        if (end - start > kMaxLineSize)
            throw ECriteriaError(
                number, QStringLiteral("a linha passa de %1 KiB.").arg(kMaxLineSize / 1024));
        QByteArrayView raw(data.constData() + start, end - start);
        start = end + 1;
        if (number == 1 && raw.startsWith("\xEF\xBB\xBF"))
            raw = raw.sliced(3); // byte order mark
        // Stateless: a sequence cut at the end of the line is an error, not pending input.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(raw);
        if (decoder.hasError())
            throw ECriteriaError(
                number, QCoreApplication::translate("CriteriaFile", "o texto não está em UTF-8."));
        // Trimming also drops the '\r' of CRLF line ends.
        const QString trimmed = text.trimmed();
        // Only a '#' at the start of a line marks a comment, so a '#' inside a value is kept.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        // Splits at the first '=', so any later '=' stays in the value.
        const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
        if (eq < 0)
            throw ECriteriaError(
                number, QCoreApplication::translate("CriteriaFile",
                                                    "linha malformada, esperado nome=valor: "
                                                    "\"%1\".")
                            .arg(shownValue(trimmed)));
        // Lowercased before the pattern check, so "Cliente.Codigo" is accepted as
        // "cliente.codigo".
        const QString name = trimmed.left(eq).trimmed().toLower();
        if (name.isEmpty())
            throw ECriteriaError(number, QCoreApplication::translate(
                                             "CriteriaFile", "linha malformada, falta o nome do "
                                                             "critério antes de '='."));
        if (!namePattern.match(name).hasMatch())
            throw ECriteriaError(number, QCoreApplication::translate(
                                             "CriteriaFile", "nome de critério inválido: \"%1\".")
                                             .arg(shownValue(name)));
        // The value is trimmed before it is unescaped, so blanks written as "\s" survive. Repeated
        // names are all kept, in file order.
        file.lines << CriteriaLine{number, name, unescape(trimmed.mid(eq + 1).trimmed(), number)};
    }
    return file;
}

CriteriaFile CriteriaFile::load(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ECriteriaError(
            0, QCoreApplication::translate("CriteriaFile",
                                           "Não foi possível ler o arquivo de critérios "
                                           "\"%1\": %2")
                   .arg(shownValue(QDir::toNativeSeparators(path)), fileErrorText(f)));
    // One byte more than a file may hold tells a file that is too long, whatever it is
    // (a device that never ends, a file that grows).
    const QByteArray data = f.read(kMaxFileSize + 1);
    // The file opened, but reading it can still fail.
    if (f.error() != QFileDevice::NoError)
        throw ECriteriaError(
            0, QCoreApplication::translate("CriteriaFile",
                                           "Não foi possível ler o arquivo de critérios "
                                           "\"%1\": %2")
                   .arg(shownValue(QDir::toNativeSeparators(path)), fileErrorText(f)));
    return parse(data);
}

QByteArray CriteriaFile::toUtf8() const
{
    QString text;
    // Each comment is a copy, so replacing its characters leaves the stored comments unchanged.
    for (QString comment : comments) {
        // A comment is one line whatever it holds.
        for (QChar &c : comment)
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                c = QLatin1Char(' ');
        text += QStringLiteral("# %1\n").arg(comment);
    }
    // A blank line separates the comment header from the criteria.
    if (!comments.isEmpty())
        text += QLatin1Char('\n');
    for (const CriteriaLine &line : lines)
        text += line.name + QLatin1Char('=') + escape(line.value) + QLatin1Char('\n');
    return text.toUtf8();
}

void CriteriaFile::save(const QString &path) const
{
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(toUtf8()) < 0 || !f.commit())
        throw EAppError(
            QCoreApplication::translate("CriteriaFile",
                                        "Não foi possível gravar o arquivo de critérios \"%1\": %2")
                .arg(QDir::toNativeSeparators(path), fileErrorText(f)));
}

QString shownValue(const QString &value)
{
    // At most 201 characters are escaped; escaping can lengthen the text, so both the raw and the
    // escaped length are checked.
    QString shown = CriteriaFile::escape(value.left(kShownLength + 1));
    if (shown.size() <= kShownLength && value.size() <= kShownLength)
        return shown;
    // A 300-character value keeps its first 200 escaped characters and then reads "… (300
    // caracteres)".
    shown.truncate(kShownLength);
    // Drops a high surrogate whose pair was cut off by the truncation.
    if (!shown.isEmpty() && shown.back().isHighSurrogate())
        shown.chop(1);
    return QCoreApplication::translate("CriteriaFile", "%1… (%2 caracteres)")
        .arg(shown)
        .arg(value.size());
}

QString commandLineHint(const QString &reportCode, int layout, const QString &criteriaPath)
{
    QString path = QDir::toNativeSeparators(criteriaPath);
    // A path with whitespace, quotes, $, a backtick or a backslash is put in single quotes, with
    // each ' written as '\'', so it's becomes 'it'\''s'. Native separators on Windows are
    // backslashes, so such paths are always quoted there.
    if (path.contains(QRegularExpression(QStringLiteral("[\\s\"'$`\\\\]"))))
        path = QLatin1Char('\'') + path.replace(QLatin1Char('\''), QLatin1String("'\\''")) +
               QLatin1Char('\'');
    return QStringLiteral("kmbhost --report %1 --layout %2 --criteria %3 --out RELATORIO.pdf")
        .arg(reportCode)
        .arg(layout)
        .arg(path);
}
