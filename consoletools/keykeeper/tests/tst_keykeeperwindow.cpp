#include "ConsoleDevice.h"
#include "ConsoleSecrets.h"
#include "ConsoleSimulator.h"
#include "FreshRegistry.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "PassWind.h"
#include "PasswordBlock.h"
#include "eventlog/EventLogger.h"
#include "platform/Registry.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QSignalSpy>

#include <cstring>
#include <pty.h>
#include <unistd.h>

namespace {

template <typename T> T *child(QWidget &w, const QString &name)
{
    T *found = w.findChild<T *>(name);
    if (!found)
        qWarning("no %s", qPrintable(name));
    return found;
}

QLineEdit *nameEdit(QWidget &w, int n)
{
    return child<QLineEdit>(w, QStringLiteral("lineEdit_%1").arg(n));
}
QPushButton *passButton(QWidget &w, int n)
{
    return child<QPushButton>(w, QStringLiteral("PassBtn_%1").arg(n));
}
QPushButton *deleteButton(QWidget &w, int n)
{
    return child<QPushButton>(w, QStringLiteral("DelBtn_%1").arg(n));
}

QSettings userSettings()
{
    return QSettings(QSettings::UserScope, QStringLiteral("Tarvel"),
                     QStringLiteral("keykeeper Manager"));
}

PasswordRecord &record(int n)
{
    return PasswordBlock::instance().records[n];
}

QByteArray bytesOf(const quint8 *p, int n)
{
    return QByteArray(reinterpret_cast<const char *>(p), n);
}

void typeName(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return); // ends the editing
}

// Answers one on-screen keyboard with these keys and Enter, or closes it when `keys` is empty.
void answerKeyboard(ModalAnswerer &answerer, const QList<int> &keys)
{
    answerer.answerWith([keys](QWidget *keyboard) {
        if (keys.isEmpty()) {
            keyboard->close();
            return;
        }
        for (const int key : keys + QList<int>{PassWind::kEnter})
            QTest::mouseClick(keyboard, Qt::LeftButton, Qt::NoModifier,
                              PassWind::keyRect(key).center());
    });
}

QByteArray codes(const QList<int> &keys)
{
    QByteArray c;
    for (const int key : keys)
        c += char(PassWind::keyCode(key, 0));
    return c;
}

// A pseudo-terminal pair whose slave stands for a serial port.
struct Pty
{
    int master = -1;
    int slave = -1;
    QString name;
    Pty()
    {
        char buffer[128] = {};
        if (::openpty(&master, &slave, buffer, nullptr, nullptr) == 0)
            name = QString::fromLocal8Bit(buffer);
    }
    ~Pty()
    {
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
    }
};

} // namespace

class TestKeykeeperWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;
    QTemporaryDir m_workDir;
    FreshRegistry m_registry;

private slots:
    void initTestCase()
    {
        QVERIFY(m_settingsDir.isValid());
        QVERIFY(m_workDir.isValid());
        qputenv("XDG_CONFIG_HOME", m_settingsDir.path().toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        QVERIFY(QDir::setCurrent(m_workDir.path()));
    }

    void init()
    {
        qputenv("ZELKON_REGISTRY", m_registry.next().toUtf8());
        userSettings().clear();
        qunsetenv("ZELKON_COM3");
        PasswordBlock::instance().wipe();
    }

    // What a name field keeps: 16 code-page-866 characters at most, '?' for what it cannot hold.
    void names_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("exactly 16") << "Диспетчер Иванов" << "Диспетчер Иванов";
        QTest::newRow("20 cut to 16") << "Администратор Петров" << "Администратор Пе";
        QTest::newRow("short") << "Ann" << "Ann";
        QTest::newRow("not in the code page") << "Zoë 北" << "Zo? ?";
    }
    void names()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        MainWindow w;
        w.show();
        typeName(nameEdit(w, 4), typed);
        QCOMPARE(nameEdit(w, 4)->text(), kept);
        // The simulator's own code-page-866 table.
        QCOMPARE(bytesOf(record(4).name, 16).toHex(),
                 ConsoleSimulator::toCp866(kept).leftJustified(16, '\0').toHex());
        QCOMPARE(PasswordBlock::decodeName(record(4).name), kept);
    }

    // Captions and delete buttons follow the block only when it is shown again.
    void rowsFollowTheBlockOnRefresh()
    {
        MainWindow w;
        w.show();
        auto *tabs = child<QTabWidget>(w, QStringLiteral("tabWidget"));
        QVERIFY(!deleteButton(w, 2)->isEnabled());
        typeName(nameEdit(w, 2), QStringLiteral("Сидоров"));
        QVERIFY(!deleteButton(w, 2)->isEnabled());
        tabs->setCurrentIndex(2);
        QVERIFY(deleteButton(w, 2)->isEnabled());
        QCOMPARE(passButton(w, 2)->text(), QStringLiteral("Ввести пароль"));

        std::memset(record(2).key, 0x33, 32);
        QCOMPARE(passButton(w, 2)->text(), QStringLiteral("Ввести пароль"));
        tabs->setCurrentIndex(1);
        QCOMPARE(passButton(w, 2)->text(), QStringLiteral("Изменить пароль"));

        deleteButton(w, 2)->click();
        QCOMPARE(bytesOf(PasswordBlock::instance().bytes() + 128, 64), QByteArray(64, '\0'));
        QCOMPARE(nameEdit(w, 2)->text(), QString());
        QCOMPARE(passButton(w, 2)->text(), QStringLiteral("Ввести пароль"));
        QVERIFY(!deleteButton(w, 2)->isEnabled());
    }

    // The same keys twice store the key of those codes with the record's new salt; the name
    // stays; a second change draws another salt.
    void passwordChange()
    {
        MainWindow w;
        w.show();
        typeName(nameEdit(w, 7), QStringLiteral("Ivanov"));
        const QList<int> keys{1, 7, 44, 49, 3};
        QByteArray salts[2];
        for (QByteArray &salt : salts) {
            ModalAnswerer answerer;
            answerKeyboard(answerer, keys);
            answerKeyboard(answerer, keys);
            passButton(w, 7)->click();
            QCOMPARE(answerer.seen().size(), 2);
            salt = bytesOf(record(7).salt, 16);
            QVERIFY(salt != QByteArray(16, '\0'));
            // Keys 1 and 7 in Cyrillic, 44, the switch, then key 3 in Latin.
            const QByteArray typed = codes({1, 7, 44}) + char(PassWind::keyCode(3, 1));
            QCOMPARE(bytesOf(record(7).key, 32).toHex(),
                     ConsoleDevice::deriveKey(typed, salt).toHex());
            QCOMPARE(PasswordBlock::decodeName(record(7).name), QStringLiteral("Ivanov"));
            QCOMPARE(passButton(w, 7)->text(), QStringLiteral("Изменить пароль"));
            QCOMPARE(nameEdit(w, 7)->palette().color(QPalette::Text),
                     w.validPalette().color(QPalette::Text));
        }
        QVERIFY(salts[0] != salts[1]);
    }

    // Different entries or a cancel at either step: the record as it was.
    void passwordChangeRefused_data()
    {
        QTest::addColumn<QList<int>>("first");
        QTest::addColumn<QList<int>>("second");
        QTest::addColumn<QString>("box");
        QTest::newRow("different") << QList<int>{1, 2} << QList<int>{1, 3}
                                   << "Пароли не совпадают!";
        QTest::newRow("first cancelled") << QList<int>{} << QList<int>{} << "";
        QTest::newRow("second cancelled") << QList<int>{1, 2} << QList<int>{} << "";
    }
    void passwordChangeRefused()
    {
        QFETCH(QList<int>, first);
        QFETCH(QList<int>, second);
        QFETCH(QString, box);
        MainWindow w;
        w.show();
        std::memset(record(5).key, 0x44, 32);
        std::memset(record(5).salt, 0x55, 16);
        const QByteArray before = bytesOf(PasswordBlock::instance().bytes(), 768);
        ModalAnswerer answerer;
        answerKeyboard(answerer, first);
        if (!first.isEmpty())
            answerKeyboard(answerer, second);
        if (!box.isEmpty())
            answerer.answerMessageBox(QMessageBox::Ok);
        passButton(w, 5)->click();
        if (!box.isEmpty()) {
            QCOMPARE(answerer.seen().last().title, QStringLiteral("ОШИБКА!"));
            QCOMPARE(answerer.seen().last().text, box);
        }
        QCOMPARE(answerer.pending(), 0);
        QCOMPARE(bytesOf(PasswordBlock::instance().bytes(), 768), before);
        QCOMPARE(PassWind::typedLength(), 0);
        QCOMPARE(nameEdit(w, 5)->palette().color(QPalette::Text),
                 w.validPalette().color(QPalette::Text));
    }

    void settingsAtExitAndNextStart()
    {
        Pty port;
        QVERIFY(!port.name.isEmpty());
        qputenv("ZELKON_COM3", port.name.toLocal8Bit());
        {
            MainWindow w;
            child<QLineEdit>(w, QStringLiteral("RemoteIPEdit"))->setText(QStringLiteral("10.1.2.3"));
            child<QRadioButton>(w, QStringLiteral("COMradioButton_3"))->click();
            QCOMPARE(w.comPort(), 3);
            std::memset(record(9).key, 0x77, 32);
        }
        QCOMPARE(bytesOf(PasswordBlock::instance().bytes(), 768), QByteArray(768, '\0'));
        QCOMPARE(userSettings().value(QStringLiteral("RangeIP")).toString(),
                 QStringLiteral("10.1.2.0"));
        QCOMPARE(userSettings().value(QStringLiteral("COMport")).toInt(), 3);

        MainWindow next;
        QCOMPARE(child<QLineEdit>(next, QStringLiteral("RemoteIPEdit"))->text(),
                 QStringLiteral("10.1.2.0"));
        QCOMPARE(next.comPort(), 3);
        QVERIFY(child<QRadioButton>(next, QStringLiteral("COMradioButton_3"))->isChecked());
        QVERIFY(child<QPushButton>(next, QStringLiteral("ComReadButton"))->isEnabled());
        // Back on the RS-232 page the saved port is selected again.
        auto *tabs = child<QTabWidget>(next, QStringLiteral("tabWidget"));
        QSignalSpy reopened(child<QRadioButton>(next, QStringLiteral("COMradioButton_3")),
                            &QRadioButton::clicked);
        tabs->setCurrentIndex(0);
        QCOMPARE(reopened.count(), 1);
        tabs->setCurrentIndex(2);
        QCOMPARE(reopened.count(), 1);
    }

    void rangeOfAnUnusableAddress_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << "" << "0.0.0.0";
        // Kept only when typed whole: the range kept before (none here) stays.
        QTest::newRow("three numbers") << "10.20.30" << "";
        QTest::newRow("a number over 255") << "10.300.1.1" << "";
    }
    void rangeOfAnUnusableAddress()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        {
            MainWindow w;
            child<QLineEdit>(w, QStringLiteral("RemoteIPEdit"))->setText(typed);
        }
        QCOMPARE(userSettings().value(QStringLiteral("RangeIP")).toString(), stored);
        QVERIFY(!userSettings().contains(QStringLiteral("COMport")));
    }

    void logUser_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("user");
        QTest::newRow("Zelkon, no name") << "Zelkon" << "-" << "-";
        QTest::newRow("Zelkon-2, no name") << "Zelkon-2" << "-" << "zk2_-";
        QTest::newRow("Zelkon-2, a name") << "Zelkon-2" << "petrov" << "zk2_petrov";
        QTest::newRow("Zelkon-2, root") << "Zelkon-2" << "root" << "root";
        QTest::newRow("no group: no log") << "" << "petrov" << "";
    }
    void logUser()
    {
        QFETCH(QString, group);
        QFETCH(QString, name);
        QFETCH(QString, user);
        if (!group.isEmpty())
            Registry::setValue(group, QStringLiteral("iphost"), QStringLiteral("127.0.0.1"));
        MainWindow w;
        w.Set_User_Name(name);
        QVERIFY(!w.eventLogger());
        QTRY_COMPARE(w.logUser(), user);
        QCOMPARE(w.eventLogger() != nullptr, !group.isEmpty());
    }

    // The generator steps every 20 ms while the window lives.
    void generatorAdvancesWithTheClock()
    {
        MainWindow w;
        const ConsoleSecrets::GeneratorState start = ConsoleSecrets::generatorState();
        QTRY_VERIFY(ConsoleSecrets::generatorState().n != start.n);
    }
};

QTEST_MAIN(TestKeykeeperWindow)
#include "tst_keykeeperwindow.moc"
