#pragma once

#include "proto/StationPrototype.h"

#include <QDialog>
#include <QIcon>
#include <QMap>
#include <QString>
#include <QVector>

class EventLogger;
class QLabel;
class QSqlQuery;
class QTreeWidgetItem;

namespace Ui {
class ZelkonGlobalConfig;
}

// The global settings of the suite, which every program reads at its next start, and the
// forwarding of every station type's traps. Apply stores the settings in the registry group
// "Zelkon", sends every trap's lock state to the database, restarts the trap service and
// rewrites reg.ini.
class ZelkonGlobalConfig : public QDialog
{
    Q_OBJECT
    // Tests reach the dialog's state through it (syscontrol/tests).
    friend class GlobalConfigTestAccess;

public:
    explicit ZelkonGlobalConfig(QWidget *parent = nullptr);
    ~ZelkonGlobalConfig() override;

    // Takes a copy of the station types (with their trap numbers), the caller's query on
    // "MyConn" and its event-log writer, which stay the caller's; builds the trap tree from the
    // database and fills every page from the registry. Called once, before the dialog runs.
    void Load_Settings(QVector<StationPrototype> &list, QSqlQuery *query, EventLogger *logger);
    // Hands the copy back, with the trap flags as last shown.
    void Get_Prototypes(QVector<StationPrototype> &list);

    // The script that restarts the trap service, in the program's own directory.
    static QString resetScriptPath();

public slots:
    void on_treeWidget_itemSelectionChanged();
    void on_btnClose_clicked();
    void on_btnApply_clicked();
    void on_chkESMA1_toggled(bool checked);
    void on_chkESMA2_toggled(bool checked);
    void on_radioSoundT2_toggled(bool checked);
    void on_chkMonEnSound_toggled(bool checked);
    void on_treeMonTraps_itemClicked(QTreeWidgetItem *item, int column);
    void on_toolMonSelSoundF_clicked();
    void on_rb_ActiveControl_Timeout_toggled(bool checked);
    void on_rb_ActiveControl_EveryDay_toggled(bool checked);

private:
    void fillPages();
    QMap<QString, QString> collectSettings() const;
    // What Apply stores: the page's text of every value whose fields the operator changed,
    // field by field within a settings word, and the stored text of everything else (the page
    // may show a stored value otherwise, within its fields' ranges).
    QMap<QString, QString> keptSettings(const QMap<QString, QString> &now) const;
    // Takes the group's values as they stand, and the page's texts of them as shown now.
    void takeStored(const QMap<QString, QString> &shown);
    // Names on each page the stored values that its fields cannot show, kept by Apply.
    void showUnshown();
    bool writeSettings(const QMap<QString, QString> &settings);
    bool writeTrapStates();
    enum class Restart {
        Done,     // both commands of the script succeeded
        Failed,   // reported: the script was not whole, did not run, or a command failed
        NoScript, // reported: the script could not be created, so the apply stops
    };
    Restart restartTrapService();
    void reportDatabaseFailure(const QString &error);

    Ui::ZelkonGlobalConfig *ui;
    QIcon sentIcon;   // a forwarded trap
    QIcon lockedIcon; // a trap that is not forwarded
    QString Sound_Folder;
    QVector<StationPrototype> prototypes;
    // Each trap row of the trap tree and the trap it shows, inside `prototypes`.
    QMap<QTreeWidgetItem *, PrototipeTrap *> Trap_Items;
    QSqlQuery *query = nullptr;
    EventLogger *logger = nullptr;
    // The group's texts of the eleven values (null: absent) and the page's texts of them as it
    // showed them then.
    QMap<QString, QString> m_stored;
    QMap<QString, QString> m_shown;
};
