// The criteria file format on its own: escapes of what a key may hold, the limits of a file
// and of a line, and how messages show a value.
#include "criteriafile.h"
#include "systemerror.h"
#include "testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class tst_CriteriaFile : public QObject
{
    Q_OBJECT

private slots:
    // Whatever a key holds, the written file has one line per criterion and reads back the
    // same key.
    void keysRoundTrip_data()
    {
        QTest::addColumn<QString>("key");
        // The key embeds "filial=2" after a newline, so writing it unescaped would add a line that
        // reads as a second criterion.
        QTest::newRow("newline") << QStringLiteral("F\nfilial=2");
        QTest::newRow("carriage return") << QStringLiteral("A\r\nB");
        QTest::newRow("tab") << QStringLiteral("\tA\tB\t");
        QTest::newRow("leading blank") << QStringLiteral(" F7");
        QTest::newRow("trailing blanks") << QStringLiteral("F8  ");
        QTest::newRow("only blanks") << QStringLiteral("   ");
        QTest::newRow("NUL") << QString(QStringLiteral("A") + QChar(0) + QStringLiteral("B"));
        QTest::newRow("backslash") << QStringLiteral("C:\\dir\\n");
        // Text that already looks like escapes must be escaped itself, so reading back does not
        // turn \x41 into A.
        QTest::newRow("escape look-alike") << QStringLiteral("\\s\\x41\\u00e9");
        QTest::newRow("no-break space at the ends") << QStringLiteral("\u00a0A\u00a0");
        QTest::newRow("control characters") << QStringLiteral("\x01\x1f\x7f");
        QTest::newRow("separators, quotes, comment mark") << QStringLiteral("#a=b;c,\"d\" 'e'");
        QTest::newRow("accents and emoji") << QStringLiteral("Açaí 🎉");
    }
    void keysRoundTrip()
    {
        QFETCH(QString, key);
        CriteriaFile file;
        // The comment holds a newline yet must still come out as one line in the written text.
        file.comments << QStringLiteral("Critérios\ncom quebra");
        file.lines << CriteriaLine{0, QStringLiteral("fornecedor.chave"), key}
                   << CriteriaLine{0, QStringLiteral("filial"), QStringLiteral("1")};
        const QByteArray text = file.toUtf8();
        // Two comment lines at most (the comment stays one line), a blank one, two criteria.
        QCOMPARE(text.count('\n'), 4);
        const CriteriaFile back = CriteriaFile::parse(text);
        QCOMPARE(back.lines.size(), 2);
        QCOMPARE(back.lines.at(0).value, key);
        QCOMPARE(back.lines.at(1).name, QStringLiteral("filial"));
        QCOMPARE(back.lines.at(1).value, QStringLiteral("1"));
    }

    void escapesRead_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("value"); // when read
        // Lines are counted from 1, comment lines included.
        QTest::addColumn<int>("errorLine"); // 0: no error

        // The escaped \s survives as a space while the raw blank after it is dropped, so "a\s "
        // reads as "a ".
        QTest::newRow("blank escaped at the end") << QByteArray("k=a\\s \n") << "a " << 0;
        QTest::newRow("hex and unicode") << QByteArray("k=\\x41\\u00e9\\\\\n") << "Aé\\" << 0;
        QTest::newRow("tab and newline") << QByteArray("k=\\t\\n\\r\n") << "\t\n\r" << 0;
        QTest::newRow("unknown escape") << QByteArray("# x\nk=\\q\n") << QString() << 2;
        QTest::newRow("backslash at the end") << QByteArray("k=abc\\\n") << QString() << 1;
        QTest::newRow("short hex") << QByteArray("k=\\x4\n") << QString() << 1;
        QTest::newRow("not hex") << QByteArray("k=\\u00zz\n") << QString() << 1;
    }
    void escapesRead()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, value);
        QFETCH(int, errorLine);
        // Each row passes through one branch only: a clean parse needs errorLine 0, and a throw
        // needs the named line and a message starting "Linha N:".
        try {
            const CriteriaFile file = CriteriaFile::parse(text);
            QCOMPARE(errorLine, 0);
            QCOMPARE(file.lines.size(), 1);
            QCOMPARE(file.lines.at(0).value, value);
        } catch (const ECriteriaError &e) {
            QVERIFY2(errorLine > 0, qPrintable(e.message()));
            QCOMPARE(e.line, errorLine);
            QVERIFY(e.message().startsWith(QStringLiteral("Linha %1:").arg(errorLine)));
        }
    }

    // A file up to 1 MiB and lines up to 64 KiB are read; beyond, the line is named.
    void limits_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("errorLine"); // 0: no error

        const QByteArray longLine = "k=" + QByteArray(CriteriaFile::kMaxLineSize - 2, 'x');
        QTest::newRow("line at the limit") << QByteArray("# a\n" + longLine + "\n") << 0;
        QTest::newRow("line over the limit") << QByteArray("# a\n" + longLine + "x\n") << 2;
        QByteArray full;
        // Each appended comment line is "# " + 997 c's + newline = 1000 bytes, added while another
        // fits; '#' padding then brings the size to exactly kMaxFileSize, ending on a line with no
        // newline.
        while (full.size() + 1000 <= CriteriaFile::kMaxFileSize)
            full += "# " + QByteArray(997, 'c') + '\n';
        full += QByteArray(CriteriaFile::kMaxFileSize - full.size(), '#');
        QTest::newRow("file at the limit") << full << 0;
        // The first byte past the limit is the newline that ends the '#' padding line, so the
        // error is expected on that line, numbered one more than the newlines in full.
        QTest::newRow("file over the limit")
            << QByteArray(full + "\nfilial=1\n") << int(full.count('\n') + 1);
    }
    void limits()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, errorLine);
        try {
            CriteriaFile::parse(text);
            QCOMPARE(errorLine, 0);
        } catch (const ECriteriaError &e) {
            QVERIFY2(errorLine > 0, qPrintable(e.message()));
            QCOMPARE(e.line, errorLine);
            // The message must stay under 200 characters even when the line is 64 KiB or the file
            // 1 MiB long.
            QVERIFY(e.message().size() < 200);
        }
    }

    // A device that never ends is read only up to the limit.
    void endlessInput()
    {
        try {
            CriteriaFile::load(QStringLiteral("/dev/zero"));
            QFAIL("/dev/zero read as a criteria file");
        } catch (const ECriteriaError &e) {
            QCOMPARE(e.line, 1);
        }
        try {
            CriteriaFile::load(QStringLiteral("/nonexistent/criterios.txt"));
            QFAIL("a missing file read");
        } catch (const ECriteriaError &e) {
            // The message for a missing file must name the path that was asked for.
            QVERIFY(e.message().contains(QStringLiteral("/nonexistent/criterios.txt")));
        }
    }

    // What the system says of a file that cannot be read or written reaches the user in
    // Portuguese, after the sentence that names the file.
    void fileErrorsInPortuguese_data()
    {
        QTest::addColumn<QString>("path"); // under a temporary folder holding the file "arquivo"
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "nada.txt" << false << "arquivo ou pasta inexistente";
        QTest::newRow("missing folder") << "pasta/c.txt" << true << "arquivo ou pasta inexistente";
        // "arquivo" is a regular file, so a path that goes through it fails with the not-a-folder
        // reason.
        QTest::newRow("through a file")
            << "arquivo/c.txt" << false << "uma parte do caminho não é uma pasta";
        // 300 characters is longer than the 255-byte name limit of common Linux file systems.
        QTest::newRow("name too long")
            << QString(300, QLatin1Char('n')) << true << "nome de arquivo longo demais";
    }
    void fileErrorsInPortuguese()
    {
        QFETCH(QString, path);
        QFETCH(bool, save);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        // Creates the empty file "arquivo" that the "through a file" row goes through.
        QFile file(dir.filePath(QStringLiteral("arquivo")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString target = dir.filePath(path);
        try {
            if (save)
                CriteriaFile{}.save(target);
            else
                CriteriaFile::load(target);
            QFAIL("the file was used");
        } catch (const EAppError &e) {
            // The translated reason must come last, after ": ", behind the sentence that names the
            // file.
            QVERIFY2(e.message().endsWith(QStringLiteral(": ") + reason), qPrintable(e.message()));
        }
    }

    void systemErrorTexts_data()
    {
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("text");
        QTest::newRow("full disk") << "No space left on device"
                                   << "não há espaço livre no disco";
        // A trailing period on the system text still finds the translation.
        QTest::newRow("with a period") << "Not a directory."
                                       << "uma parte do caminho não é uma pasta";
        QTest::newRow("connection") << "Connection refused"
                                    << "conexão recusada";
        // A text with no translation is passed through unchanged.
        QTest::newRow("unknown to us") << "file is not a database"
                                       << "file is not a database";
    }
    void systemErrorTexts()
    {
        QFETCH(QString, detail);
        QFETCH(QString, text);
        QCOMPARE(systemErrorText(detail), text);
    }

    void shownValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short") << QStringLiteral("F,2") << QStringLiteral("F,2");
        // NUL is shown as \0 and the newline as \n, so the message stays on one line.
        QTest::newRow("NUL and newline")
            << QString(QStringLiteral("A") + QChar(0) + QStringLiteral("B\nC"))
            << QStringLiteral("A\\0B\\nC");
        // A long value is cut to its first 200 characters, followed by an ellipsis and the full
        // length in characters.
        QTest::newRow("ten million characters")
            << QString(10'000'000, QLatin1Char('x'))
            << QString(200, QLatin1Char('x')) + QStringLiteral("… (10000000 caracteres)");
    }
    void shownValues()
    {
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QCOMPARE(shownValue(value), shown);
    }

    void commandLineHint_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("hint");
        QTest::newRow("plain") << QStringLiteral("/tmp/c.txt")
                               << QStringLiteral("kmbhost --report KMB612 --layout 1 --criteria "
                                                 "/tmp/c.txt --out RELATORIO.pdf");
        // The path with a blank is wrapped in single quotes, and the quote inside it is written as
        // '\'' so a POSIX shell reads back the same path; the plain path above is left bare.
        QTest::newRow("blank and quote")
            << QStringLiteral("/tmp/meus critérios'.txt")
            << QStringLiteral("kmbhost --report KMB612 --layout 1 --criteria "
                              "'/tmp/meus critérios'\\''.txt' --out RELATORIO.pdf");
    }
    void commandLineHint()
    {
        QFETCH(QString, path);
        QFETCH(QString, hint);
        // The :: prefix calls the free function, not this test slot of the same name.
        QCOMPARE(::commandLineHint(QStringLiteral("KMB612"), 1, path), hint);
    }
};

QTEST_MAIN(tst_CriteriaFile)
#include "tst_criteriafile.moc"
