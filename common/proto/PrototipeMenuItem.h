#pragma once

#include <QByteArray>
#include <QString>

// One entry of a station type's context menu: an embedded program, the name it is written
// under, the caption of the action and the command line that starts it.
class PrototipeMenuItem
{
public:
    PrototipeMenuItem();

    void Set_File_Name(const QString &name) { m_fileName = name; }
    QString Get_File_Name() const { return m_fileName; }
    void Set_Note(const QString &note) { m_note = note; }
    QString Get_Note() const { return m_note; }
    void Set_Caption(const QString &caption) { m_caption = caption; }
    QString Get_Caption() const { return m_caption; }
    // 2: the configurator's special function; 9: an entry of the monitor's station menu.
    void Set_Kind(qint32 kind) { m_kind = kind; }
    qint32 Get_Kind() const { return m_kind; }
    QString Kind_Text() const;

    void Set_Program(const QByteArray &program) { m_program = program; }
    QByteArray Get_Program() const { return m_program; }
    qint32 Program_Size() const { return m_program.size(); }
    // Replaces the program bytes with the file's content; on failure warns and keeps them.
    void Load_Program(const QString &path);
    // Writes the program bytes to the file and makes it executable. Returns true only when the
    // whole program reached the disk; on failure it warns, and a file that existed before is
    // left as it was, so the caller never starts a half-written program.
    bool Save_Program(const QString &path) const;

    void Set_Shown(quint8 shown) { m_shown = shown; }
    void Set_Shown(bool shown) { m_shown = shown ? 1 : 0; }
    void Set_Shown(int shown) { m_shown = quint8(shown); }
    quint8 Is_Shown() const { return m_shown; }
    QString Shown_Text() const;

    void Set_Command(const QString &command) { m_command = command; }
    QString Get_Command() const { return m_command; }

private:
    QString m_fileName;
    QString m_note;
    QString m_caption;
    qint32 m_kind = 0;
    QByteArray m_program;
    quint8 m_shown = 0;
    QString m_command;
};
