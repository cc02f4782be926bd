#pragma once

#include <QHostAddress>
#include <QPalette>
#include <QRandomGenerator>
#include <QString>
#include <QThread>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QUdpSocket;
class Pinger;

// consoleview's window: asks one console how it is doing (echo, the state text pages over
// UDP 17476, the SNMP system description) and shows the answers as text.
class w_ps_stat : public QWidget
{
    Q_OBJECT
public:
    // The query's steps.
    enum State { Idle = 0, ReadingText = 1, WaitingSnmp = 2 };

    explicit w_ps_stat(QWidget *parent = nullptr);
    ~w_ps_stat() override;

    // The address from the command line; when not empty it is queried at once.
    void Set_Start_IP(const QString &address);

    int state() const { return m_state; }
    QString shownText() const { return m_shown; }

signals:
    void ping_ICMP(unsigned long address);

private slots:
    void Need_Read();
    void on_pushButton_2_clicked();
    void on_pushButton_clicked();
    void on_pushButton_3_clicked();
    void on_lineEdit_textEdited(const QString &text);
    void on_Timer1();
    void readPendingDatagrams();
    void ping_Results(const QString &line);

private:
    void buildForm();
    void showText();
    // Nothing typed into the address field.
    bool blankAddress() const;
    void finish();
    void sendStateRequest();

    QPlainTextEdit *plainTextEdit = nullptr;
    QPushButton *pushButton_3 = nullptr;
    QLineEdit *lineEdit = nullptr;
    QPushButton *pushButton_2 = nullptr;
    QPushButton *pushButton = nullptr;

    QString m_startIp;
    QHostAddress m_address;
    QUdpSocket *m_socket = nullptr;
    QTimer *m_timer = nullptr;
    int m_state = Idle;
    quint8 m_sequence = 0;
    QString m_shown;
    QString m_tail;
    QThread m_thread;
    Pinger *m_pinger = nullptr;
    QByteArray m_icmpPayload;
    QPalette m_normalPalette;
    QPalette m_invalidPalette;
    QRandomGenerator m_random;
    // The community of the sysDescr request: the suite's first installation's setting.
    QString m_community;
};
