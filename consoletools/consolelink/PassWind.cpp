#include "PassWind.h"

#include "ConsoleSecrets.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <cstring>

namespace {

constexpr int kWidth = 251;
constexpr int kHeight = 409;

// One keyboard at a time: its state belongs to the process.
struct Keyboard
{
    quint8 buffer[48] = {};
    quint8 length = 0;
    quint8 layout = 0;     // 0 Cyrillic, 1 Latin
    int current = 0;       // key under the pointer
    bool highlighted = false;
    bool repaint = false;
    QRect rects[PassWind::kKeys + 1];
    bool rectsReady = false;
};
Keyboard keyboard;

} // namespace

void PassWind::Init_Key_Rects()
{
    QRect *r = keyboard.rects;
    r[0] = QRect();
    for (int k = 1; k <= 36; ++k) {
        const int c = (k - 1) / 6;
        const int row = (k - 1) % 6;
        r[k] = QRect(8 + 39 * c, 49 + 39 * row, 39, 39);
    }
    for (int c = 0; c < 6; ++c)
        for (int row = 0; row < 2; ++row)
            r[37 + 2 * c + row] = QRect(8 + 39 * c, 283 + 39 * row, 39, 39);
    r[kSwitch] = QRect(QPoint(8, 361), QPoint(85, 399));
    r[kBackspace] = QRect(QPoint(86, 361), QPoint(163, 399));
    r[kEnter] = QRect(QPoint(164, 361), QPoint(241, 399));
    keyboard.rectsReady = true;
}

QRect PassWind::keyRect(int k)
{
    if (!keyboard.rectsReady)
        Init_Key_Rects();
    return k >= 1 && k <= kKeys ? keyboard.rects[k] : QRect();
}

quint8 PassWind::keyCode(int k, int layout)
{
    if (k < 1 || k > 48)
        return 0;
    return quint8(k <= 35 && layout == 1 ? k : k + 0x80);
}

int PassWind::typedLength()
{
    return keyboard.length;
}

QByteArray PassWind::typedCodes()
{
    return QByteArray(reinterpret_cast<const char *>(keyboard.buffer), keyboard.length);
}

int PassWind::layout()
{
    return keyboard.layout;
}

int PassWind::keyAt(int x, int y)
{
    for (int k = 1; k <= kKeys; ++k)
        if (keyRect(k).contains(x, y))
            return k;
    return 0;
}

PassWind::PassWind(int mode, unsigned char *buffer48, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      caller(buffer48), prompt(mode >= 0 && mode <= 3 ? mode : 0),
      surface(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied)
{
    Q_INIT_RESOURCE(consolelink);
    if (!keyboard.rectsReady)
        Init_Key_Rects();
    setWindowTitle(QStringLiteral("PassWind"));
    setFixedSize(kWidth, kHeight);
    setFont(QFont(QStringLiteral("Arial"), 9));
    setMouseTracking(true);
    keyboard.length = 0;
    keyboard.layout = 0;
    keyboard.highlighted = false;
    keyboard.current = 0;
    const char *const layoutNames[2] = {":/images/krus.png", ":/images/klat.png"};
    for (int i = 0; i < 2; ++i)
        layouts[i] = QImage(QString::fromLatin1(layoutNames[i]))
                         .scaled(kWidth, kHeight)
                         .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < 4; ++i)
        prompts[i] = QImage(QStringLiteral(":/images/txt%1.png").arg(i));
    painter.begin(&surface);
    Draw_Keyboard();
    setResult(0);
}

PassWind::~PassWind()
{
    painter.end();
    wipeEntry();
}

void PassWind::wipeEntry()
{
    // Typed codes never outlive the window, whatever way it closes.
    ConsoleSecrets::wipe(keyboard.buffer, sizeof keyboard.buffer);
    keyboard.length = 0;
}

void PassWind::reject()
{
    wipeEntry();
    QDialog::reject();
}

void PassWind::Draw_Keyboard()
{
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(0, 0, kWidth, kHeight), QColor(0xBB, 0xBB, 0xBB));
    painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    painter.drawImage(0, 0, layouts[keyboard.layout]);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(8, 5, prompts[prompt]);
    auto line = [this](QRgb colour, QPoint a, QPoint b, QPoint c) {
        painter.setPen(QColor(colour));
        painter.drawLine(a, b);
        painter.drawLine(b, c);
    };
    line(0x777777, {8, 44}, {8, 25}, {242, 25});
    line(0xEEEEEE, {242, 25}, {242, 45}, {8, 45});
    line(0x444444, {9, 43}, {9, 26}, {241, 26});
    line(0xDDDDDD, {241, 26}, {241, 44}, {8, 44});
    Draw_Password_Field();
    keyboard.repaint = true;
}

void PassWind::Draw_Password_Field()
{
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(QPoint(10, 27), QPoint(240, 43)), Qt::white);
    for (int i = 0; i < keyboard.length; ++i)
        painter.fillRect(QRect(QPoint(14 + 7 * i, 31), QPoint(18 + 7 * i, 39)), Qt::black);
    keyboard.repaint = true;
}

void PassWind::drawKey(int k, QRgb colour)
{
    const QRect r = keyRect(k);
    if (r.isNull())
        return;
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(r, QColor(colour));
    painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    painter.drawImage(r.topLeft(), layouts[keyboard.layout], r);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    keyboard.repaint = true;
}

void PassWind::Draw_Key_Normal(int k)
{
    drawKey(k, 0xBBBBBB);
}

void PassWind::Draw_Key_Allowed(int k)
{
    drawKey(k, 0xF4F48C);
}

void PassWind::Draw_Key_Refused(int k)
{
    drawKey(k, 0xFCA4A4);
}

void PassWind::Track_Pointer(int x, int y, bool held)
{
    if (keyboard.highlighted) {
        Draw_Key_Normal(keyboard.current);
        keyboard.highlighted = false;
    }
    if (held) {
        const int k = keyAt(x, y);
        if (k != 0) {
            keyboard.current = k;
            keyboard.highlighted = true;
            bool allowed;
            if (k == kBackspace || k == kEnter)
                allowed = keyboard.length != 0;
            else if (k == kSwitch)
                allowed = true;
            else
                allowed = keyboard.length <= 31;
            allowed ? Draw_Key_Allowed(k) : Draw_Key_Refused(k);
        }
    }
    if (keyboard.repaint) {
        keyboard.repaint = false;
        update();
    }
}

void PassWind::mousePressEvent(QMouseEvent *event)
{
    Gen_Next_Byte();
    Track_Pointer(event->x(), event->y(), event->buttons() & Qt::LeftButton);
}

void PassWind::mouseMoveEvent(QMouseEvent *event)
{
    Gen_Next_Byte();
    Track_Pointer(event->x(), event->y(), event->buttons() & Qt::LeftButton);
}

void PassWind::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        return;
    Gen_Next_Byte();
    if (keyboard.highlighted) {
        Draw_Key_Normal(keyboard.current);
        keyboard.highlighted = false;
    }
    const int k = keyAt(event->x(), event->y());
    if (k != 0) {
        keyboard.current = k;
        if (k == kEnter) {
            if (keyboard.length > 0) {
                ConsoleSecrets::deriveKey(keyboard.buffer, keyboard.length, caller + 32, caller);
                wipeEntry();
                keyboard.highlighted = false;
                keyboard.layout = 0;
                Draw_Keyboard();
                setResult(1);
                hide();
            }
        } else if (k == kBackspace) {
            if (keyboard.length > 0) {
                --keyboard.length;
                keyboard.buffer[keyboard.length] = 0;
                Draw_Password_Field();
            }
        } else if (k == kSwitch) {
            keyboard.layout ^= 1;
            Draw_Keyboard();
        } else if (keyboard.length <= 31) {
            keyboard.buffer[keyboard.length++] = keyCode(k, keyboard.layout);
            Draw_Password_Field();
        }
    }
    if (keyboard.repaint) {
        keyboard.repaint = false;
        update();
    }
}

void PassWind::paintEvent(QPaintEvent *event)
{
    QPainter window(this);
    window.drawImage(event->rect(), surface, event->rect());
}
