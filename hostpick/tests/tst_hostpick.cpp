#include "HostPickDialog.h"
#include "platform/Registry.h"

#include "FreshRegistry.h"
#include "ModalAnswerer.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class TestHostPick : public QObject
{
    Q_OBJECT
private:
    FreshRegistry m_registry;
    QTemporaryDir m_dir;

    void writeRegistry(const QString &text)
    {
        QFile f(Registry::filePath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

    // Types `address` into the dialog and presses "Сохранить".
    static std::function<void(QWidget *)> typeAndSave(const QString &address)
    {
        return [address](QWidget *w) {
            w->findChild<QLineEdit *>(QStringLiteral("edtAddress"))->setText(address);
            for (QPushButton *b : w->findChildren<QPushButton *>()) {
                if (b->text() == QStringLiteral("Сохранить"))
                    b->click();
            }
        };
    }

private slots:
    void init() { m_registry.next(); }

    void groupIsTheInstallationOfTheDirectory_data()
    {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("group");
        QTest::newRow("second installation") << "second"
                                             << "Zelkon-2";
        QTest::newRow("first installation") << "first"
                                            << "Zelkon";
        QTest::newRow("first, written with a trailing slash") << "first/"
                                                              << "Zelkon";
        QTest::newRow("unknown directory") << "elsewhere"
                                           << "Zelkon";
    }

    void groupIsTheInstallationOfTheDirectory()
    {
        QFETCH(QString, directory);
        QFETCH(QString, group);
        QDir(m_dir.path()).mkpath(QStringLiteral("first"));
        QDir(m_dir.path()).mkpath(QStringLiteral("second"));
        QDir(m_dir.path()).mkpath(QStringLiteral("elsewhere"));
        writeRegistry(QStringLiteral("[Zelkon-2]\nLocation=%1/second\n[Zelkon]\nLocation=%1/first\n"
                                     "[MySQL%20AB]\nLocation=%1/elsewhere/x\n")
                          .arg(m_dir.path()));
        QCOMPARE(HostPickDialog::groupForDirectory(m_dir.filePath(directory)), group);
    }

    void addressForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("dotted") << "192.168.10.5" << true;
        QTest::newRow("localhost") << "localhost" << true;
        QTest::newRow("host name") << "db-1.depot.local" << true;
        QTest::newRow("octet too large") << "10.0.0.300" << false;
        QTest::newRow("three numbers") << "10.0.1" << true; // a name of digits, not an address
        QTest::newRow("blank inside") << "10.0.0. 1" << false;
        QTest::newRow("shell text") << "x;rm -rf" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("leading dash") << "-db" << false;
    }

    void addressForms()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(HostPickDialog::isServerAddress(text), valid);
    }

    void storesTheAddressInTheGroup()
    {
        writeRegistry(QStringLiteral("[Zelkon-2]\niphost=10.1.1.1\nLocation=/x\n"));
        ModalAnswerer answerer;
        QString shown;
        answerer.answerWith([&shown](QWidget *w) {
            shown = w->findChild<QLineEdit *>(QStringLiteral("edtAddress"))->text();
            typeAndSave(QStringLiteral(" 10.2.2.2 "))(w);
        });
        HostPickDialog dialog(QStringLiteral("Zelkon-2"));
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(shown, QStringLiteral("10.1.1.1"));
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Адрес сервера"));
        QCOMPARE(Registry::value(QStringLiteral("Zelkon-2"), QStringLiteral("iphost")),
                 QStringLiteral("10.2.2.2"));
        QCOMPARE(Registry::value(QStringLiteral("Zelkon-2"), QStringLiteral("Location")),
                 QStringLiteral("/x"));
        QVERIFY(Registry::value(QStringLiteral("Zelkon"), QStringLiteral("iphost")).isNull());
    }

    void refusedAddressKeepsTheDialogOpen_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("registryWritable");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong address")
            << "10.0.0.300" << true << "Неверный адрес сервера: 10.0.0.300";
        QTest::newRow("registry not writable")
            << "10.2.2.2" << false << "Не удалось сохранить адрес сервера";
    }

    void refusedAddressKeepsTheDialogOpen()
    {
        QFETCH(QString, typed);
        QFETCH(bool, registryWritable);
        QFETCH(QString, message);
        writeRegistry(QStringLiteral("[Zelkon]\niphost=10.1.1.1\n"));
        if (!registryWritable) {
            // A folder that is a plain file: not even root can write below it.
            QFile plain(m_dir.filePath(QStringLiteral("plain")));
            QVERIFY(plain.open(QIODevice::WriteOnly));
            plain.close();
            qputenv("ZELKON_REGISTRY", m_dir.filePath(QStringLiteral("plain/r.ini")).toUtf8());
        }
        ModalAnswerer answerer;
        bool stillOpen = false;
        answerer.answerWith([&stillOpen, typed](QWidget *w) {
            typeAndSave(typed)(w); // the box that follows is answered inside
            stillOpen = w->isVisible();
            qobject_cast<QDialog *>(w)->reject();
        });
        answerer.answerMessageBox(QMessageBox::Ok);
        HostPickDialog dialog(QStringLiteral("Zelkon"));
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(stillOpen);
        QVERIFY2(answerer.seen().at(1).text.startsWith(message),
                 qPrintable(answerer.seen().at(1).text));
        if (registryWritable)
            QCOMPARE(Registry::value(QStringLiteral("Zelkon"), QStringLiteral("iphost")),
                     QStringLiteral("10.1.1.1"));
    }

    void cancelStoresNothing()
    {
        writeRegistry(QStringLiteral("[Zelkon]\nLocation=/x\n"));
        ModalAnswerer answerer;
        answerer.rejectDialog();
        HostPickDialog dialog(QStringLiteral("Zelkon"));
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(Registry::value(QStringLiteral("Zelkon"), QStringLiteral("iphost")).isNull());
    }
};

QTEST_MAIN(TestHostPick)
#include "tst_hostpick.moc"
