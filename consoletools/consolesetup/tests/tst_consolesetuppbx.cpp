#include "ConsoleSecrets.h"
#include "ConsoleTestImage.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using ConsoleTest::child;

namespace {

QByteArray imageOf(MainWindow &w)
{
    return QByteArray(reinterpret_cast<const char *>(w.image().data()), 2304);
}

quint32 word(const QByteArray &image, int at)
{
    return quint32(quint8(image[at])) | quint32(quint8(image[at + 1])) << 8 |
           quint32(quint8(image[at + 2])) << 16 | quint32(quint8(image[at + 3])) << 24;
}

// The password back from the image: H = SHA-256(nonce A, nonce B, the constant), XOR.
QByteArray unmask(const QByteArray &image)
{
    quint8 constant[8];
    ConsoleSecrets::maskConstant(constant);
    const QByteArray h = QCryptographicHash::hash(
        image.mid(136, 8) + QByteArray(reinterpret_cast<const char *>(constant), 8),
        QCryptographicHash::Sha256);
    QByteArray password;
    for (int j = 0; j < 32; ++j)
        password += char(image[144 + j] ^ h[j]);
    return password;
}

QByteArray generatorBytes()
{
    const ConsoleSecrets::GeneratorState s = ConsoleSecrets::generatorState();
    return QByteArray(reinterpret_cast<const char *>(s.x), sizeof s.x) + char(s.n);
}

const QString kNotChanged = QStringLiteral("Пароль НЕ изменён");

} // namespace

class TestConsoleSetupPbx : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Types `text` into the password box and applies it (or cancels).
    static void answerPassword(ModalAnswerer &answerer, const QString &text, bool apply = true)
    {
        answerer.answerWith([text, apply](QWidget *box) {
            auto *edit = box->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
            QCOMPARE(edit->echoMode(), QLineEdit::Password);
            edit->setText(text);
            box->findChild<QPushButton *>(apply ? QStringLiteral("EnterButton")
                                                : QStringLiteral("CancelButton"))
                ->click();
        });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        qputenv("ZELKON_REGISTRY", m_dir.filePath(QStringLiteral("none.ini")).toUtf8());
    }

    void accepted_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("one character, padded") << "x";
        QTest::newRow("blank and tilde") << " secret~1";
        QTest::newRow("32 characters") << "0123456789abcdefghijklmnopqrstuv";
    }
    void accepted()
    {
        QFETCH(QString, password);
        MainWindow w;
        w.show();
        const QByteArray before = imageOf(w);
        const ConsoleSecrets::GeneratorState gen = ConsoleSecrets::generatorState();

        ModalAnswerer answerer;
        answerPassword(answerer, password);
        child<QPushButton>(w, "PBXPassButton")->click();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Введите пароль"));
        QCOMPARE(child<QLabel>(w, "PBXPassChng_label")->text(),
                 QStringLiteral("Установлен НОВЫЙ пароль"));

        const QByteArray after = imageOf(w);
        QCOMPARE(after.left(136), before.left(136));
        QCOMPARE(after.mid(176), before.mid(176));
        QCOMPARE(unmask(after).toHex(), password.toLatin1().leftJustified(32, '\0').toHex());
        // B takes the first of two generator words, A the second.
        ConsoleSecrets::setGeneratorState(gen);
        const quint32 w1 = Gen_Next_Word();
        const quint32 w2 = Gen_Next_Word();
        QCOMPARE(word(after, 140), word(before, 140) + w1);
        QCOMPARE(word(after, 136), word(before, 136) + w2);

        // The same password again: a new nonce, other bytes, the same password inside.
        answerPassword(answerer, password);
        child<QPushButton>(w, "PBXPassButton")->click();
        const QByteArray again = imageOf(w);
        QVERIFY(again.mid(136, 40) != after.mid(136, 40));
        QCOMPARE(unmask(again), unmask(after));
    }

    // Refused or cancelled: the image and the generator as they were.
    void refused_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("apply");
        QTest::addColumn<QString>("box");
        const QString national = QStringLiteral(
            "Пароль может состоять из букв латинского алфавита и цифр.\nИспользование букв "
            "национальных алфавитов запрещено!");
        QTest::newRow("empty") << "" << true << "Пароль не может быть пустым!";
        QTest::newRow("Cyrillic") << "пароль1" << true << national;
        // No Windows-1251 byte for it: must not pass as "?".
        QTest::newRow("a letter outside the code page") << "naïve" << true << national;
        QTest::newRow("Chinese") << "密码" << true << national;
        QTest::newRow("cancelled after typing") << "secret" << false << "";
    }
    void refused()
    {
        QFETCH(QString, password);
        QFETCH(bool, apply);
        QFETCH(QString, box);
        MainWindow w;
        w.show();
        const QByteArray before = imageOf(w);
        const QByteArray generator = generatorBytes();
        ModalAnswerer answerer;
        answerPassword(answerer, password, apply);
        if (!box.isEmpty())
            answerer.answerMessageBox(QMessageBox::Ok);
        child<QPushButton>(w, "PBXPassButton")->click();
        QCOMPARE(answerer.seen().size(), box.isEmpty() ? 1 : 2);
        if (!box.isEmpty()) {
            QCOMPARE(answerer.seen().at(1).title, QStringLiteral("ОШИБКА!"));
            QCOMPARE(answerer.seen().at(1).text, box);
        }
        QCOMPARE(child<QLabel>(w, "PBXPassChng_label")->text(), kNotChanged);
        QCOMPARE(imageOf(w), before);
        QCOMPARE(generatorBytes(), generator);
    }
};

QTEST_MAIN(TestConsoleSetupPbx)
#include "tst_consolesetuppbx.moc"
