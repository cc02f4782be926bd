#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QString>

#include <array>
#include <deque>

// The rows of the monitor's events table: five texts and one colour each, the newest on top, at
// most Limit of them. A new row goes on top and the oldest leaves at the bottom in constant
// time, whatever the table holds, so that a burst of events (a part of the network falling
// silent at once) costs the window no more per row than a single event does.
class EventRows : public QAbstractTableModel
{
public:
    static constexpr int Columns = 5;
    static constexpr int Limit = 1000;
    struct Row
    {
        std::array<QString, Columns> texts;
        QColor colour;
    };

    explicit EventRows(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The row on top; the oldest goes when the table holds Limit rows.
    void addOnTop(Row row);

private:
    std::deque<Row> m_rows; // the newest first
    QFont m_font;
};

// The row numbers beside the events table, as wide as the widest number the table can show. A
// header measures its labels again whenever rows come or go (two hundred of them, each laid out
// as text): the table's numbers are known beforehand, so a burst of events costs none of that.
class EventRowNumbers : public QHeaderView
{
public:
    explicit EventRowNumbers(QWidget *parent = nullptr);
    QSize sizeHint() const override;
};

// The cells of the events table drawn in their event's colour. The mark each new event's first
// cell gets is not the operator's choice and is not drawn: only a row the operator selected
// (whole rows are selected) is drawn as selected.
class EventCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
