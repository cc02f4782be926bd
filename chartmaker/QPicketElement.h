#pragma once

#include <QVector>
#include <QWidget>

class QPushButton;
class QSpinBox;
class QStandardItemModel;
class QTableView;

// The editor of an element's picket kilometres: whole metres, each entered in a spin box and
// added to a one-column list, never twice by adding.
class QPicketElement : public QWidget
{
    Q_OBJECT
public:
    explicit QPicketElement(QWidget *parent = nullptr);

    // Replaces the list by the values, in order; a repeated value keeps a row of its own.
    void Set_Pickets(const QVector<int> &values);
    QVector<int> Get_Pickets() const;

public slots:
    void Add_Picket();
    void Del_Picket();
    void Change_Select_List();

private:
    void appendRow(const QString &text);

    QTableView *m_view;
    QStandardItemModel *m_model;
    QSpinBox *m_value;
    QPushButton *m_add;
    QPushButton *m_delete;
};
