#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "account/SettingsWords.h"
#include "platform/Registry.h"
#include "widgets/ZelkonChoise.h"

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QSettings>
#include <QSound>
#include <QTimer>

namespace {
const QString kMainGroup = QStringLiteral("Zelkon");
const QString kSecondGroup = QStringLiteral("Zelkon-2");
} // namespace

// The installation is told by the name of the working directory first (a copy started from its
// own folder), then by the groups the registry holds; with both copies installed the operator
// chooses. An empty result means no installation was found.
QString MainWindow::chooseRegistryGroup()
{
    QString dirName = QDir(QDir::currentPath()).absolutePath();
    dirName = dirName.split(QLatin1Char('\\')).last();
    dirName = dirName.split(QLatin1Char('/')).last();
    if (dirName == kMainGroup || dirName == kSecondGroup)
        return dirName;

    const QStringList groups = Registry::softwareGroups();
    const bool hasMain = groups.contains(kMainGroup);
    const bool hasSecond = groups.contains(kSecondGroup);
    if (hasMain && hasSecond) {
        // The dialog is not modal: events are served until it is gone.
        auto *choice = new ZelkonChoise(this);
        choice->Set_Choise_List({kMainGroup, kSecondGroup});
        choice->show();
        while (choice->isVisible())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const QString group = choice->Get_Choise();
        delete choice;
        return group;
    }
    if (hasMain)
        return kMainGroup;
    if (hasSecond)
        return kSecondGroup;
    return QString();
}

void MainWindow::Read_Monitor_Settings()
{
    Settings &set = m_settings;
    set.group = chooseRegistryGroup();
    if (set.group.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Ошибка"),
                             QStringLiteral("Не удалось определить версию Zelkon-а"),
                             QMessageBox::Ok);
        m_settingsFound = false;
        return;
    }

    // A group that the registry does not hold (the directory's name chose it) is no error:
    // everything keeps its default.
    const auto reg = Registry::openGroup(set.group);
    const auto text = [&reg](const char *name, QString *target) {
        const QString key = QString::fromLatin1(name);
        if (reg->contains(key))
            *target = reg->value(key).toString();
    };
    set.location = reg->value(QStringLiteral("Location")).toString();
    text("namebd", &set.databaseName);

    // An absent word keeps the defaults: lifetime 90 days; both docks shown, a 28 s period and
    // 10 silent rounds.
    const MainPWord mainP = SettingsWords::readOrDefault<MainPWord>(set.group);
    set.languageByte = mainP.language;
    set.passwordLifetime = mainP.passwordLifetime;

    const MonPWord monP = SettingsWords::readOrDefault<MonPWord>(set.group);
    set.showProperties = monP.showProperties;
    set.showEvents = monP.showEvents;
    set.maximized = monP.fullScreen;
    if (set.maximized)
        showMaximized();
    set.monitorOnOpen = monP.autoMonitoring;
    set.openLastMap = monP.autoOpenMap;
    set.soundMode = monP.sound;
    set.pollPeriod = monP.pollingPeriodMs();
    MenuForm_Interval = set.pollPeriod;
    set.silentRounds = static_cast<quint8>(monP.silentRounds());
    set.silentMask = static_cast<quint16>(monP.silentRoundMask());

    text("SoundWay", &set.soundPath);
    text("LastMap", &set.lastMap);

    ui->SHRVSProp->setChecked(set.showProperties);
    ui->dockRVSProp->setVisible(set.showProperties);
    ui->action->setChecked(set.showEvents);
    ui->dockEvents->setVisible(set.showEvents);
    set.openLastMapOnce = set.openLastMap;
    if (set.soundMode != 0)
        m_alarmSound = new QSound(set.soundPath, this);

    text("MonAC", &set.schedule);
    text("iphost", &set.serverAddress);
    text("netwatch", &set.versionText);
    // The build text tells a server installation from a client one.
    if (reg->contains(QStringLiteral("Build"))) {
        const QString prefix = set.serverAddress == QLatin1String("localhost")
                                   ? QStringLiteral("S ")
                                   : QStringLiteral("C ");
        set.buildText = prefix + reg->value(QStringLiteral("Build")).toString();
    }

    if (!set.schedule.isEmpty()) {
        m_tacTimer = new QTimer(this);
        const qint64 delay = Start_TAC_Timer();
        if (delay > 0) {
            connect(m_tacTimer, &QTimer::timeout, this, &MainWindow::RVS_TAC_timeout);
            m_tacTimer->start(static_cast<int>(delay));
        }
    }
}
