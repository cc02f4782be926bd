#include "widgets/QDigitLine.h"
#include "widgets/TypedField.h"

#include "ModalAnswerer.h"
#include "TypedKeys.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using TypedValue::Shape;

Q_DECLARE_METATYPE(TypedValue::Shape)

namespace {

// How a text reaches the field other than by keys.
enum class Way { Keys, Menu, Drop };

} // namespace

Q_DECLARE_METATYPE(Way)

// An attached field in a shown window, typed into with keys as an operator does.
class TestTypedField : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    QLineEdit *m_edit = nullptr;

    QLineEdit *field(const QString &mask, const QString &text, Shape shape, const QString &name)
    {
        m_window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_window.get());
        m_edit = new QLineEdit(m_window.get());
        m_edit->setInputMask(mask);
        m_edit->setText(text);
        TypedField::attach(m_edit, shape, name);
        layout->addWidget(m_edit);
        layout->addWidget(new QLineEdit(m_window.get()));
        m_window->show();
        m_window->activateWindow();
        if (!QTest::qWaitForWindowActive(m_window.get()))
            qWarning("the window did not become active");
        m_edit->setFocus();
        return m_edit;
    }

    // Pastes `text` into the field; `answerer` answers the field's menu when one is used.
    void pasteBy(Way way, const QString &text, ModalAnswerer &answerer)
    {
        QApplication::clipboard()->setText(text);
        switch (way) {
        case Way::Keys:
            QTest::keySequence(m_edit, QKeySequence::Paste);
            break;
        case Way::Menu: {
            answerer.answerWith([](QWidget *w) {
                auto *m = qobject_cast<QMenu *>(w);
                for (QAction *action : m ? m->actions() : QList<QAction *>()) {
                    if (action->text().section(QLatin1Char('\t'), 0, 0) == QLineEdit::tr("&Paste")) {
                        m->close();
                        action->trigger();
                        return;
                    }
                }
                w->close();
            });
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                                    m_edit->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(m_edit, &event);
            break;
        }
        case Way::Drop: {
            QMimeData data;
            data.setText(text);
            // As a drag brings it: the field takes the drag in, then the drop.
            QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(m_edit, &enter);
            QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(m_edit, &drop);
            break;
        }
        }
    }

private slots:
    void cleanup()
    {
        m_window.reset();
        m_edit = nullptr;
    }

    // Keys over a default, as in the element dialog: Home, then the new address. The mask keeps
    // every digit the keys did not replace, and the check names the group that came of it; what
    // it takes is what the field shows.
    void typedOverTheDefault_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<Shape>("shape");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("fault");
        const QString address = QStringLiteral("000.000.000.000");
        QTest::newRow("a group the mask kept an 8 in")
            << address << "192.168.0.1" << "127.87.0.21" << Shape::Address << "127.878.0  .21 "
            << "IP: 878 — больше 255";
        QTest::newRow("over a stored address")
            << address << "127.191.150.2" << "127.87.0.21" << Shape::Address << "127.871.050.21 "
            << "IP: 871 — больше 255";
        QTest::newRow("taken as shown") << address << "192.168.0.1" << "10.1.1.1"
                                        << Shape::Address << "102.168.1  .1  " << "";
        QTest::newRow("a group cleared") << address << "192.168.0.1" << "10→⇧⇧⇧⌦"
                                         << Shape::Address << "102.   .0  .1  "
                                         << "IP: группа 2 не заполнена";
        QTest::newRow("required digits") << QStringLiteral("999.999.999.999") << "192.168.0.1"
                                         << "256" << Shape::Address << "256.168.0  .1  "
                                         << "IP: 256 — больше 255";
        QTest::newRow("short address") << QStringLiteral("999.999.99999") << "1.2.3" << "1.2.99999"
                                       << Shape::ShortAddress << "1  .2  .99999"
                                       << "IP: 99999 — больше 65535";
        QTest::newRow("mac, a group cleared")
            << QStringLiteral("HH:HH:HH:HH:HH:HH") << "00:11:22:33:44:55" << "AB⇧⇧⌦" << Shape::Mac
            << "AB:  :22:33:44:55" << "IP: группа 2 не заполнена";
    }

    void typedOverTheDefault()
    {
        QFETCH(QString, mask);
        QFETCH(QString, before);
        QFETCH(QString, keys);
        QFETCH(Shape, shape);
        QFETCH(QString, shown);
        QFETCH(QString, fault);
        field(mask, before, shape, QStringLiteral("IP"));
        typeOverFromHome(m_edit, keys);
        QCOMPARE(TypedField::shown(m_edit), shown);
        QCOMPARE(TypedField::fault(m_edit), fault);
        QCOMPARE(TypedField::faults(m_window.get()),
                 fault.isEmpty() ? QStringList() : QStringList(fault));
    }

    // A text pasted or dropped is taken whole or not at all: the mask would cut "1.2.3.4.5" to
    // four groups and drop everything after a letter, unsaid.
    void pastedWholeOrRefused_data()
    {
        QTest::addColumn<Way>("way");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("box");
        const QString kept = QStringLiteral("192.168.0  .1  ");
        const QString lead = QStringLiteral("Вставка|IP: ");
        const auto ways = {std::make_pair(Way::Keys, "keys"), std::make_pair(Way::Menu, "menu"),
                           std::make_pair(Way::Drop, "drop")};
        for (const auto &[way, name] : ways) {
            const QString n = QString::fromLatin1(name);
            QTest::newRow(qPrintable(n + ", whole")) << way << " 10.1.2.3\n" << "10 .1  .2  .3  "
                                                     << "";
            QTest::newRow(qPrintable(n + ", letters"))
                << way << "10.1a.2.3" << kept
                << lead + "«1a» — не число\nВставленный текст \"10.1a.2.3\" не принят.";
            QTest::newRow(qPrintable(n + ", spaces"))
                << way << "10. 1.2.3" << kept
                << lead + "« 1» — пробел в числе\nВставленный текст \"10. 1.2.3\" не принят.";
            QTest::newRow(qPrintable(n + ", five groups"))
                << way << "1.2.3.4.5" << kept
                << lead + "групп: 5, нужно 4\nВставленный текст \"1.2.3.4.5\" не принят.";
            QTest::newRow(qPrintable(n + ", leading zero run"))
                << way << "0000010.1.2.3" << kept
                << lead +
                       "«0000010» — больше 3 цифр\nВставленный текст \"0000010.1.2.3\" не принят.";
            QTest::newRow(qPrintable(n + ", sign"))
                << way << "-10.1.2.3" << kept
                << lead + "«-10» — знак перед числом не допускается\nВставленный текст "
                          "\"-10.1.2.3\" не принят.";
            QTest::newRow(qPrintable(n + ", above 255"))
                << way << "10.1.2.300" << kept
                << lead + "300 — больше 255\nВставленный текст \"10.1.2.300\" не принят.";
        }
    }

    void pastedWholeOrRefused()
    {
        QFETCH(Way, way);
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        QFETCH(QString, box);
        field(QStringLiteral("000.000.000.000"), QStringLiteral("192.168.0.1"), Shape::Address,
              QStringLiteral("IP"));
        QSignalSpy edited(m_edit, &QLineEdit::textEdited);
        ModalAnswerer answerer;
        pasteBy(way, pasted, answerer);
        QCOMPARE(TypedField::shown(m_edit), shown);
        QCOMPARE(answerer.boxes(way == Way::Menu ? 1 : 0).join(QLatin1Char('#')), box);
        // Taken as typed: the program hears of the edit and the field counts as changed.
        QCOMPARE(edited.count(), box.isEmpty() ? 1 : 0);
        QCOMPARE(m_edit->isModified(), box.isEmpty());
    }

    void readOnlyFieldTakesNoPaste()
    {
        field(QStringLiteral("000.000.000.000"), QStringLiteral("192.168.0.1"), Shape::Address,
              QStringLiteral("IP"));
        m_edit->setReadOnly(true);
        ModalAnswerer answerer;
        pasteBy(Way::Keys, QStringLiteral("10.1.2.3"), answerer);
        QCOMPARE(m_edit->text(), QStringLiteral("192.168.0.1"));
        QVERIFY(answerer.seen().isEmpty());
    }

    // A number line is judged against its own range, under the name it was attached with; a
    // plain number field against its maximum.
    void numbers()
    {
        QWidget window;
        auto *line = new QDigitLine(&window, 0, 255, 1, 0, 0, 10, QString(), QString(), false);
        TypedField::attach(line, QStringLiteral("Мощность"));
        auto *port = new QLineEdit(&window);
        TypedField::attachNumber(port, 65535, QStringLiteral("Порт"));
        auto *plain = new QLineEdit(QStringLiteral("no check"), &window);
        Q_UNUSED(plain)
        line->setText(QStringLiteral("999"));
        port->setText(QStringLiteral("70000"));
        QCOMPARE(TypedField::faults(&window),
                 QStringList({QStringLiteral("Мощность: 999 — больше 255"),
                              QStringLiteral("Порт: 70000 — больше 65535")}));
        line->setText(QString());
        QCOMPARE(TypedField::fault(line), QStringLiteral("Мощность: не заполнено"));
        line->setText(QStringLiteral("255"));
        port->setText(QStringLiteral("5060"));
        QVERIFY(TypedField::faults(&window).isEmpty());
        // Several roots that hold one field tell it once.
        port->setText(QStringLiteral("1a"));
        QCOMPARE(TypedField::faults(QList<const QWidget *>{&window, port}),
                 QStringList(QStringLiteral("Порт: «1a» — не число")));
    }

    void acceptedShowsOneBox()
    {
        QWidget parent;
        ModalAnswerer answerer;
        QVERIFY(TypedField::accepted(&parent, QStringLiteral("T"), {}));
        QVERIFY(answerer.seen().isEmpty());
        QVERIFY(!TypedField::accepted(&parent, QStringLiteral("T"),
                                      {QStringLiteral("IP: 878 — больше 255"),
                                       QStringLiteral("MAC: группа 2 не заполнена")}));
        QCOMPARE(answerer.boxes(), QStringList(QStringLiteral(
                                       "T|Ничего не сохранено и не отправлено:\nIP: 878 — больше "
                                       "255\nMAC: группа 2 не заполнена")));
    }
};

QTEST_MAIN(TestTypedField)
#include "tst_typedfield.moc"
