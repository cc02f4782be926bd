#include "MainWindow.h"

#include "FormKeys.h"

#include "ConfAttributes.h"
#include "params/ParamRows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabWidget>

#include <optional>

namespace {

using ConfAttribute::Propagation, ConfAttribute::PageSelection, ConfAttribute::EnableGroup,
    ConfAttribute::ShowGroups, ConfAttribute::CheckBoxValues, ConfAttribute::attribute,
    ConfAttribute::hasAttribute;

// What a master's widget stands for differs a little between the reactions.
enum class Reaction { TabsAndPages, Enable, Show, Propagate };

// A list of values: a field split at one blank (empty parts name no value).
bool listHolds(const QString &field, quint64 value)
{
    for (const QString &part : field.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (ParamRows::unsignedNumber(part) == value)
            return true;
    }
    return false;
}

// The number a master's widget stands for; none where the reaction takes no value from it.
std::optional<quint64> masterValue(const OIDPrototipe &p, QWidget *widget, Reaction reaction)
{
    if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        const quint64 v = ParamRows::unsignedNumber(edit->text());
        return reaction == Reaction::TabsAndPages ? quint64(quint32(v)) : v;
    }
    if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        const ParamRows::Row row = ParamRows::Row::parameter(p);
        const QList<qint64> keys = row.valueKeys();
        if (keys.isEmpty())
            return std::nullopt;
        const QStringList texts = row.valueTexts();
        const int i = texts.indexOf(combo->currentText());
        return i < 0 ? 0 : quint64(keys.at(i));
    }
    auto *check = qobject_cast<QCheckBox *>(widget);
    if (!check || reaction == Reaction::TabsAndPages || reaction == Reaction::Propagate)
        return std::nullopt;
    const QString values = attribute(p, CheckBoxValues);
    if (!values.isEmpty()) {
        const QStringList f = ParamRows::fields(values);
        return ParamRows::unsignedNumber(check->isChecked() ? f.value(0) : f.value(1));
    }
    if (reaction == Reaction::Enable)
        return std::nullopt;
    return check->isChecked() ? 1 : 0;
}

} // namespace

// Steps 4 and 5 of a change: the reactions of the parameter as a master, then the propagation of
// its value.
void MainWindow::applyDependents(int index, quint64 widgetKey)
{
    OIDPrototipe &p = ConfParams[index];
    Update_Group_Selection(p, qint64(widgetKey));
    Apply_Enable_Group(p, widgetKey);
    Apply_Show_Group(p, widgetKey);
    Update_Tab_Visibility(p, qint64(widgetKey));
    propagateValue(p, widgetKey);
}

// A new page follows the values its masters hold.
void MainWindow::applyValueDrivenState(int index, quint64 rowKey)
{
    OIDPrototipe &p = ConfParams[index];
    if (hasAttribute(p, ParamRows::TabSet))
        Update_Tab_Visibility(p, qint64(rowKey));
    if (hasAttribute(p, PageSelection))
        Update_Group_Selection(p, qint64(rowKey));
    if (hasAttribute(p, EnableGroup))
        Apply_Enable_Group(p, rowKey);
    if (hasAttribute(p, ShowGroups))
        Apply_Show_Group(p, rowKey);
}

void MainWindow::Apply_Enable_Group(OIDPrototipe &master, quint64 key)
{
    const QStringList f = ParamRows::fields(attribute(master, EnableGroup));
    if (f.value(0) != QLatin1String("1") || f.size() < 2)
        return;
    const qint64 group = ParamRows::number(f.at(1));
    const std::optional<quint64> v = masterValue(master, ConfWidgets.value(key), Reaction::Enable);
    if (!v)
        return;
    const bool disable = listHolds(f.value(2), *v);
    for (int i = 0; i < ConfParams.size(); ++i) {
        const QStringList member = ParamRows::fields(attribute(ConfParams.at(i), EnableGroup));
        if (member.value(0) != QLatin1String("0") || member.size() < 2 ||
            ParamRows::number(member.at(1)) != group)
            continue;
        const quint64 rowKey = ConfKeys.value(i);
        if (QWidget *w = ConfWidgets.value(rowKey))
            w->setEnabled(!disable);
        // A disabled parameter is left out of the next write.
        if (disable) {
            if (QLabel *mark = ConfMarkLabels.value(rowKey))
                mark->setText(QStringLiteral(" "));
        }
    }
}

void MainWindow::Apply_Show_Group(OIDPrototipe &master, quint64 key)
{
    // A station type whose show groups lead round in a circle must not recurse without end: a
    // master whose reaction is running is not started again by its own followers.
    const quint64 masterRow = FormKeys::rowOf(key);
    if (m_showGroupsRunning.contains(masterRow))
        return;
    m_showGroupsRunning.insert(masterRow);

    QList<int> followUps;
    for (const QString &entry : attribute(master, ShowGroups).split(QLatin1Char('+'))) {
        const QStringList f = ParamRows::fields(entry);
        if (f.value(0) != QLatin1String("1") || f.size() < 2)
            continue;
        const qint64 group = ParamRows::number(f.at(1));
        const std::optional<quint64> v = masterValue(master, ConfWidgets.value(key), Reaction::Show);
        if (!v)
            continue;
        for (int i = 0; i < ConfParams.size(); ++i) {
            const OIDPrototipe &q = ConfParams.at(i);
            if (!hasAttribute(q, ShowGroups))
                continue;
            bool decided = false;
            bool visible = false;
            bool madeVisible = false;
            bool ownMaster = false;
            for (const QString &own : attribute(q, ShowGroups).split(QLatin1Char('+'))) {
                const QStringList m = ParamRows::fields(own);
                if (m.value(0) == QLatin1String("1"))
                    ownMaster = true;
                if (m.value(0) != QLatin1String("0") || m.size() < 3 ||
                    ParamRows::number(m.at(1)) != group)
                    continue;
                decided = true;
                visible = listHolds(m.at(2), *v);
                madeVisible = madeVisible || visible;
            }
            if (!decided)
                continue;
            const quint64 rowKey = ConfKeys.value(i);
            for (QWidget *w : {static_cast<QWidget *>(ConfWidgets.value(rowKey)),
                               static_cast<QWidget *>(ConfNameLabels.value(rowKey)),
                               static_cast<QWidget *>(ConfMarkLabels.value(rowKey))}) {
                if (w)
                    w->setVisible(visible);
            }
            if (madeVisible && ownMaster)
                followUps << i;
        }
    }
    for (int i : qAsConst(followUps))
        Apply_Show_Group(ConfParams[i], ConfKeys.at(i));

    m_showGroupsRunning.remove(masterRow);
}

// The value of a propagation master gives its members' line edits the text paired with it.
void MainWindow::propagateValue(OIDPrototipe &master, quint64 key)
{
    const QStringList f = ParamRows::fields(attribute(master, ParamRows::TabSet));
    if (f.value(0) != QLatin1String("1") || f.size() < 3)
        return;
    const QString group = f.at(2);
    const std::optional<quint64> v =
        masterValue(master, ConfWidgets.value(key), Reaction::Propagate);
    if (!v)
        return;
    // Members set here change in turn; a cycle among them ends at the master already running.
    const quint64 masterRow = FormKeys::rowOf(key);
    if (m_propagationsRunning.contains(masterRow))
        return;
    m_propagationsRunning.insert(masterRow);
    for (int i = 0; i < ConfParams.size(); ++i) {
        const QStringList member = ParamRows::fields(attribute(ConfParams.at(i), Propagation));
        if (!hasAttribute(ConfParams.at(i), Propagation) || member.value(0) != group)
            continue;
        for (const QString &pair : member.mid(1)) {
            const int blank = pair.indexOf(QLatin1Char(' '));
            if (blank < 0 || ParamRows::unsignedNumber(pair.left(blank)) != *v)
                continue;
            const quint64 rowKey = ConfKeys.value(i);
            // Only a line edit takes a text; other editors are left as they are.
            if (auto *edit = qobject_cast<QLineEdit *>(ConfWidgets.value(rowKey))) {
                edit->setText(pair.mid(blank + 1));
                if (QLabel *mark = ConfMarkLabels.value(rowKey))
                    mark->setText(QStringLiteral("*"));
            }
            break;
        }
    }
    m_propagationsRunning.remove(masterRow);
}

void MainWindow::Update_Tab_Visibility(OIDPrototipe &param, qint64 key)
{
    const QStringList f = ParamRows::fields(attribute(param, ParamRows::TabSet));
    if (f.value(0) != QLatin1String("1") || f.size() < 3)
        return;
    const std::optional<quint64> v =
        masterValue(param, ConfWidgets.value(quint64(key)), Reaction::TabsAndPages);
    if (!v)
        return;
    const int count = int(ParamRows::number(f.at(1)));
    const int set = int(ParamRows::number(f.at(2)));
    QTabWidget *tabs = ConfTabWidgets.value(set);
    if (!tabs || count < 0)
        return;
    // A value for which the set declares no list leaves the tabs as they are.
    const quint64 listField = quint64(3) + quint64(count) + *v;
    if (listField >= quint64(f.size()))
        return;
    const QString shown = f.at(int(listField));
    for (int i = 0; i < count && tabs->count() > 0; ++i)
        tabs->removeTab(0);
    for (int i = 0; i < count; ++i) {
        QWidget *page = ConfTabPages.value(FormKeys::tabPageKey(i, set));
        if (!page)
            continue;
        if (listHolds(shown, quint64(i))) {
            tabs->addTab(page, f.value(3 + i));
            continue;
        }
        // What stands on a tab that is gone is not written.
        for (QLabel *label : page->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (label->text() == QLatin1String("*"))
                label->setText(QStringLiteral(" "));
        }
    }
}

void MainWindow::Update_Group_Selection(OIDPrototipe &param, qint64 key)
{
    const QStringList f = ParamRows::fields(attribute(param, PageSelection));
    if (f.value(0) != QLatin1String("1") || !pConfList)
        return;
    const std::optional<quint64> v =
        masterValue(param, ConfWidgets.value(quint64(key)), Reaction::TabsAndPages);
    if (!v)
        return;
    for (const QString &field : f.mid(1)) {
        const int equals = field.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? field : field.left(equals);
        const bool listed = equals >= 0 && listHolds(field.mid(equals + 1), *v);
        int row = -1;
        for (int r = 0; r < pConfList->count(); ++r) {
            if (pConfList->item(r)->text() == name) {
                row = r;
                break;
            }
        }
        if (row < 0)
            continue;
        pConfList->item(row)->setSelected(!listed);
        if (listed && pConfPages && pConfPages->widget(row + 1))
            Clear_Change_Marks(pConfPages->widget(row + 1));
    }
}
