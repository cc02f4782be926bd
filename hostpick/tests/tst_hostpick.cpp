#include "HostPickDialog.h"
#include "platform/Registry.h"

#include "FreshRegistry.h"
#include "ModalAnswerer.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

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
        QTest::newRow("second installation") << "second" << "Zelkon-2";
        QTest::newRow("first installation") << "first" << "Zelkon";
        QTest::newRow("first, written with a trailing slash") << "first/" << "Zelkon";
        QTest::newRow("unknown directory") << "elsewhere" << "Zelkon";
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

    // What the dialog takes is stored in its group only, trimmed; nothing else of the file
    // changes.
    void acceptedAddressIsStored_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("IPv4 address") << "10.1.2.3" << "10.1.2.3";
        // The edges beside the addresses no server has.
        QTest::newRow("first of 1.x") << "1.0.0.0" << "1.0.0.0";
        QTest::newRow("last below multicast") << "223.255.255.255" << "223.255.255.255";
        QTest::newRow("loopback") << "127.0.0.1" << "127.0.0.1";
        QTest::newRow("host name") << "dbserver" << "dbserver";
        QTest::newRow("localhost") << "localhost" << "localhost";
        QTest::newRow("blanks around") << " 10.2.2.2 " << "10.2.2.2";
        QTest::newRow("dotted host name") << "db-1.depot.local" << "db-1.depot.local";
        QTest::newRow("digits in a name") << "db1.depot2" << "db1.depot2";
    }

    void acceptedAddressIsStored()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QVERIFY(HostPickDialog::isServerAddress(stored));
        QCOMPARE(HostPickDialog::refusal(stored), QString());
        writeRegistry(QStringLiteral("[Zelkon-2]\niphost=10.1.1.1\nLocation=/x\n"));
        ModalAnswerer answerer;
        QString shown;
        answerer.answerWith([&shown, typed](QWidget *w) {
            shown = w->findChild<QLineEdit *>(QStringLiteral("edtAddress"))->text();
            typeAndSave(typed)(w);
        });
        HostPickDialog dialog(QStringLiteral("Zelkon-2"));
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(shown, QStringLiteral("10.1.1.1"));
        QCOMPARE(answerer.seen().size(), 1); // no box on the way
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Адрес сервера"));
        QCOMPARE(Registry::value(QStringLiteral("Zelkon-2"), QStringLiteral("iphost")), stored);
        QCOMPARE(Registry::value(QStringLiteral("Zelkon-2"), QStringLiteral("Location")),
                 QStringLiteral("/x"));
        QVERIFY(Registry::value(QStringLiteral("Zelkon"), QStringLiteral("iphost")).isNull());
    }

    // Whatever is refused leaves the registry file as it was, byte for byte, and the dialog open
    // with the typed text for mending; the box says what is wrong with it.
    void refusedAddressStoresNothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        const QString wrong = QStringLiteral("Неверный адрес сервера: ");
        const QString fourNumbers =
            QStringLiteral("IPv4 адрес состоит из четырёх чисел от 0 до 255, разделённых точками "
                           "(например, 10.1.2.3).");
        // An address cut short, not a name.
        QTest::newRow("three numbers") << "300.1.2" << wrong + "300.1.2" << fourNumbers;
        QTest::newRow("three small numbers") << "10.0.1" << wrong + "10.0.1" << fourNumbers;
        QTest::newRow("five numbers") << "10.1.2.3.4" << wrong + "10.1.2.3.4" << fourNumbers;
        QTest::newRow("trailing point") << "10.1.2.3." << wrong + "10.1.2.3." << fourNumbers;
        QTest::newRow("number above 255") << "10.0.0.300" << wrong + "10.0.0.300"
                                          << "Число 300 больше 255. " + fourNumbers;
        // The resolver reads these as numbers of other bases or widths: 8.1.2.3, 10.1.2.3,
        // 10.0.0.1.
        QTest::newRow("leading zero")
            << "010.1.2.3" << wrong + "010.1.2.3"
            << "Число 010 записано с ведущим нулём и было бы прочитано как восьмеричное. " +
                   fourNumbers;
        // Four numbers that no server has.
        const QString unset = QStringLiteral(
            "Адрес 0.0.0.0 означает «адрес не задан», а адреса 0.x.x.x не назначаются узлам "
            "сети: сервер по ним недоступен.");
        QTest::newRow("0.0.0.0") << "0.0.0.0" << wrong + "0.0.0.0" << unset;
        QTest::newRow("0.1.2.3") << "0.1.2.3" << wrong + "0.1.2.3" << unset;
        const QString group =
            QStringLiteral("Адреса от 224.0.0.0 до 239.255.255.255 групповые: сервер по ним "
                           "недоступен.");
        QTest::newRow("multicast, lowest") << "224.0.0.5" << wrong + "224.0.0.5" << group;
        QTest::newRow("multicast, highest")
            << "239.255.255.255" << wrong + "239.255.255.255" << group;
        const QString reserved =
            QStringLiteral("Адреса от 240.0.0.0 до 255.255.255.255 зарезервированы или "
                           "широковещательные: сервер по ним недоступен.");
        QTest::newRow("reserved") << "240.0.0.1" << wrong + "240.0.0.1" << reserved;
        QTest::newRow("broadcast")
            << "255.255.255.255" << wrong + "255.255.255.255" << reserved;
        QTest::newRow("hexadecimal part") << "0x0a.1.2.3" << wrong + "0x0a.1.2.3" << fourNumbers;
        QTest::newRow("one number") << "167772161" << wrong + "167772161" << fourNumbers;
        QTest::newRow("empty") << ""
                               << "Адрес сервера не введён."
                               << "Введите IPv4 адрес (например, 10.1.2.3) или имя сервера.";
        QTest::newRow("only blanks") << "   "
                                     << "Адрес сервера не введён."
                                     << "Введите IPv4 адрес (например, 10.1.2.3) или имя сервера.";
        QTest::newRow("blank inside a name") << "a b" << wrong + "a b"
                                             << "Адрес сервера не может содержать пробелы.";
        QTest::newRow("blank inside an address") << "10.0.0. 1" << wrong + "10.0.0. 1"
                                                 << "Адрес сервера не может содержать пробелы.";
        QTest::newRow("shell text")
            << "x;rm" << wrong + "x;rm"
            << "Знак «;» недопустим: имя сервера состоит из латинских букв, цифр, «-» и точек.";
        QTest::newRow("Cyrillic name")
            << "сервер" << wrong + "сервер"
            << "Знак «с» недопустим: имя сервера состоит из латинских букв, цифр, «-» и точек.";
        QTest::newRow("two points")
            << "db..local" << wrong + "db..local"
            << "Имя сервера не может начинаться точкой, кончаться ею или содержать две точки "
               "подряд.";
        QTest::newRow("leading dash")
            << "-db" << wrong + "-db"
            << "Часть имени между точками не может начинаться или кончаться знаком «-».";
        const QString longLabel(64, QLatin1Char('a'));
        QTest::newRow("long label")
            << longLabel << wrong + longLabel << "Часть имени между точками длиннее 63 знаков.";
        QStringList labels;
        for (int i = 0; i < 64; ++i)
            labels << QStringLiteral("abc");
        const QString longName = labels.join(QLatin1Char('.')); // 255 characters
        QTest::newRow("long name")
            << longName << wrong + longName << "Имя сервера длиннее 253 знаков.";
    }

    void refusedAddressStoresNothing()
    {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(QString, reason);
        writeRegistry(QStringLiteral("[Zelkon]\niphost=10.1.1.1\nLocation=/x\n"));
        QFile file(Registry::filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        QVERIFY(!HostPickDialog::isServerAddress(typed.trimmed()));
        QCOMPARE(HostPickDialog::refusal(typed.trimmed()), reason);
        ModalAnswerer answerer;
        bool stillOpen = false;
        QString edited;
        answerer.answerWith([&stillOpen, &edited, typed](QWidget *w) {
            typeAndSave(typed)(w); // the box that follows is answered inside
            stillOpen = w->isVisible();
            edited = w->findChild<QLineEdit *>(QStringLiteral("edtAddress"))->text();
            qobject_cast<QDialog *>(w)->reject();
        });
        answerer.answerMessageBox(QMessageBox::Ok);
        HostPickDialog dialog(QStringLiteral("Zelkon"));
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(stillOpen);
        QCOMPARE(edited, typed); // kept for mending
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().at(1).title, QStringLiteral("Адрес сервера"));
        QCOMPARE(answerer.seen().at(1).text, text);
        QCOMPARE(answerer.seen().at(1).informative, reason);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }

    // A registry that cannot be written: said so, and the dialog stays open.
    void unwritableRegistryKeepsTheDialogOpen()
    {
        // A folder that is a plain file: not even root can write below it.
        QFile plain(m_dir.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        qputenv("ZELKON_REGISTRY", m_dir.filePath(QStringLiteral("plain/r.ini")).toUtf8());
        ModalAnswerer answerer;
        bool stillOpen = false;
        answerer.answerWith([&stillOpen](QWidget *w) {
            typeAndSave(QStringLiteral("10.2.2.2"))(w); // the box that follows is answered inside
            stillOpen = w->isVisible();
            qobject_cast<QDialog *>(w)->reject();
        });
        answerer.answerMessageBox(QMessageBox::Ok);
        HostPickDialog dialog(QStringLiteral("Zelkon"));
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(stillOpen);
        QCOMPARE(answerer.seen().size(), 2);
        QVERIFY2(answerer.seen().at(1).text.startsWith(
                     QStringLiteral("Не удалось сохранить адрес сервера")),
                 qPrintable(answerer.seen().at(1).text));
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
