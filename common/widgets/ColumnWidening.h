#pragma once

#include <QObject>

class QTableView;

// The event tables (netwatch's and journalview's) show every text whole: a column grows to the
// widest text of the rows it is given and to its header's text, and never shrinks, so rows that
// move stay whole too and the table scrolls sideways instead. Only the rows named are measured,
// so a row costs the same in a table of any length.
namespace ColumnWidening {

// Widens each column of `view` to the cells of rows `first` to `last` as its delegate draws them
// (the grid line included) and to its header's text. Rows outside the model are skipped.
void widenToRows(QTableView *view, int first, int last);

} // namespace ColumnWidening

// Columns as wide as the texts they show: a column grows to the widest text of the rows in view
// (and its header), never shrinks, and is measured again whenever other rows come into view or
// rows are added or replaced. Only the rows on screen are measured, once per pass of the event
// loop, so a table of any length, and a burst of any number of rows, costs the same.
class ColumnFitter : public QObject
{
public:
    // The view's model is set.
    explicit ColumnFitter(QTableView *view);
    // Measures the rows in view now.
    void fit();

private:
    void schedule();
    QTableView *m_view;
    bool m_scheduled = false;
};
