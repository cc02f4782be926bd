#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "account/SettingsWords.h"
#include "platform/Registry.h"
#include "startup/InstallGroup.h"

void MainWindow::Read_Config_Settings()
{
    Settings &set = m_settings;
    set.group = InstallGroup::find(InstallGroup::configuratorRule(), this);
    if (set.group.isEmpty()) {
        // Nothing is logged: the event-log writer does not exist yet. The entry function ends
        // the program with exit code 0 before its event loop runs.
        InstallGroup::reportMissing(this);
        m_settingsFound = false;
        return;
    }
    set.accountPrefix = InstallGroup::accountPrefix(set.group);

    const auto reg = Registry::openGroup(set.group);
    const auto text = [&reg](const char *name, const QString &absent) {
        const QString key = QString::fromLatin1(name);
        return reg->contains(key) ? reg->value(key).toString() : absent;
    };
    set.location = text("Location", QString());
    set.databaseName = text("namebd", QStringLiteral("zelkondb"));
    // Only the lifetime is read here; the user record reads its own fields of the word.
    const std::optional<MainPWord> mainP = SettingsWords::read<MainPWord>(set.group);
    set.passwordLifetime = mainP ? mainP->passwordLifetime : quint16(90);
    set.serverAddress = text("iphost", QStringLiteral("localhost"));
    set.versionText = text("stationsetup", QStringLiteral("-"));
    // The server machine shows only that it is one; other machines their build.
    if (reg->contains(QStringLiteral("Build")))
        set.buildText = set.serverAddress == QLatin1String("localhost")
                            ? QStringLiteral("S")
                            : QStringLiteral("C") + reg->value(QStringLiteral("Build")).toString();
    else
        set.buildText = QStringLiteral("-");

    // An absent word keeps the constructor's values and the list's widgets as the form has them.
    if (const std::optional<ConfPWord> confP = SettingsWords::read<ConfPWord>(set.group)) {
        set.answerTimeoutMs = confP->timeoutMs();
        set.attempts = confP->attempts;
        set.stationList = confP->directory;
        ui->label->setVisible(set.stationList);
        ui->comboNameRVS->setVisible(set.stationList);
    }
}
