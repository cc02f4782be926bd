#include "startup/InstallGroup.h"

#include "platform/Registry.h"
#include "widgets/ZelkonChoise.h"

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>

bool InstallGroupRule::matches(Match how, const QString &name) const
{
    switch (how) {
    case Match::ExactNames:
        return names.contains(name);
    case Match::LeadingWord:
        return name.startsWith(word);
    case Match::WordAnywhere:
        return name.contains(word);
    }
    return false;
}

QString InstallGroup::directoryName(const QString &path)
{
    return path.split(QLatin1Char('\\')).last().split(QLatin1Char('/')).last();
}

QStringList InstallGroup::candidates(const InstallGroupRule &rule,
                                     const QStringList &softwareGroups)
{
    QStringList out;
    for (const QString &group : softwareGroups) {
        if (rule.matches(rule.groups, group))
            out << group;
    }
    return out;
}

namespace {
QString askOperator(const InstallGroupRule &rule, const QStringList &found, QWidget *parent)
{
    // Not modal: the caller's events go on being served until the dialog is gone.
    auto *choice = new ZelkonChoise(parent);
    choice->Set_Choise_List(rule.offered.isEmpty() ? found : rule.offered);
    choice->show();
    while (choice->isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const QString text = choice->Get_Choise();
    delete choice;
    return rule.answer ? rule.answer(text) : text;
}
} // namespace

QString InstallGroup::find(const InstallGroupRule &rule, QWidget *parent)
{
    return find(rule, parent, QDir(QDir::currentPath()).absolutePath());
}

QString InstallGroup::find(const InstallGroupRule &rule, QWidget *parent,
                           const QString &workingDirectory)
{
    const QString dirName = directoryName(workingDirectory);
    if (!dirName.isEmpty() && rule.matches(rule.directory, dirName))
        return dirName;

    const QStringList found = candidates(rule, Registry::softwareGroups());
    if (found.isEmpty())
        return QString();
    if (found.size() == 1)
        return found.first();
    switch (rule.several) {
    case InstallGroupRule::Several::Ask:
        return askOperator(rule, found, parent);
    case InstallGroupRule::Several::Preferred:
        if (found.contains(rule.preferred))
            return rule.preferred;
        break;
    case InstallGroupRule::Several::First:
        break;
    }
    return found.first();
}

QString InstallGroup::accountPrefix(const QString &group)
{
    QString rest = group;
    rest.remove(QStringLiteral("Zelkon"));
    if (rest.isEmpty())
        return QString();
    rest.remove(QLatin1Char('-'));
    return QStringLiteral("zk") + rest + QLatin1Char('_');
}

void InstallGroup::reportMissing(QWidget *parent)
{
    QMessageBox::warning(parent, QStringLiteral("Ошибка"),
                         QStringLiteral("Не удалось определить версию Zelkon-а"), QMessageBox::Ok);
}

InstallGroupRule InstallGroup::monitorRule()
{
    InstallGroupRule rule;
    rule.names = QStringList{QStringLiteral("Zelkon"), QStringLiteral("Zelkon-2")};
    rule.directory = InstallGroupRule::Match::ExactNames;
    rule.groups = InstallGroupRule::Match::ExactNames;
    rule.several = InstallGroupRule::Several::Ask;
    rule.offered = rule.names;
    return rule;
}

InstallGroupRule InstallGroup::configuratorRule()
{
    InstallGroupRule rule;
    rule.directory = InstallGroupRule::Match::LeadingWord;
    rule.groups = InstallGroupRule::Match::WordAnywhere;
    rule.several = InstallGroupRule::Several::Ask;
    return rule;
}
