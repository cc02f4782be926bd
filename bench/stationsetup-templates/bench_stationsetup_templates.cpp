// A template of a 1000-parameter form saved into and loaded from the private server, and its
// settings file exported and imported, through the window's own slots (their dialogs answered
// by ModalAnswerer, whose answering is timed on its own so it can be taken off), and the pieces
// alone: collecting the form's values, the blob's and the file's encoding and decoding, the
// select of the blob and putting the map into the form.
//
//     export ASAN_OPTIONS=detect_leaks=0    # the sanitizer build
//     eval "$(scripts/localdb env)"         # the private server
//     QT_QPA_PLATFORM=offscreen build/test/bench/stationsetup-templates/bench_stationsetup_templates
#include "CommandLine.h"
#include "FormKeys.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "TemplateFile.h"

#include "ModalAnswerer.h"
#include "StartupFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <cstdio>

namespace {
const int Parameters = 1000;
const int Rounds = 5;
const QString Password = QStringLiteral("bench-Pass 1");

OIDPrototipe scalar(int n)
{
    OIDPrototipe p;
    p.Set_OID(QStringLiteral("1.3.6.1.4.1.99.%1.0").arg(n));
    p.Set_Key(255);
    p.Add_Text(256, QStringLiteral("Параметр %1").arg(n));
    switch (n % 6) {
    case 0:
        p.Set_Type(1); // a number line
        break;
    case 1:
        p.Set_Type(1);
        p.Add_Text(0, QStringLiteral("Выкл"));
        p.Add_Text(1, QStringLiteral("Вкл"));
        break;
    case 2:
        p.Set_Type(3);
        break;
    case 3:
        p.Set_Type(6);
        p.Add_Text(0, QStringLiteral("Нет"));
        p.Add_Text(1, QStringLiteral("Да"));
        p.Add_Text(279, QStringLiteral("1:0"));
        break;
    case 4:
        p.Set_Type(5);
        break;
    default:
        p.Set_Type(2);
        break;
    }
    return p;
}

QPushButton *button(QWidget *w, const QString &caption)
{
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

double ms(qint64 ns, int rounds = Rounds)
{
    return double(ns) / 1e6 / rounds;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    StartupFixture f(QStringLiteral("bench-ss-templates"));
    QString error;
    if (!f.setUp(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QString login = f.addUser(Password, 1u << 4, 3);
    StationPrototype type;
    type.Set_Type_Number(7);
    type.Set_Name(QStringLiteral("РС-47"));
    type.Add_Parameter(scalar(0));
    {
        QFile out(QDir(f.location()).filePath(QStringLiteral("B_P_0.proto")));
        if (login.isEmpty() || !out.open(QIODevice::WriteOnly))
            return 1;
        out.write(StartupFixture::protoFile({type}));
    }
    MainWindow w;
    MainWindowTestAccess a(w);
    CommandLine::apply(w, {login.toUtf8(), Password.toUtf8()});
    w.show();
    if (!ModalAnswerer::escapeUntil([&a] { return a.exchangeTimer() != nullptr; }, 30000)) {
        std::fprintf(stderr, "the window did not start\n");
        return 1;
    }
    a.setOpenType(type);
    a.setOpenTypeNumber(7);
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    for (int n = 0; n < Parameters; ++n) {
        const quint64 key = FormKeys::rowKey(n % FormKeys::MaxPageParameters,
                                             n / FormKeys::MaxPageParameters);
        a.params().append(scalar(n));
        a.keys().append(key);
        w.Create_Param_Widget(a.params().last(), column, qint64(key), 0, &page);
        QWidget *editor = a.widgets().value(key);
        if (auto *check = qobject_cast<QCheckBox *>(editor))
            check->setChecked(true);
        else if (auto *combo = qobject_cast<QComboBox *>(editor))
            combo->setCurrentIndex(1);
        else if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor))
            spin->setValue(n / 10.0);
        else if (auto *edit = qobject_cast<QLineEdit *>(editor))
            edit->setText(n % 6 == 4 ? QStringLiteral("10.0.%1.%2").arg(n / 256).arg(n % 256)
                                     : QString::number(n));
        a.marks().value(key)->setText(QStringLiteral("*"));
    }

    ModalAnswerer answerer;
    QElapsedTimer timer;

    // What answering one modal window costs the slots below.
    qint64 answerNs = 0;
    for (int r = 0; r < Rounds; ++r) {
        answerer.answerMessageBox(QMessageBox::Ok);
        timer.start();
        QMessageBox::information(&w, QStringLiteral("x"), QStringLiteral("y"));
        answerNs += timer.nsecsElapsed();
    }

    qint64 collectNs = 0, encodeNs = 0, decodeNs = 0, selectNs = 0, applyNs = 0;
    qint64 saveNs = 0, loadNs = 0, exportNs = 0, importNs = 0, fileEncodeNs = 0, fileDecodeNs = 0;
    QByteArray blob;
    int entries = 0;
    for (int r = 0; r < Rounds; ++r) {
        timer.start();
        const QMap<quint64, QVariant> values = a.collectForTemplate();
        collectNs += timer.nsecsElapsed();
        TemplateFile::ValueMap map;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            map.insert(qint64(it.key()), it.value());
        entries = map.size();
        timer.start();
        blob = TemplateFile::encodeMap(map);
        encodeNs += timer.nsecsElapsed();

        answerer.answerWith([](QWidget *dialog) { button(dialog, QStringLiteral("Сохранить"))->click(); });
        answerer.answerMessageBox(QMessageBox::Ok);
        timer.start();
        w.Event_Conf_Save_Shablon();
        saveNs += timer.nsecsElapsed();

        QSqlQuery q(f.root());
        timer.start();
        q.exec(QStringLiteral("select shablon_data from rvsprototipeshablon order by id_shablon desc limit 1"));
        q.next();
        const QByteArray stored = q.value(0).toByteArray();
        selectNs += timer.nsecsElapsed();
        TemplateFile::ValueMap back;
        timer.start();
        TemplateFile::decodeMap(stored, &back);
        decodeNs += timer.nsecsElapsed();
        QMap<quint64, QVariant> forForm;
        for (auto it = back.cbegin(); it != back.cend(); ++it)
            forForm.insert(quint64(it.key()), it.value());
        timer.start();
        w.Apply_Values_To_Form(forForm, false);
        applyNs += timer.nsecsElapsed();

        answerer.answerWith([](QWidget *dialog) {
            dialog->findChild<QTableWidget *>()->selectRow(0);
            button(dialog, QStringLiteral("Загрузить"))->click();
        });
        answerer.answerMessageBox(QMessageBox::Ok);
        timer.start();
        w.Event_Conf_Load_Shablon();
        loadNs += timer.nsecsElapsed();
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.tpset"));
    QByteArray file;
    for (int r = 0; r < Rounds; ++r) {
        // A new file each round: the dialog would ask before replacing one.
        QFile::remove(path);
        answerer.chooseFile(path);
        answerer.answerMessageBox(QMessageBox::Ok);
        timer.start();
        w.Event_Exp_Shablon();
        exportNs += timer.nsecsElapsed();
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        file = in.readAll();
        in.close();

        QList<TemplateFile::SettingsPair> pairs;
        QString name;
        int pos = 0;
        timer.start();
        TemplateFile::readSettingsName(file, &name, &pos);
        TemplateFile::readSettingsPairs(file, pos, &pairs);
        fileDecodeNs += timer.nsecsElapsed();
        timer.start();
        TemplateFile::encodeSettings(name, pairs);
        fileEncodeNs += timer.nsecsElapsed();

        answerer.chooseFile(path);
        answerer.answerMessageBox(QMessageBox::Ok);
        timer.start();
        w.Event_Imp_Shablon();
        importNs += timer.nsecsElapsed();
    }
    int boxes = 0;
    for (const ModalAnswerer::Seen &s : answerer.seen())
        boxes += s.text.startsWith(QStringLiteral("Ошибка"));
    a.setNoEndEvent(true);

    std::printf("bench_stationsetup_templates: %d parameters, %d map entries, mean of %d rounds%s\n",
                Parameters, entries, Rounds, boxes ? " (SOME FAILED)" : "");
    std::printf("%-52s %9d bytes\n", "template blob", int(blob.size()));
    std::printf("%-52s %9d bytes\n", "settings file", int(file.size()));
    std::printf("%-52s %9.2f ms\n", "answering one modal window (in the slots below)", ms(answerNs));
    std::printf("%-52s %9.2f ms\n", "save slot (2 windows), collect+encode+insert", ms(saveNs));
    std::printf("%-52s %9.2f ms\n", "load slot (2 windows), list+select+decode+apply", ms(loadNs));
    std::printf("%-52s %9.2f ms\n", "export slot (2 windows), collect+encode+write", ms(exportNs));
    std::printf("%-52s %9.2f ms\n", "import slot (2 windows), read+decode+apply", ms(importNs));
    std::printf("%-52s %9.2f ms\n", "  collecting the form's values", ms(collectNs));
    std::printf("%-52s %9.2f ms\n", "  blob encoding", ms(encodeNs));
    std::printf("%-52s %9.2f ms\n", "  blob select", ms(selectNs));
    std::printf("%-52s %9.2f ms\n", "  blob decoding (bounds-checked)", ms(decodeNs));
    std::printf("%-52s %9.2f ms\n", "  Apply_Values_To_Form, nothing changed", ms(applyNs));
    std::printf("%-52s %9.2f ms\n", "  file encoding", ms(fileEncodeNs));
    std::printf("%-52s %9.2f ms\n", "  file decoding (bounds-checked)", ms(fileDecodeNs));
    return 0;
}
