#include "widgets/ZelkonChoise.h"

#include "ui_ZelkonChoise.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <cmath>

ZelkonChoise::ZelkonChoise(QWidget *parent)
    : QDialog(parent, Qt::WindowFlags()), m_choice(QStringLiteral("Zelkon")),
      m_form(new Ui::ZelkonChoise)
{
    m_form->setupUi(this);
    // No title bar and no title-bar buttons: the only ways out are the group buttons (or the
    // window manager's close, which keeps the preset choice).
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint);
}

ZelkonChoise::~ZelkonChoise()
{
    delete m_form;
}

void ZelkonChoise::Set_Choise_List(const QStringList &choices)
{
    const int n = choices.size();
    const int columns = n > 0 ? int(std::ceil(std::sqrt(double(n)))) : 0;
    const int rows = columns > 0 ? int(std::ceil(double(n) / double(columns))) : 0;

    QRect screen;
    if (QScreen *primary = QGuiApplication::primaryScreen())
        screen = primary->geometry();

    // A repeated call starts from an empty dialog rather than stacking a second grid on the
    // first one's buttons.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    delete m_grid;
    m_grid = new QGridLayout(this);

    for (int i = 0; i < n; ++i) {
        auto *button = new QPushButton(choices.at(i), this);
        m_buttons.append(button);
        connect(button, &QPushButton::clicked, this, &ZelkonChoise::btn_Choise_clicked);
        m_grid->addWidget(button, i / columns, i % columns);
    }
    if (n == 0)
        return;

    setGeometry(screen.width() / 2 - 50 * columns, screen.height() / 2 - 15 * rows, 70 * columns,
                30 * rows);
}

QString ZelkonChoise::Get_Choise() const
{
    return m_choice;
}

void ZelkonChoise::btn_Choise_clicked()
{
    for (QPushButton *button : qAsConst(m_buttons)) {
        if (button == sender()) {
            m_choice = button->text();
            break;
        }
    }
    close();
}
