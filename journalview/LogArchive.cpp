#include "LogArchive.h"

#include "account/StreamText.h"

#include <QtEndian>

namespace LogArchive {

namespace {

class Reader
{
public:
    explicit Reader(const QByteArray &bytes) : m_bytes(bytes) {}

    bool atEnd() const { return m_pos >= m_bytes.size(); }
    bool failed() const { return m_failed; }

    // After a failure every further field reads as empty or zero, as a data stream past its end.
    void text(QString *out)
    {
        if (!m_failed && !StreamText::readString(m_bytes, &m_pos, out))
            m_failed = true;
    }
    void u32(quint32 *out)
    {
        if (m_failed || m_bytes.size() - m_pos < 4) {
            m_failed = true;
            return;
        }
        *out = qFromBigEndian<quint32>(m_bytes.constData() + m_pos);
        m_pos += 4;
    }
    void u64(quint64 *out)
    {
        if (m_failed || m_bytes.size() - m_pos < 8) {
            m_failed = true;
            return;
        }
        *out = qFromBigEndian<quint64>(m_bytes.constData() + m_pos);
        m_pos += 8;
    }

private:
    const QByteArray &m_bytes;
    int m_pos = 0;
    bool m_failed = false;
};

} // namespace

Writer::Writer(const QString &hostName, const QString &interfaceText) : m_buffer(&m_bytes)
{
    m_buffer.open(QIODevice::WriteOnly);
    m_out.setDevice(&m_buffer);
    m_out.setVersion(QDataStream::Qt_5_15);
    m_out << hostName << interfaceText;
}

void Writer::append(const Row &row)
{
    m_out << row.user << row.numPO << row.typeObj << row.idObj << row.numEvent << row.valueEvent
        << row.deskribe << row.date;
}

Contents read(const QByteArray &bytes)
{
    Contents contents;
    Reader in(bytes);
    in.text(&contents.hostName);
    in.text(&contents.interfaceText);
    while (!in.failed() && !in.atEnd()) {
        Row row;
        in.text(&row.user);
        in.u32(&row.numPO);
        in.u32(&row.typeObj);
        in.text(&row.idObj);
        in.u32(&row.numEvent);
        in.u64(&row.valueEvent);
        in.text(&row.deskribe);
        in.text(&row.date);
        contents.rows.append(row);
    }
    contents.cutShort = in.failed();
    return contents;
}

} // namespace LogArchive
