#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "FormKeys.h"

#include "ConfAttributes.h"
#include "params/ParamRows.h"
#include "snmp/ProSNMP.h"
#include "snmp/SnmpCommunity.h"
#include "text/NameList.h"
#include "widgets/TypedField.h"

#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QUdpSocket>
#include <QVBoxLayout>

namespace {
constexpr uint FormOpened = 0x201;
// Purpose of the groups that get a page of the form.
constexpr qint32 ConfiguratorGroup = 4;
constexpr int PushButtons = 65;

} // namespace

void MainWindow::on_btnOpen_clicked()
{
    // Without a station type there is nothing to configure with: a station of a type that is not
    // loaded, or no types at all, opens nothing and changes nothing.
    StationPrototype *type = nullptr;
    if (ui->comboTypeRVS->currentIndex() >= 0) {
        const QString name = ui->comboTypeRVS->currentText();
        for (StationPrototype &loaded : m_prototypes) {
            if (loaded.Get_Name() == name) {
                type = &loaded;
                break;
            }
        }
    }
    if (!type)
        return;
    // An address typed with a group above 255 would open a form that reaches no station.
    if (!TypedField::accepted(this, windowTitle(), TypedField::faults(ui->edtIP)))
        return;

    ui->comboNameRVS->setEnabled(false);
    if (ui->comboNameRVS->currentIndex() == 0) {
        ui->edtIP->setEnabled(false);
        ui->comboTypeRVS->setEnabled(false);
    }
    ui->groupBox->setEnabled(false);
    ui->btnOpen->setEnabled(false);
    ConfSkipAll = false;
    if (m_logger)
        m_logger->Write_Event(1, ui->edtIP->text(), FormOpened, 0, QString());

    ConfPrototype = type;
    ConfTypeNumber = type->Get_Type_Number();
    // A type's own configurator program, where it has one, takes the form's place.
    if (runTypeProgram())
        return;
    buildConfigForm();
    if (!ConfParams.isEmpty())
        startFirstRead();
}

// The form of the station opened before, with every editor in it, goes when another station is
// opened: it is closed by then, and kept it would only grow the program for the rest of the day.
void MainWindow::dropConfigForm()
{
    if (!ConfDialog)
        return;
    // Its editors and lists would still tell this window of their changes while they go, when
    // the members already point at the next form's.
    for (QObject *part : ConfDialog->findChildren<QObject *>())
        part->disconnect(this);
    ConfDialog->disconnect(this);
    delete ConfDialog.data();
}

void MainWindow::buildConfigForm()
{
    dropConfigForm();
    ConfDialog = new QDialog(this);
    ConfDialog->setWindowTitle(QStringLiteral("Zelkon-Конфигуратор: тип - ") +
                               NameList::quoted(ui->comboTypeRVS->currentText()) +
                               QStringLiteral(", название - ") +
                               NameList::quoted(ui->comboNameRVS->currentText()) +
                               QStringLiteral(", IP - ") + NameList::quoted(ui->edtIP->text()));
    pConfList = new QListWidget(ConfDialog);
    ConfGroupNames.clear();
    ConfGroupNotes.clear();
    pConfPages = new QStackedWidget(ConfDialog);
    pConfPages->addWidget(new QWidget);
    pConfPages->setCurrentIndex(0);
    connect(pConfList, &QListWidget::itemSelectionChanged, this,
            &MainWindow::pConfList_Change_Select);
    connect(pConfList, &QListWidget::itemChanged, this, &MainWindow::pConfList_Change_Check);

    auto *column = new QVBoxLayout;
    auto *top = new QHBoxLayout;
    top->addWidget(pConfList, 0);
    top->addWidget(pConfPages, 0);
    column->addLayout(top, 0);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(0);
    const struct
    {
        const char *caption;
        void (MainWindow::*slot)();
    } actions[] = {
        {"Загрузить установки", &MainWindow::Event_Conf_Load_Shablon},
        {"Сохранить установки", &MainWindow::Event_Conf_Save_Shablon},
        {"Экспортировать установки", &MainWindow::Event_Exp_Shablon},
        {"Импортировать установки", &MainWindow::Event_Imp_Shablon},
        {"Обновить", &MainWindow::Event_Conf_Update},
        {"Применить", &MainWindow::Event_Conf_Apply},
        {"Выход", &MainWindow::Close_Config_Form},
    };
    int stretch = 0;
    for (const auto &action : actions) {
        auto *button = new QPushButton(QString::fromUtf8(action.caption), ConfDialog);
        connect(button, &QPushButton::clicked, this, action.slot);
        buttons->addWidget(button, ++stretch);
    }
    column->addLayout(buttons, 1);
    ConfDialog->setLayout(column);
    connect(ConfDialog, &QDialog::finished, this, &MainWindow::Close_Config_Form);
    // 700x500 is the form's starting size; in a larger desktop font the button row needs more,
    // and a form narrower than its buttons would cut their captions.
    ConfDialog->setMinimumSize(QSize(700, 500).expandedTo(column->minimumSize()));

    if (m_stationType != 0)
        show();
    ConfDialog->show();

    ConfTabWidgets.clear();
    ConfTabPages.clear();
    ConfTabLayouts.clear();
    ConfBoxes.clear();
    ConfBoxLayouts.clear();
    ConfPageAreas.clear();
    ConfPageGroups.clear();
    ConfKeys.clear();
    ConfWidgets.clear();
    ConfUnshown.clear();
    ConfNameLabels.clear();
    ConfMarkLabels.clear();
    ConfValues.clear();
    ConfParams.clear();
    ConfButtons.clear();
    ConfGroupItems.clear();

    for (const qint32 group : ConfPrototype->Get_Group_Keys()) {
        if (ConfPrototype->Get_Group_Purpose(group) != ConfiguratorGroup)
            continue;
        // A row key holds the page's position in 8 bits.
        if (ConfPageGroups.size() >= FormKeys::MaxPages)
            break;
        buildPage(group);
    }
}

// One page of the form: the group's list entry, its tab sets and boxes, then its rows.
void MainWindow::buildPage(qint32 group)
{
    const int pageIndex = ConfPageGroups.size();
    auto *page = new QWidget;
    auto *area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setWidget(page);
    ConfPageAreas << area;
    ConfPageGroups << group;

    auto *item = new QListWidgetItem;
    item->setData(Qt::DisplayRole, ConfPrototype->Get_Group_Name(group));
    const QString note = ConfPrototype->Get_Group_Note(group);
    if (!note.isEmpty()) {
        item->setData(Qt::CheckStateRole, Qt::Unchecked);
        ConfGroupItems.insert(note, item);
    }
    pConfList->addItem(item);
    ConfGroupNotes << note;
    ConfGroupNames << ConfPrototype->Get_Group_Name(group);
    pConfList->setFixedWidth(200);
    pConfPages->addWidget(area);

    auto *column = new QVBoxLayout;
    QVector<OIDPrototipe> parameters;
    // A group id beyond 8 bits cannot name its parameters: its page stays empty.
    if (group >= 0 && group <= 0xFF)
        ConfPrototype->Parameters_Of_Group(quint8(group), parameters);
    if (parameters.size() > FormKeys::MaxPageParameters)
        parameters.resize(FormKeys::MaxPageParameters);

    for (const OIDPrototipe &p : qAsConst(parameters)) {
        const quint64 key = quint64(p.Get_Key());
        const ParamRows::TabDeclaration tabs =
            ParamRows::tabDeclaration(p.Get_Text(qint64(key + ParamRows::TabSet)));
        if (tabs.valid) {
            auto *tabWidget = new QTabWidget;
            ConfTabWidgets.insert(tabs.number, tabWidget);
            for (int i = 0; i < tabs.count; ++i) {
                const quint64 tabKey = FormKeys::tabPageKey(i, tabs.number);
                auto *tabPage = new QWidget;
                ConfTabPages.insert(tabKey, tabPage);
                tabWidget->addTab(tabPage, tabs.titles.value(i));
                auto *tabLayout = new QVBoxLayout;
                ConfTabLayouts.insert(tabKey, tabLayout);
                tabPage->setLayout(tabLayout);
            }
        }
        const ParamRows::FrameDeclaration frame =
            ParamRows::frameDeclaration(p.Get_Text(qint64(key + ParamRows::Frame)));
        if (frame.valid) {
            ConfBoxes.insert(frame.number, new QGroupBox(frame.title));
            ConfBoxLayouts.insert(frame.number, new QVBoxLayout);
        }
    }

    const int first = ConfParams.size();
    for (int i = 0; i < parameters.size(); ++i) {
        const quint64 rowKey = FormKeys::rowKey(i, pageIndex);
        ConfKeys << rowKey;
        ConfParams << parameters.at(i);
    }
    for (int i = 0; i < parameters.size(); ++i)
        Create_Param_Widget(ConfParams[first + i], column, qint64(ConfKeys.at(first + i)), 0, page);
    column->addStretch(0);
    page->setLayout(column);

    for (int i = 0; i < parameters.size(); ++i)
        applyValueDrivenState(first + i, ConfKeys.at(first + i));

    for (auto it = ConfTabLayouts.cbegin(); it != ConfTabLayouts.cend(); ++it) {
        it.value()->addStretch(0);
        ConfTabPages.value(it.key())->setLayout(it.value());
    }
}

// The first read: one GetRequest of every readable parameter, under a modal progress dialog that
// the exchange advances and ends.
void MainWindow::startFirstRead()
{
    ConfAddress = ui->edtIP->text();
    nextRequestId();
    ConfAnswered = false;
    ConfReadTotal = 0;
    if (ConfSocket)
        Bind_Station_Socket();
    ConfSkipAll = false;
    ConfUnread.clear();
    for (const OIDPrototipe &p : qAsConst(ConfParams)) {
        if (p.Get_Type() == PushButtons)
            continue;
        const qint64 linkKey = qint64(quint64(p.Get_Key()) + ConfAttribute::Link);
        if (p.Has_Text(linkKey) &&
            ParamRows::fields(p.Get_Text(linkKey)).value(0) == QLatin1String("0"))
            continue;
        ConfUnread << p.Get_OID();
    }
    ConfReadTotal = ConfUnread.size();

    const QByteArray request = ProSNMP::Build_Get_Request_List(
        ConfUnread, SnmpCommunity::read(m_settings.group), ConfRequestId, 1);
    // An address that is none reaches no station; the time-out then asks the operator.
    sendToStation(request);
    if (ConfTimer)
        ConfTimer->start(m_settings.answerTimeoutMs);

    QProgressDialog progress;
    ConfProgress = &progress;
    progress.setRange(0, 100);
    progress.setWindowTitle(QStringLiteral("Чтение конфигуратора"));
    progress.setMinimumWidth(220);
    progress.setValue(0);
    progress.exec();
    ConfProgress = nullptr;
    if (ConfTimer)
        ConfTimer->stop();
}

void MainWindow::pConfList_Change_Select()
{
    const QList<QListWidgetItem *> selected = pConfList->selectedItems();
    if (selected.isEmpty()) {
        pConfPages->setCurrentIndex(0);
        return;
    }
    const QListWidgetItem *item = selected.first();
    const int i = ConfGroupNames.indexOf(item->text());
    if (i < 0)
        return;
    const bool shown =
        ConfGroupNotes.value(i).isEmpty() || item->checkState() == Qt::Checked;
    pConfPages->setCurrentIndex(shown ? i + 1 : 0);
}

void MainWindow::pConfList_Change_Check(QListWidgetItem *item)
{
    const QString oid = ConfGroupItems.key(item);
    if (oid.isNull())
        return;
    for (int i = 0; i < ConfParams.size(); ++i) {
        if (ConfParams.at(i).Get_OID() == oid) {
            if (QLabel *mark = ConfMarkLabels.value(ConfKeys.at(i)))
                mark->setText(QStringLiteral("*"));
            break;
        }
    }
    pConfList_Change_Select();
}
