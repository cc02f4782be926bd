#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "account/SettingsWords.h"
#include "platform/Registry.h"
#include "startup/InstallGroup.h"

#include <QSettings>
#include <QSound>
#include <QTimer>

void MainWindow::Read_Monitor_Settings()
{
    Settings &set = m_settings;
    // The working directory's name first (a copy started from its own folder), then the
    // registry's groups; with both installations present the operator chooses.
    set.group = InstallGroup::find(InstallGroup::monitorRule(), this);
    if (set.group.isEmpty()) {
        InstallGroup::reportMissing(this);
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
