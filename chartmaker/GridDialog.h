#pragma once

#include <QString>

class QDialog;
class QPushButton;
class QWidget;

// The map editor's small questions: a dialog whose grid holds the label and the field in row 0
// and the accepting button and "Отмена" in row 1. Returns the accepting button.
QPushButton *makeGridDialog(QDialog &dialog, const QString &title, const QString &label,
                            QWidget *field, const QString &acceptText);
