#include "platform/HelpPage.h"

#include "ModalAnswerer.h"
#include "UrlCatcher.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QTest>

// The help command every GUI program shares: the page goes to the browser when the installation
// has it; otherwise a box names the file, so the command never ends in silence.
class TestHelpPage : public QObject
{
    Q_OBJECT

private slots:
    void helpCommand_data()
    {
        QTest::addColumn<QString>("page"); // what lies at help/default.html, "" nothing
        QTest::addColumn<bool>("browser"); // a browser takes file URLs
        QTest::addColumn<QString>("box");  // the box's text before the path, "" none
        QTest::newRow("page shown") << "file" << true << "";
        QTest::newRow("page missing") << "" << true << "Файл справки не найден:\n";
        QTest::newRow("a folder in its place") << "folder" << true << "Файл справки не найден:\n";
        QTest::newRow("no browser") << "file" << false << "Не удалось открыть справку:\n";
    }
    void helpCommand()
    {
        QFETCH(QString, page);
        QFETCH(bool, browser);
        QFETCH(QString, box);
        QTemporaryDir location;
        QVERIFY(location.isValid());
        const QString path = location.filePath(QStringLiteral("help/default.html"));
        QVERIFY(QDir(location.path())
                    .mkpath(page == QLatin1String("folder") ? path : QStringLiteral("help")));
        if (page == QLatin1String("file")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<html><body>Zelkon</body></html>");
        }
        UrlCatcher catcher;
        if (browser)
            QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        ModalAnswerer answerer;
        const bool opened = HelpPage::open(location.path());
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

        QCOMPARE(opened, box.isEmpty());
        if (box.isEmpty()) {
            QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(path)});
            QCOMPARE(answerer.seen().size(), 0);
            return;
        }
        QVERIFY(catcher.urls.isEmpty());
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Справка"));
        QCOMPARE(answerer.seen().at(0).text, box + path);
    }
};

QTEST_MAIN(TestHelpPage)
#include "tst_helppage.moc"
