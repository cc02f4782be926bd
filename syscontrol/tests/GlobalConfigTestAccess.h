#pragma once

#include "ZelkonGlobalConfig.h"

// What the tests read inside the global settings dialog.
class GlobalConfigTestAccess
{
public:
    explicit GlobalConfigTestAccess(ZelkonGlobalConfig &d) : m_d(d) {}

    QIcon sentIcon() const { return m_d.sentIcon; }
    QIcon lockedIcon() const { return m_d.lockedIcon; }
    QString soundFolder() const { return m_d.Sound_Folder; }
    const QMap<QTreeWidgetItem *, PrototipeTrap *> &trapItems() const { return m_d.Trap_Items; }

private:
    ZelkonGlobalConfig &m_d;
};
