#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "account/SettingsWords.h"
#include "platform/HelpPage.h"
#include "platform/Registry.h"
#include "widgets/AboutBox.h"
#include "widgets/ServerBox.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QIcon>
#include <QMessageBox>
#include <QSqlError>
#include <QStyle>
#include <QTimer>
#include <QtMath>

namespace {
// The registry group is always "Zelkon": the user editor serves the first installation.
const QString group = QStringLiteral("Zelkon");
} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    connectForm();
    commandLineLogin = false;
    startCancelled = false;
    QTimer::singleShot(1, this, &MainWindow::InitMyData);
    readSettings();
    // A missing icon file leaves the window without one; nobody is told.
    setWindowIcon(QIcon(QStringLiteral("logo.ico")));
}

MainWindow::~MainWindow()
{
    // The user editor writes no row when it ends.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
    delete ui;
}

// The form's objects reach the slots named after them; connected here rather than by name at
// run time, so that the compiler checks every one.
void MainWindow::connectForm()
{
    connect(ui->tableUsr, &QWidget::customContextMenuRequested, this,
            &MainWindow::on_tableUsr_customContextMenuRequested);
    connect(ui->pushExit, &QPushButton::clicked, this, &MainWindow::on_pushExit_clicked);
    connect(ui->pushButton_2, &QPushButton::clicked, this, &MainWindow::on_pushButton_2_clicked);
    connect(ui->pushButton, &QPushButton::clicked, this, &MainWindow::on_pushButton_clicked);
    connect(ui->pushButton_3, &QPushButton::clicked, this, &MainWindow::on_pushButton_3_clicked);
    connect(ui->pushButton_4, &QPushButton::clicked, this, &MainWindow::on_pushButton_4_clicked);
    connect(ui->pushButton_5, &QPushButton::clicked, this, &MainWindow::on_pushButton_5_clicked);
    connect(ui->action, &QAction::triggered, this, &MainWindow::on_action_triggered);
    connect(ui->action_2, &QAction::triggered, this, &MainWindow::on_action_2_triggered);
    connect(ui->action_3, &QAction::triggered, this, &MainWindow::on_action_3_triggered);
}

void MainWindow::readSettings()
{
    passwordLifetime = SettingsWords::readOrDefault<MainPWord>(group).passwordLifetime;
    if (SettingsWords::readOrDefault<UEPWord>(group).fullScreen)
        showMaximized();

    const auto reg = Registry::openGroup(group);
    hostName = reg->value(QStringLiteral("iphost"), QStringLiteral("localhost")).toString();
    versionText = reg->value(QStringLiteral("staffeditor"), QStringLiteral("-")).toString();
    buildText = AboutBox::buildText(group, hostName);
}

void MainWindow::Set_Login(const QString &text)
{
    login = text;
    commandLineLogin = true;
}

void MainWindow::Set_Password(const QString &text)
{
    password = text;
}

void MainWindow::setUpTable()
{
    QTableWidget *t = ui->tableUsr;
    t->setColumnCount(5);
    const QStringList headers{QStringLiteral("№ пользователя"), QStringLiteral("ФИО"),
                              QStringLiteral("Должность"), QStringLiteral("Дата изменения пароля"),
                              QStringLiteral("Права пользователя")};
    const int widths[] = {100, 200, 160, 150, 300};
    for (int c = 0; c < 5; ++c) {
        auto *header = new QTableWidgetItem(headers.at(c));
        header->setTextAlignment(Qt::AlignCenter);
        t->setHorizontalHeaderItem(c, header);
        // The form's width, or the heading's where the desktop's font needs more.
        t->setColumnWidth(c, qMax(widths[c], t->horizontalHeader()->sectionSizeHint(c)));
    }
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
}

void MainWindow::fillRow(int row, const UserAccount &user)
{
    const QString cells[] = {
        QString::number(user.Get_Id()),
        user.Get_FIO(),
        user.Get_Post(),
        user.Get_Date_Change_Password().toString(QStringLiteral("dd-MM-yyyy HH:mm:ss")),
        user.Right_Names().join(QStringLiteral(", ")),
    };
    QTableWidget *t = ui->tableUsr;
    // A cell's text has a margin on each side (the style's focus frame and one pixel), and the
    // grid takes one more.
    const int margins =
        2 * (t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1) +
        (t->showGrid() ? 1 : 0);
    for (int c = 0; c < 5; ++c) {
        auto *item = new QTableWidgetItem(cells[c]);
        t->setItem(row, c, item);
        // A column grows to show its longest text whole; the table scrolls sideways instead.
        const int width = qCeil(QFontMetricsF(item->font()).horizontalAdvance(cells[c])) + margins;
        if (width > t->columnWidth(c))
            t->setColumnWidth(c, width);
    }
}

namespace {
const QString failureTitle = QStringLiteral("Настройка соединения");
const QString failureLead = QStringLiteral("Ошибка соединения с сервером. ");
} // namespace

void MainWindow::reportStatementFailure(const QSqlError &error, const QString &after)
{
    if (eventLogger)
        eventLogger->Write_Event(0, QString(), 0x004, 1,
                                 after.isEmpty() ? error.text()
                                                 : error.text() + QStringLiteral(". ") + after);
    ServerBox::warning(this, failureTitle, failureLead, error, after);
}

void MainWindow::reportRefusal(const QString &words)
{
    if (eventLogger)
        eventLogger->Write_Event(0, QString(), 0x004, 1, words);
    QMessageBox::warning(this, failureTitle, failureLead + words, QMessageBox::Ok);
}

// Nothing calls it: passwords change in the user dialog.
void MainWindow::ChangePassword() {}

void MainWindow::on_pushExit_clicked()
{
    close();
}

void MainWindow::on_action_triggered()
{
    close();
}

void MainWindow::on_pushButton_2_clicked()
{
    Add_User();
}

void MainWindow::on_pushButton_clicked()
{
    Edit_User();
}

void MainWindow::on_pushButton_3_clicked()
{
    Delete_User();
}

void MainWindow::on_action_2_triggered()
{
    AboutBox::show(this, AboutBox::titledLines(QStringLiteral("Zelkon-Редактор пользователей"),
                                               QString()),
                   buildText, versionText);
}

void MainWindow::on_action_3_triggered()
{
    // No failure is reported.
    HelpPage::open(location);
}
