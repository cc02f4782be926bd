#pragma once

#include "RepiterConfig.h"

#include <QByteArray>
#include <QMainWindow>
#include <QString>

class QComboBox;
class QCommandLinkButton;
class QLabel;
class QSpinBox;

namespace Ui {
class MainWindow;
}

// relaysetup's only window: one repeater's configuration, edited field by field into the
// record, read from and written to the repeater, files and templates.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // What the window holds, for those who look at it from outside (tests, benchmarks).
    const RepiterConfig &config() const { return m_config; }
    quint16 packetId() const { return m_packetId; }
    QByteArray outgoingPacket() const { return m_outPacket; }
    QString changeSummary() const { return m_changeSummary; }

public slots:
    void on_bClose_clicked();
    bool Decoding_Packet(QByteArray *packet);
    void Encoding_Packet(QByteArray *packet);
    void on_b_Read_clicked();
    void on_b_Write_clicked();
    void on_b_Save_To_File_clicked();
    void on_b_Load_From_File_clicked();
    void on_e_IP_textChanged(const QString &text);
    void on_e_Mask_textChanged(const QString &text);
    void on_e_Shluz_textChanged(const QString &text);
    void on_c_EthSpeed_currentIndexChanged(int index);
    void on_e_IP_Pult_textChanged(const QString &text);
    void on_c_Frec_In_currentTextChanged(const QString &text);
    void on_c_Frec_Out_currentTextChanged(const QString &text);
    void on_c_Power_currentIndexChanged(int index);
    void on_s_PSh_valueChanged(int value);
    void on_c_Attenuator_currentIndexChanged(int index);
    void on_bExit_clicked();
    void on_clb_i_0_clicked(bool checked);
    void on_clb_i_1_clicked(bool checked);
    void on_clb_i_2_clicked(bool checked);
    void on_clb_i_3_clicked(bool checked);
    void on_clb_i_4_clicked(bool checked);
    void on_horizontalSlider_valueChanged(int value);
    void on_c_Frec_In_currentIndexChanged(int index);
    void on_c_Frec_Out_currentIndexChanged(int index);
    void on_c_Frec_In_2_currentIndexChanged(int index);
    void on_c_Frec_Out_2_currentIndexChanged(int index);
    void on_c_Power_2_currentIndexChanged(int index);
    void on_c_Frec_In_2_currentTextChanged(const QString &text);
    void on_c_Frec_Out_2_currentTextChanged(const QString &text);
    void on_c_Timeout_Sleep_currentIndexChanged(int index);
    void on_s_Lat_Grad_valueChanged(int value);
    void on_s_Lat_Minute_valueChanged(int value);
    void on_s_Lat_Secunde_valueChanged(int value);
    void on_s_Lon_Grad_valueChanged(int value);
    void on_s_Lon_Minute_valueChanged(int value);
    void on_s_Lon_Secunde_valueChanged(int value);
    void on_s_Color_Code_valueChanged(int value);
    void on_c_Timer_Answer_currentIndexChanged(int index);
    void on_e_Multicast_textChanged(const QString &text);
    void on_c_OneFrec_currentIndexChanged(int index);

public:
    // A frequency list entry ("136.0125 МГц") in Hz; 0 for a text that is no number.
    static quint32 frequencyFromText(QString text);

private:
    void connectForm();
    void fillLists();
    void showConfig();
    void selectPage(int page, bool checked);
    QCommandLinkButton *pageButton(int page) const;

    Ui::MainWindow *ui;
    QByteArray m_outPacket;
    bool m_reading = false;
    bool m_writing = false;
    quint16 m_packetId = 1;
    RepiterConfig m_config;
    QLabel *m_status = nullptr;
    QString m_changeSummary;
};
