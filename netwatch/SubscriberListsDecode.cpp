#include "SubscriberLists.h"

#include "equipment/EquipmentCodes.h"

#include <QXmlStreamReader>

namespace SubscriberLists {

namespace {

// Reads one record; every offset lies inside the record, whose size the caller has checked.
class Record
{
public:
    Record(const QByteArray &data, int start) : m_p(data.constData() + start) {}
    quint8 byte(int i) const { return quint8(m_p[i]); }
    quint32 word16(int i) const { return quint32(byte(i)) | quint32(byte(i + 1)) << 8; }
    quint32 word32(int i) const { return word16(i) | word16(i + 2) << 16; }
    QString dmrId() const
    {
        return QString::number(quint32(byte(0)) | quint32(byte(1)) << 8 | quint32(byte(2)) << 16);
    }

private:
    const char *m_p;
};

QString date(quint32 yearOffset, quint32 month)
{
    return QStringLiteral("%1-%2").arg(2000 + yearOffset).arg(month);
}

QString presence(bool present)
{
    return present ? QStringLiteral("Присутствует") : QStringLiteral("Отсутствует");
}

// Layouts 50 and 51 name models of manufacturer 1 only.
QString model(quint8 manufacturer, quint8 list, quint8 code)
{
    if (manufacturer == 1)
        return EquipmentCodes::Radio_Model_Text(list, code);
    return QStringLiteral("Код модели: ") + QString::number(code);
}

QString join(const QStringList &parts)
{
    return parts.join(QStringLiteral(", "));
}

QString exceptional(quint32 word)
{
    QStringList parts;
    if (word & (1u << 3))
        parts << QStringLiteral("Mandown");
    if (word & (1u << 4))
        parts << QStringLiteral("Экстренное торможение");
    return join(parts);
}

QString power(const QString &text, const QString &prefix)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok)
        return QString();
    switch (v) {
    case 0:
        return prefix + QStringLiteral("Минимум");
    case 1:
        return prefix + QStringLiteral("Номинал");
    case 2:
        return prefix + QStringLiteral("Максимум");
    default:
        return QString();
    }
}

bool positive(const QString &text)
{
    return text.toInt() > 0;
}

} // namespace

QString faultList(quint16 stateWord, bool brakeBit)
{
    static const char *const texts[] = {
        "неиспр. ЭП2к", "неиспр. ЭП1к", "неиспр. ПУ2",  "неиспр. ПУ1",  "неиспр. ПП3",
        "неиспр. ПП2",  "неиспр. ПП1",  "неиспр. АФУ3", "неиспр. АФУ2", "неиспр. АФУ1"};
    const quint16 faults = quint16(~stateWord);
    QStringList parts;
    if (brakeBit && (faults & (1u << 10)))
        parts << QStringLiteral("неиспр. оборуд-я торм-я");
    for (int bit = 9; bit >= 0; --bit) {
        if (faults & (1u << bit))
            parts << QString::fromUtf8(texts[bit]);
    }
    return parts.isEmpty() ? QStringLiteral("Исправно") : join(parts);
}

namespace {

// The caption parts of a list root's attributes; false for a tag that is no list.
bool captionParts(const QStringRef &tag, const QXmlStreamAttributes &attributes,
                  QStringList &parts)
{
    auto channel = [&](const QString &suffix, const QString &frequency,
                       const QString &powerPrefix, const QString &fault, const QString &antenna) {
        auto attribute = [&](const QString &name) {
            return attributes.value(name + suffix).toString();
        };
        const QString frq = attribute(QStringLiteral("frq"));
        if (!frq.isEmpty())
            parts << frequency + frq;
        const QString p = power(attribute(QStringLiteral("power")), powerPrefix);
        if (!p.isEmpty())
            parts << p;
        if (positive(attribute(QStringLiteral("error"))))
            parts << fault;
        if (positive(attribute(QStringLiteral("errorafu"))))
            parts << antenna;
    };
    const bool prs = tag == QLatin1String("DMRPRSAbList");
    if (!prs && tag != QLatin1String("DMRSRSLokMobList") &&
        tag != QLatin1String("DMRDataMobileList"))
        return false;
    channel(QString(), QStringLiteral(" Частота канала: "), QStringLiteral("Мощность: "),
            QStringLiteral("Неисправность: Отсутствие ПП"), QStringLiteral("АФУ: Ошибка АФУ"));
    if (prs && !attributes.value(QStringLiteral("frqi1")).isEmpty()) {
        channel(QStringLiteral("i1"), QStringLiteral(" Частота инд. канала: "),
                QStringLiteral("Мощность инд. кан.: "),
                QStringLiteral("Неисправность инд. кан.: Отсутствие ПП"),
                QStringLiteral("АФУ инд. кан.: Ошибка АФУ"));
    }
    return true;
}

} // namespace

int maxRecords(int kind)
{
    switch (kind) {
    case 48:
        return MaxRecordBytes / RecordSize48;
    case 50:
        return MaxRecordBytes / RecordSize50;
    case 51:
        return MaxRecordBytes / RecordSize51;
    default:
        return 0;
    }
}

// Read in one pass without a document type: a DOCTYPE could declare entities, and one entity
// referenced many times would make a short reply expand into megabytes of records. Stations send
// none, so a list that declares one is damaged and refused whole, before anything is expanded.
ListValue readList(const QByteArray &xml)
{
    ListValue value;
    if (xml.size() > MaxListBytes)
        return value;
    QXmlStreamReader reader(xml);
    // The root's tag is compared whole, prefix included.
    reader.setNamespaceProcessing(false);
    QStringList parts;
    QString text;
    int depth = 0;
    bool rooted = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return value;
        case QXmlStreamReader::StartElement:
            // The root carries the list; the texts of any elements inside it belong to it too.
            if (!rooted && !captionParts(reader.qualifiedName(), reader.attributes(), parts))
                return value;
            rooted = true;
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (depth > 0)
                text += reader.text();
            break;
        default:
            break;
        }
    }
    if (reader.hasError() || !rooted)
        return value;

    // Stations may wrap the Base64 text over lines.
    QByteArray base64;
    base64.reserve(text.size());
    for (const QChar c : qAsConst(text)) {
        const ushort u = c.unicode();
        const bool space = u == ' ' || (u >= '\t' && u <= '\r');
        if (space)
            continue;
        if (u > 0x7F)
            return value;
        base64.append(char(u));
    }
    const auto decoded =
        QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() > MaxRecordBytes)
        return value;
    value.caption = join(parts);
    value.records = decoded.decoded;
    return value;
}

Rows decode48(const QByteArray &records)
{
    Rows rows;
    const int n = records.size() / RecordSize48;
    rows.reserve(n);
    for (int i = 0; i < n; ++i) {
        const Record r(records, i * RecordSize48);
        // Bytes 3 to 7 are one bit stream, bit 0 of byte 3 first.
        const quint64 bits = quint64(r.byte(3)) | quint64(r.byte(4)) << 8 |
                             quint64(r.byte(5)) << 16 | quint64(r.byte(6)) << 24 |
                             quint64(r.byte(7)) << 32;
        auto field = [bits](int from, int width) {
            return quint32((bits >> from) & ((quint64(1) << width) - 1));
        };
        rows << QStringList{r.dmrId(),
                            presence(field(0, 1)),
                            EquipmentCodes::Safety_Device_Text(quint8(field(1, 3))),
                            EquipmentCodes::Brake_Device_Text(quint8(field(4, 3))),
                            EquipmentCodes::Manufacturer_Text(quint8(field(7, 3))),
                            EquipmentCodes::Radio_Model_Text(3, quint8(field(10, 8))),
                            date(field(18, 8), field(26, 4)),
                            EquipmentCodes::Locomotive_Series_Text(quint16(field(30, 10))),
                            QString::number(r.word16(8)),
                            (r.byte(10) & 1) ? QStringLiteral("Неисправно АФУ")
                                             : QStringLiteral("Исправно"),
                            QString::number(r.byte(13)),
                            QString::number(r.byte(14))};
    }
    return rows;
}

Rows decode50(const QByteArray &records)
{
    Rows rows;
    const int n = records.size() / RecordSize50;
    rows.reserve(n);
    for (int i = 0; i < n; ++i) {
        const Record r(records, i * RecordSize50);
        static const QStringList safety{QStringLiteral("Нет"), QStringLiteral("КЛУБ"),
                                        QStringLiteral("БЛОК"), QString()};
        static const QStringList coordinateTypes{QStringLiteral("Пикет-километры"),
                                                 QStringLiteral("GPS"), QString(), QString()};
        const quint8 manufacturer = r.byte(9) >> 4;
        const quint32 series = quint32(r.byte(19) >> 2) | quint32(r.byte(20) & 0x0F) << 6;
        const quint32 locomotive =
            quint32(r.byte(20) >> 4) | quint32(r.byte(21)) << 4 | quint32(r.byte(22) & 0x0F) << 12;
        const int coordinateType = r.byte(3) & 0x03;
        QString coordinates;
        if (coordinateType == 0) {
            coordinates = QStringLiteral("Достоверно");
        } else if (coordinateType == 1 && (r.byte(26) & 0x40)) {
            // Field D is taken from byte 25 as the stations' documents give it.
            const quint32 a = r.byte(23);
            const quint32 b = r.byte(24) & 0x3F;
            const quint32 c = quint32(r.byte(24) >> 6) | quint32(r.byte(25) & 0x0F) << 2;
            const quint32 d = quint32(r.byte(25) >> 4) | quint32(r.byte(25) & 0x03) << 4;
            const quint32 e = quint8(qint8(r.byte(26)) >> 2);
            const quint32 f = r.byte(27) & 0x3F;
            coordinates =
                QStringLiteral("N%1°%2.%3 E%4°%5.%6").arg(f).arg(e).arg(d).arg(c).arg(b).arg(a);
        }
        rows << QStringList{r.dmrId(),
                            safety.at((r.byte(3) >> 4) & 0x03),
                            EquipmentCodes::Manufacturer_Text(manufacturer),
                            model(manufacturer, 0, r.byte(10) & 0x0F),
                            date(r.byte(11), r.byte(10) >> 4),
                            QString::number(r.word16(6)),
                            EquipmentCodes::Locomotive_Series_Text(quint16(series)),
                            QString::number(locomotive),
                            QString::number(r.word16(12)),
                            faultList(quint16(r.word16(15)), false),
                            QString::number(r.byte(18)),
                            QString::number(r.byte(17)),
                            coordinateTypes.at(coordinateType),
                            coordinates};
    }
    return rows;
}

Rows51 decode51(const QByteArray &records)
{
    Rows51 rows;
    const int n = records.size() / RecordSize51;
    for (int i = 0; i < n; ++i) {
        const Record r(records, i * RecordSize51);
        const quint8 manufacturer = r.byte(27);
        const QString coordinates = r.byte(12) == 0 ? QString()
                                                    : QStringLiteral("N%1°%2.%3 E%4°%5.%6")
                                                          .arg(r.byte(19))
                                                          .arg(r.byte(18))
                                                          .arg(r.byte(17))
                                                          .arg(r.byte(16))
                                                          .arg(r.byte(15))
                                                          .arg(r.byte(14));
        const QString situations = exceptional(r.word32(4));
        const QString made = date(r.byte(28), r.byte(29));
        if (r.byte(3) != 0) {
            const bool brake = r.byte(25) & 1;
            rows.carried << QStringList{r.dmrId(),
                                        presence(brake),
                                        EquipmentCodes::Manufacturer_Text(manufacturer),
                                        model(manufacturer, 1, r.byte(26) >> 4),
                                        made,
                                        QString::number(r.word16(30)),
                                        EquipmentCodes::Locomotive_Series_Text(quint16(r.word16(20))),
                                        QString::number(r.word16(22)),
                                        faultList(quint16(r.word16(8)), brake),
                                        QString::number(r.byte(32)),
                                        QString::number(r.byte(33)),
                                        coordinates,
                                        situations};
        } else {
            const quint8 state = r.byte(8);
            QStringList parts;
            if (!(state & 1))
                parts << QStringLiteral("Неисправно АФУ");
            switch ((state >> 1) & 0x03) {
            case 0:
                parts << QStringLiteral("Разряжена");
                break;
            case 1:
                parts << QStringLiteral("Заряд Б 10%");
                break;
            case 2:
                parts << QStringLiteral("Заряд Б 30%");
                break;
            default:
                break;
            }
            rows.handHeld << QStringList{r.dmrId(),
                                         EquipmentCodes::Manufacturer_Text(manufacturer),
                                         model(manufacturer, 2, r.byte(26) >> 4),
                                         made,
                                         QString::number(r.word16(30)),
                                         QString::number(r.word16(22)),
                                         parts.isEmpty() ? QStringLiteral("Исправно") : join(parts),
                                         QString::number(r.byte(32)),
                                         QString::number(r.byte(33)),
                                         coordinates,
                                         situations};
        }
    }
    return rows;
}

} // namespace SubscriberLists
