#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// Which installation of the suite (registry group "Zelkon", "Zelkon-2", ...) a program belongs
// to. Every program asks the same two questions: does the name of the folder it was started in
// name an installation, and otherwise which groups the registry holds; the programs differ only
// in how they match names and what they do with several groups. Those differences are the rule.
struct InstallGroupRule
{
    enum class Match {
        ExactNames,   // the name is one of `names`
        LeadingWord,  // the name begins with `word`
        WordAnywhere, // the name contains `word`
    };
    enum class Several {
        Ask,       // the operator chooses in ZelkonChoise
        First,     // the first in the store's order
        Preferred, // `preferred` when it is among them, else the first
    };

    QString word = QStringLiteral("Zelkon");
    QStringList names;
    Match directory = Match::LeadingWord;
    Match groups = Match::WordAnywhere;
    Several several = Several::Ask;
    QString preferred;
    // The buttons of the choice; empty offers the matching groups themselves.
    QStringList offered;
    // Turns the dialog's chosen text into a group (an empty result is no group); unset takes the
    // text as it is.
    std::function<QString(const QString &)> answer;

    bool matches(Match how, const QString &name) const;
};

namespace InstallGroup {

// The last component of a path, split at "\" and then at "/".
QString directoryName(const QString &path);

// The registry's groups that the rule counts, in the store's order.
QStringList candidates(const InstallGroupRule &rule, const QStringList &softwareGroups);

// The group for a program started in the current working directory; empty when none is found.
// The choice dialog, when the rule asks, is shown without a modal loop with `parent` as its
// parent, and events are served until it is hidden.
QString find(const InstallGroupRule &rule, QWidget *parent);
// The same for a program that names the folder it works from itself.
QString find(const InstallGroupRule &rule, QWidget *parent, const QString &workingDirectory);

// The prefix of the database account names of an installation: empty for "Zelkon"; otherwise
// "zk", the group without its product words and hyphens, "_" ("Zelkon-2" gives "zk2_").
QString accountPrefix(const QString &group);

// The warning every program gives when it belongs to no installation.
void reportMissing(QWidget *parent);

// The rules of the programs that share them.
InstallGroupRule monitorRule();      // netwatch: the two installations by their exact names
InstallGroupRule configuratorRule(); // stationsetup: any group that carries the product word

} // namespace InstallGroup
