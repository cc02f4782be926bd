#pragma once

#include <QDialog>
#include <QImage>
#include <QPainter>
#include <QRect>

// The on-screen password keyboard: the operator clicks a console password on a drawn keyboard
// (Cyrillic and Latin layouts on the same key positions); what it records is one key code per
// key, and Enter turns the codes into the user's 32-byte key with the salt that the caller's
// buffer holds in bytes 32..47. Result 1 after Enter (key in bytes 0..31), 0 otherwise.
class PassWind : public QDialog
{
    Q_OBJECT
public:
    // Prompts: 0 "Введите пароль", 1 again, 2 the old password, 3 the new one.
    PassWind(int mode, unsigned char *buffer48, QWidget *parent = nullptr);
    ~PassWind() override;

    static constexpr int kKeys = 51;
    static constexpr int kSwitch = 49;
    static constexpr int kBackspace = 50;
    static constexpr int kEnter = 51;
    // Builds the key table (done once, also by the first window).
    static void Init_Key_Rects();
    // Key k's rectangle (edges included); an empty rectangle for 0 or beyond 51.
    static QRect keyRect(int k);
    // The code a key gives in a layout (0 Cyrillic, 1 Latin); 0 for the three control keys.
    static quint8 keyCode(int k, int layout);

    // The keyboard's state, for its tests: typed codes (never the key) and the layout flag.
    static int typedLength();
    static QByteArray typedCodes();
    static int layout();

    void reject() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void Track_Pointer(int x, int y, bool held);
    void Draw_Keyboard();
    void Draw_Password_Field();
    void Draw_Key_Normal(int k);
    void Draw_Key_Allowed(int k);
    void Draw_Key_Refused(int k);
    void drawKey(int k, QRgb colour);
    static int keyAt(int x, int y);
    void wipeEntry();

    unsigned char *caller = nullptr;
    int prompt = 0;
    QImage surface;
    QPainter painter;
    QImage layouts[2];
    QImage prompts[4];
};
