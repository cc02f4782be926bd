#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QString>
#include <QVector>

#include "widgets/ColumnWidening.h"

#include <array>

// The rows that `tableEvent` shows: seven texts and one colour each, no item objects. A load of
// a period gathers its rows aside and hands them over in one reset, so filling and clearing a
// table of hundreds of thousands of rows costs one notice to the view, not one per row, and a
// row costs its texts (most of them shared with the loaded rows and the catalogue) and a colour.
class EventTableModel : public QAbstractTableModel
{
public:
    static constexpr int Columns = 7;
    struct Row
    {
        std::array<QString, Columns> texts;
        QColor colour; // columns 0-4
    };

    explicit EventTableModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The cell's text ("" outside the table).
    QString text(int row, int column) const;
    const Row &row(int row) const { return m_rows.at(row); }

    // Empties the table.
    void clear();
    // One row at the end, shown at once.
    void append(Row row);
    // While a fill lasts, appended rows are gathered aside and shown together by endFill().
    void beginFill();
    void endFill();
    bool filling() const { return m_filling; }

private:
    QVector<Row> m_rows;
    QVector<Row> m_pending;
    bool m_filling = false;
    QFont m_font;
};
