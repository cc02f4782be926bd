#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// The echo of consoleview, run on a worker thread of its own because one echo blocks for up
// to a second; it talks to the window only through queued signals.
class Pinger : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 1000;

    explicit Pinger(const QByteArray &payload, QObject *parent = nullptr);

public slots:
    // One echo to the address, given in network byte order; the result line goes out by rez.
    void ku(unsigned long address);

signals:
    void rez(const QString &line);

private:
    QByteArray m_payload;
};
