// scripts/check-links: every relative link of README.md and docs/ points at a file, and an
// anchor at a heading of it; a broken one is named by page, line and target, a page that is not
// UTF-8 by page and line; a page of any shape is read in time linear in its size.
//
// Python takes seconds to start on a loaded machine, so the script runs once over the pages of
// every case of the table (a folder each) and each case then reads its own lines of the output.
#include "BuildPaths.h"
#include "PerfRun.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Case
{
    const char *name;
    QByteArray page;    // README.md of the case's folder
    QString broken;     // the line the check prints, empty when none; "{}" stands for the
                        // case's folder
};

// Each case's folder also holds docs/guide.md ("# Guide", "## Ünïcode `code` part", "## Part",
// "## Part", "Under lined" over "==="), docs/a b.md ("# Spaced") and docs/latin1.md (not UTF-8).
const QList<Case> &cases()
{
    static const QList<Case> all = {
        {"file", "# T\n\nSee [the guide](docs/guide.md).\n", {}},
        {"folder", "[docs](docs/)\n", {}},
        {"anchor", "[p](docs/guide.md#ünïcode-code-part)\n", {}},
        {"second heading of one text", "[p](docs/guide.md#part-1)\n", {}},
        {"own anchor", "# Top part\n\n[t](#top-part)\n", {}},
        {"reference", "[g][1]\n\n[1]: docs/guide.md#guide\n", {}},
        {"web address", "[w](https://example.org/none.md)\n", {}},
        {"in code", "`[x](none.md)`\n\n```\n[y](none.md)\n```\n", {}},
        {"in a fence of four backticks", "````\n```\n[y](none.md)\n```\n````\n", {}},
        {"in a span of two backticks", "``a ` [x](none.md) ` b`` [g](docs/guide.md)\n", {}},
        {"title", "[g](docs/guide.md \"The guide\")\n", {}},
        {"underlined by =", "Top part\n========\n\n[t](#top-part)\n", {}},
        {"underlined by -", "Text\n\nA second part\n---\n\n[t](#a-second-part)\n", {}},
        {"underlined lines", "Two\nlines\n----\n[t](#two-lines)\n", {}},
        {"underlined in another page", "[u](docs/guide.md#under-lined)\n", {}},
        {"percent-encoded path", "[s](docs/a%20b.md)\n", {}},
        {"percent-encoded path and anchor", "[s](docs/a%20b.md#spaced)\n", {}},
        {"percent-encoded anchor", "[p](docs/guide.md#%C3%BCn%C3%AFcode-code-part)\n", {}},
        {"missing file", "# T\n\nSee [the guide](docs/guid.md).\n",
         QStringLiteral("{}README.md:3: broken link docs/guid.md: no such file or folder")},
        {"missing anchor", "a\n[p](docs/guide.md#parts)\n",
         QStringLiteral("{}README.md:2: broken link docs/guide.md#parts: "
                        "no heading with the anchor \"#parts\" in {}docs/guide.md")},
        {"broken reference", "[g][1]\n\n[1]: docs/none.md\n",
         QStringLiteral("{}README.md:3: broken link docs/none.md: no such file or folder")},
        {"absolute path", "[a](/etc/passwd)\n",
         QStringLiteral("{}README.md:1: broken link /etc/passwd: "
                        "an absolute path, not a link within the repository")},
        {"after an unclosed backtick", "a ``` b [x](none.md)\n",
         QStringLiteral("{}README.md:1: broken link none.md: no such file or folder")},
        // A rule after a blank line, a list item or a quote underlines no heading.
        {"rule, not an underline", "Text\n\n---\n[t](#text)\n",
         QStringLiteral("{}README.md:4: broken link #text: "
                        "no heading with the anchor \"#text\" in {}README.md")},
        {"list item over a rule", "- Item\n---\n[t](#item)\n",
         QStringLiteral("{}README.md:3: broken link #item: "
                        "no heading with the anchor \"#item\" in {}README.md")},
        {"percent-encoded, missing", "[s](docs/a%20c.md)\n",
         QStringLiteral("{}README.md:1: broken link docs/a%20c.md: no such file or folder")},
        {"not UTF-8", "# T\n\n[g](docs/guide.md)\nCaf\xe9 [x](none.md)\n",
         QStringLiteral("{}README.md:4: not UTF-8: byte 0xe9 at column 4; "
                        "the page's links are not checked")},
        {"anchor in a page not UTF-8", "\n[c](docs/latin1.md#caf)\n",
         QStringLiteral("{}README.md:2: broken link docs/latin1.md#caf: {}docs/latin1.md is not "
                        "UTF-8 (line 3), its headings cannot be read")},
    };
    return all;
}

// Lines that a backtracking pattern takes minutes over (a line of 2 000 backticks took 407 s),
// each after a word (a line that starts with three backticks opens a fence) and each with a
// broken link at its end, which the check still finds.
QByteArray longLines(int *count)
{
    const QList<QByteArray> shapes = {
        "x " + QByteArray(2000, '`'),
        "x " + QByteArray("`` `").repeated(2000),
        "x " + QByteArray("[](").repeated(2000),
        "x " + QByteArray("[](x \"").repeated(2000),
        "x " + QByteArray(2000, '['),
        "# " + QByteArray("[](").repeated(2000),
    };
    QByteArray page;
    for (const QByteArray &shape : shapes)
        page += shape + " and [x](none.md)\n\n";
    *count = shapes.size();
    return page;
}

} // namespace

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
        qint64 ms = -1;
    };

    // A run has no time limit of its own but the test's: Python alone may take seconds to start
    // beside a busy loop per CPU.
    static Run checkLinks(const QStringList &args, const QString &folder)
    {
        QProcess p;
        p.setWorkingDirectory(folder);
        QElapsedTimer clock;
        clock.start();
        p.start(BuildPaths::source(QStringLiteral("scripts/check-links")), args);
        Run run;
        if (!p.waitForFinished(-1))
            return run;
        run.ms = clock.elapsed();
        run.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        run.out = QString::fromUtf8(p.readAllStandardOutput());
        run.err = QString::fromUtf8(p.readAllStandardError());
        return run;
    }

    QTemporaryDir tmp;
    Run table;                          // the run over every case's folder
    QHash<QString, QStringList> lines;  // its lines on stderr by case folder ("3/")

    static QString folderOf(int index) { return QString::number(index) + QLatin1Char('/'); }

private slots:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        QStringList pages;
        for (int i = 0; i < cases().size(); ++i) {
            const QString folder = folderOf(i);
            QVERIFY(write(tmp.filePath(folder + "README.md"), cases()[i].page));
            QVERIFY(write(tmp.filePath(folder + "docs/guide.md"),
                          "# Guide\n\n## Ünïcode `code` part\n\n## Part\n\n## Part\n\n"
                          "Under lined\n===\n"));
            QVERIFY(write(tmp.filePath(folder + "docs/a b.md"), "# Spaced\n"));
            QVERIFY(write(tmp.filePath(folder + "docs/latin1.md"), "# Guide\n\n# Caf\xe9\n"));
            pages << folder + "README.md" << folder + "docs/guide.md";
        }
        int count = 0;
        QVERIFY(write(tmp.filePath(QStringLiteral("long/long.md")), longLines(&count)));
        pages << QStringLiteral("long/long.md");
        table = checkLinks(pages, tmp.path());
        QVERIFY2(table.status >= 0, "check-links did not end");
        qInfo("check-links over %d pages: %lld ms", int(pages.size()), table.ms);
        for (const QString &line : table.err.split('\n', Qt::SkipEmptyParts)) {
            const int slash = line.indexOf('/');
            lines[slash > 0 ? line.left(slash + 1) : QString()] << line;
        }
    }

    // The project's own pages, as scripts/test checks them.
    void projectPages()
    {
        const Run run = checkLinks({}, BuildPaths::sourceRoot());
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains(QStringLiteral("resolves")), qPrintable(run.out));
    }

    void links_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < cases().size(); ++i)
            QTest::newRow(cases()[i].name) << i;
    }

    void links()
    {
        QFETCH(int, index);
        const QString folder = folderOf(index);
        const QStringList own = lines.value(folder);
        QString broken = cases()[index].broken;
        broken.replace(QStringLiteral("{}"), folder);
        if (broken.isEmpty()) {
            QVERIFY2(own.isEmpty(), qPrintable(own.join('\n')));
        } else {
            QCOMPARE(own.size(), 1);
            QCOMPARE(own[0], broken);
        }
    }

    // One run ends with status 1 and counts what it found: every broken link and every page
    // that is not UTF-8.
    void summary()
    {
        int broken = 0;
        for (const Case &c : cases())
            broken += !c.broken.isEmpty();
        int count = 0;
        longLines(&count);
        broken += count;
        QCOMPARE(table.status, 1);
        QCOMPARE(lines.value(QString()),
                 QStringList{QStringLiteral("check-links: %1 broken link(s) in %2 page(s), "
                                            "1 page(s) not UTF-8")
                                 .arg(broken - 1)
                                 .arg(2 * cases().size() + 1)});
    }

    // A page of long pathological lines is read in linear time: here in the run over every
    // case; in the perf entry alone, where it takes less than a second more than a page of one
    // line (Python's own start, seconds on a loaded machine, is in both).
    void anyPageInLinearTime()
    {
        int count = 0;
        const QByteArray page = longLines(&count);
        QStringList err = lines.value(QStringLiteral("long/"));
        if (perfRun()) {
            QTemporaryDir dir;
            QVERIFY(dir.isValid());
            QVERIFY(write(dir.filePath(QStringLiteral("long/long.md")), page));
            QVERIFY(write(dir.filePath(QStringLiteral("long/short.md")), "# Short\n"));
            const Run plain = checkLinks({QStringLiteral("long/short.md")}, dir.path());
            const Run run = checkLinks({QStringLiteral("long/long.md")}, dir.path());
            QVERIFY2(plain.status == 0 && run.status >= 0, "check-links did not end");
            qInfo("check-links over %d lines of 2000 to 12000 characters: %lld ms, over a line: "
                  "%lld ms",
                  count, run.ms, plain.ms);
            QCOMPARE(run.status, 1);
            err = run.err.split('\n', Qt::SkipEmptyParts);
            QCOMPARE(err.size(), count + 1);
            err.removeLast();
            QVERIFY2(run.ms - plain.ms < 1000, qPrintable(QString::number(run.ms - plain.ms)));
        }
        QCOMPARE(err.size(), count);
        for (int i = 0; i < count; ++i)
            QCOMPARE(err[i], QStringLiteral("long/long.md:%1: broken link none.md: no such file "
                                            "or folder").arg(2 * i + 1));
    }
};

QTEST_GUILESS_MAIN(TestCheckLinks)
#include "tst_checklinks.moc"
