#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QSpinBox;
class QWidget;

// A field that shows a value a device, a file or the registry holds. It knows whose value it
// shows: the stored one (put in by the program with its signals blocked), the operator's (any
// change that reaches it otherwise), or none that may be written (nothing read yet, or a stored
// value outside what it can show). An editor writes a field back only when it holds a value
// someone set; a stored value it cannot show is named in the page's note instead.
class HeldSpin : public QObject
{
    Q_OBJECT
public:
    enum class Holds : quint8 {
        Nothing,  // no value that may be written
        Stored,   // the stored value, followed while the operator leaves the field alone
        Operator, // the operator's, kept until the program releases it
    };
    // What the field shows for a stored value outside its range.
    enum class Outside : quint8 {
        KeepField,  // what it showed before
        NearestEnd, // the end of its range next to the value (named in the page's note)
    };

    explicit HeldSpin(QSpinBox *spin);

    QSpinBox *spin() const { return m_spin; }
    Holds holds() const { return m_holds; }
    bool fits(qint64 value) const;
    // Shows the stored value unless the operator's is kept; true when the field shows it.
    bool show(qint64 value, Outside outside = Outside::KeepField);
    // The operator's value is no longer kept, and the field holds none until the next show().
    void release() { m_holds = Holds::Nothing; }
    // The value last given to show(), which the field may not be able to show.
    bool hasStored() const { return m_hasStored; }
    qint64 stored() const { return m_stored; }

signals:
    void operatorChanged();

private:
    QSpinBox *m_spin;
    Holds m_holds = Holds::Nothing;
    bool m_hasStored = false;
    qint64 m_stored = 0;
};

// The note at the foot of a page that names the stored values its fields cannot show.
namespace UnshownNote {
// The lead of the note where what is not shown stays stored until its field is changed.
QString keptLead();
// The text that names a widget on its page (a label's, a button's, a group's title), on one
// line and without its closing colon.
QString captionOf(const QWidget *widget);
// One line of the note: the field's caption and the stored value.
QString line(const QString &caption, const QString &value);
// Shows `lines` under `lead` at the foot of `page` (a label of its own, created at the first
// need and named "lblUnshown_" + the page's name); hides the note when `lines` is empty.
void show(QWidget *page, const QStringList &lines, const QString &lead = keptLead());
} // namespace UnshownNote
