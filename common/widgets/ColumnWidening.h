#pragma once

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
