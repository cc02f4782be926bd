#pragma once

#include <QString>

class QCustomPlot;
class QGroupBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMainWindow;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
class QWidget;
struct LevelVariant;

// The level tools' window form, built in code because the two tools differ in their rows: the
// same object names as a designer form, and the form's button slots are bound by name.
class Ui_MainWindow
{
public:
    void setupUi(QMainWindow *window, const LevelVariant &variant);

    QWidget *centralWidget = nullptr;
    QGridLayout *gridLayout = nullptr;
    QGroupBox *groupSlot[4] = {};
    QCustomPlot *customPlot[4] = {};
    QLineEdit *edtCurrPSH[4] = {};
    // Threshold widgets: only a tool that sets thresholds has them.
    QLineEdit *edtLimPSH[4] = {};
    QSpinBox *spnLimPSH[4] = {};
    QPushButton *btnLimPSH[4] = {};
    QPushButton *pushButton = nullptr;
};
