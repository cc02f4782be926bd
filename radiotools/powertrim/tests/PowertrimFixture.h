#pragma once

#include "MainWindow.h"
#include "PowerStation.h"

#include "ModalAnswerer.h"
#include "TestAddresses.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QUdpSocket>
#include <QTest>
#include <QSignalSpy>

#include <memory>

// What the tests read and set inside powertrim's window.
class MainWindowTestAccess
{
public:
    explicit MainWindowTestAccess(MainWindow &w) : m_w(w) {}

    QUdpSocket *socket() const { return m_w.m_socket; }
    quint16 localPort() const { return m_w.m_socket ? m_w.m_socket->localPort() : 0; }
    quint8 attempts() const { return m_w.m_attempts; }
    bool writePending(int slot) const { return m_w.m_writePending[slot - 1]; }
    void setWritePending(int slot, bool on) { m_w.m_writePending[slot - 1] = on; }
    quint8 unansweredTicks() const { return m_w.m_unansweredTicks; }
    void setUnansweredTicks(quint8 n) { m_w.m_unansweredTicks = n; }
    quint8 lastRegulationValue() const { return m_w.m_lastRegulationValue; }
    void setLastRegulationValue(quint8 v) { m_w.m_lastRegulationValue = v; }
    quint16 regulationTicks() const { return m_w.m_regulationTicks; }
    void setRegulationTicks(quint16 n) { m_w.m_regulationTicks = n; }
    QTimer *tickTimer() const { return m_w.m_tickTimer; }

private:
    MainWindow &m_w;
};

namespace powertrimtest {

inline const char *const kNames[8] = {"A1", "A2", "A3", "D1", "D2", "D3", "D4", "D5"};
// Row names in wire order.
inline const char *const kWire[8] = {"A3", "A2", "A1", "D3", "D2", "D1", "D4", "D5"};

template <class T> T *child(QWidget &w, const QString &name)
{
    T *found = w.findChild<T *>(name);
    if (!found)
        qFatal("no widget %s", qPrintable(name));
    return found;
}

inline QSpinBox *spin(QWidget &w, int slot, const char *row)
{
    return child<QSpinBox>(w, QStringLiteral("spinP%1%2").arg(slot).arg(QLatin1String(row)));
}

inline QPushButton *button(QWidget &w, const QString &name)
{
    return child<QPushButton>(w, name);
}

// The eight spin boxes of a page in wire order, as bytes.
inline QByteArray pageSet(QWidget &w, int slot)
{
    QByteArray set;
    for (const char *row : kWire)
        set.append(char(spin(w, slot, row)->value()));
    return set;
}

inline void setPage(QWidget &w, int slot, const QByteArray &wireSet)
{
    for (int i = 0; i < 8; ++i)
        spin(w, slot, kWire[i])->setValue(quint8(wireSet[i]));
}

inline QByteArray bytes(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// One station on the test's first address, its other address bound for foreign answers.
inline std::unique_ptr<PowerStation> startStation()
{
    auto station = std::make_unique<PowerStation>();
    QString error;
    if (!station->listen(TestAddresses::hostAddress(0, 1), &error))
        qFatal("%s", qPrintable(error));
    if (!station->listenOther(TestAddresses::hostAddress(0, 2), &error))
        qFatal("%s", qPrintable(error));
    return station;
}

// A window started with the station's address; waits for the four reads to have gone out.
inline std::unique_ptr<MainWindow> connectedWindow(PowerStation &station, int answering = 4)
{
    auto w = std::make_unique<MainWindow>();
    w->setDeviceAddress(TestAddresses::address(0, 1));
    w->show();
    if (!QTest::qWaitFor([&] { return station.capturedCommand(0).size() >= 4; }, 5000))
        qWarning("the four reads did not go out");
    int enabled = 0;
    const bool answered = QTest::qWaitFor(
        [&] {
            enabled = 0;
            for (int n = 1; n <= 4; ++n)
                enabled += child<QWidget>(*w, QStringLiteral("tabSlot%1").arg(n))->isEnabled();
            return enabled >= answering;
        },
        5000);
    if (!answered)
        qWarning("only %d pages were enabled", enabled);
    // The last read's pause is over once the connect button shows the connected caption.
    if (!QTest::qWaitFor(
            [&] { return button(*w, "bConnect")->text() == QStringLiteral("Отключить"); }, 5000))
        qWarning("the window did not connect");
    return w;
}

} // namespace powertrimtest
