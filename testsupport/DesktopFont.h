#pragma once

#include <QApplication>
#include <QFont>

// The application's font set to the desktop's usual face at `pixels` for as long as the object
// lives, then given back. Sans Serif 9 pt is 12 pixels at 96 dpi and 13 at 100: a test that
// looks for cut text measures what an operator's screen shows, not the offscreen platform's
// larger default.
class DesktopFont
{
public:
    explicit DesktopFont(int pixels) : m_before(QApplication::font())
    {
        QFont font(QStringLiteral("Sans Serif"));
        font.setPixelSize(pixels);
        QApplication::setFont(font);
    }
    ~DesktopFont() { QApplication::setFont(m_before); }
    DesktopFont(const DesktopFont &) = delete;
    DesktopFont &operator=(const DesktopFont &) = delete;

private:
    QFont m_before;
};
