#pragma once

#include <QString>
#include <QtGlobal>

// Names of the small equipment codes that stations report (safety device, brake control
// device, radio maker and model, locomotive or track-machine series), and the way back from a
// name to its code. Pure functions: the monitor's parameter window and anything else that shows
// these codes share one set of tables.
namespace EquipmentCodes {

// Code to name. A code without a row gives "Код №<code>" (for a radio model the model code);
// a locomotive series without a row gives "Тип: <code>".
QString Safety_Device_Text(quint8 code);
QString Brake_Device_Text(quint8 code);
QString Manufacturer_Text(quint8 code);
// Manufacturers 0 to 3 have model lists; any other manufacturer gives an empty text.
QString Radio_Model_Text(quint8 manufacturer, quint8 model);
QString Locomotive_Series_Text(quint16 code);

// Name to code, compared exactly and case-sensitively; 255 for a name without a row.
quint8 Safety_Device_Code(const QString &name);
quint8 Brake_Device_Code(const QString &name);
quint8 Manufacturer_Code(const QString &name);
// The model code of a model name of any manufacturer's list.
quint8 Radio_Model_Code(const QString &name);
// The lowest code whose series has this name; a text that contains "Тип: "
// is read as "Тип: <n>" and gives n (0 when no number follows); anything else gives -1.
int Locomotive_Series_Code(const QString &name);

} // namespace EquipmentCodes
