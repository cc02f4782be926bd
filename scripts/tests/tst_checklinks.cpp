// scripts/check-links: every relative link of README.md and docs/ points at a file, and an
// anchor at a heading of it; a broken one is named by page, line and target.
#include "BuildPaths.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestCheckLinks : public QObject
{
    Q_OBJECT

    static bool write(const QString &path, const QByteArray &text)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    }

    struct Run
    {
        int status = -1;
        QString out;
        QString err;
    };

    static Run checkLinks(const QStringList &args, const QString &folder)
    {
        QProcess p;
        p.setWorkingDirectory(folder);
        p.start(BuildPaths::source(QStringLiteral("scripts/check-links")), args);
        Run run;
        if (!p.waitForFinished(60000))
            return run;
        run.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        run.out = QString::fromUtf8(p.readAllStandardOutput());
        run.err = QString::fromUtf8(p.readAllStandardError());
        return run;
    }

private slots:
    // The project's own pages, as scripts/test checks them.
    void projectPages()
    {
        const Run run = checkLinks({}, BuildPaths::sourceRoot());
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains(QStringLiteral("resolves")), qPrintable(run.out));
    }

    void links_data()
    {
        QTest::addColumn<QByteArray>("page");    // README.md of the case's folder, which also holds
                                                 // docs/guide.md ("# Guide", "## Ünïcode `code`
                                                 // part", "## Part", "## Part")
        QTest::addColumn<QString>("broken");     // the line the check prints, empty when none
        QTest::newRow("file") << QByteArray("# T\n\nSee [the guide](docs/guide.md).\n") << QString();
        QTest::newRow("folder") << QByteArray("[docs](docs/)\n") << QString();
        QTest::newRow("anchor") << QByteArray("[p](docs/guide.md#ünïcode-code-part)\n") << QString();
        QTest::newRow("second heading of one text")
            << QByteArray("[p](docs/guide.md#part-1)\n") << QString();
        QTest::newRow("own anchor") << QByteArray("# Top part\n\n[t](#top-part)\n") << QString();
        QTest::newRow("reference") << QByteArray("[g][1]\n\n[1]: docs/guide.md#guide\n") << QString();
        QTest::newRow("web address") << QByteArray("[w](https://example.org/none.md)\n") << QString();
        QTest::newRow("in code")
            << QByteArray("`[x](none.md)`\n\n```\n[y](none.md)\n```\n") << QString();
        QTest::newRow("missing file")
            << QByteArray("# T\n\nSee [the guide](docs/guid.md).\n")
            << QStringLiteral("README.md:3: broken link docs/guid.md: no such file or folder");
        QTest::newRow("missing anchor")
            << QByteArray("a\n[p](docs/guide.md#parts)\n")
            << QStringLiteral("README.md:2: broken link docs/guide.md#parts: "
                              "no heading with the anchor \"#parts\" in docs/guide.md");
        QTest::newRow("broken reference")
            << QByteArray("[g][1]\n\n[1]: docs/none.md\n")
            << QStringLiteral("README.md:3: broken link docs/none.md: no such file or folder");
        QTest::newRow("absolute path")
            << QByteArray("[a](/etc/passwd)\n")
            << QStringLiteral("README.md:1: broken link /etc/passwd: "
                              "an absolute path, not a link within the repository");
    }

    void links()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, broken);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        QVERIFY(write(tmp.filePath(QStringLiteral("README.md")), page));
        QVERIFY(write(tmp.filePath(QStringLiteral("docs/guide.md")),
                      "# Guide\n\n## Ünïcode `code` part\n\n## Part\n\n## Part\n"));

        const Run run = checkLinks({QStringLiteral("README.md"), QStringLiteral("docs/guide.md")},
                                   tmp.path());
        if (broken.isEmpty()) {
            QVERIFY2(run.status == 0, qPrintable(run.err));
            QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
        } else {
            QCOMPARE(run.status, 1);
            const QStringList lines = run.err.split('\n', Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), 2);
            QCOMPARE(lines[0], broken);
            QCOMPARE(lines[1], QStringLiteral("check-links: 1 broken link(s) in 2 page(s)"));
        }
    }
};

QTEST_GUILESS_MAIN(TestCheckLinks)
#include "tst_checklinks.moc"
