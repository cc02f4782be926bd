#pragma once

#include <QHostAddress>
#include <QString>
#include <QtGlobal>

// The console's configuration image: 2304 bytes, multi-byte numbers little-endian, addresses
// first octet first. The window holds one for the whole run; every edit, read, file and write
// goes through the codecs below, which never fail: a text that does not fit a field is stored
// as far as it can be, and an offset outside the image writes nothing.
class ConfigImage
{
public:
    static constexpr int kSize = 2304;

    // Offsets of the fields the program writes.
    enum Offset : int {
        MagicAt = 0,
        ModelAt = 11,
        OwnAddressAt = 16,
        PrefixAt = 20,
        GatewayAt = 24,
        Admin1At = 32,
        Admin2At = 36,
        Admin3At = 40,
        Admin4At = 44,
        Admin5At = 48,
        NtpServerAt = 52,
        Admin6At = 56,
        SipDisplayNameAt = 96,
        SipEnabledAt = 128,
        AutoAnswerAt = 129,
        SipPortAt = 130,
        PbxAddressAt = 132,
        PbxNonceAt = 136,
        PbxPasswordAt = 144,
        SipLoginAt = 176,
        SipNameAt = 192,
        SipDomainAt = 208,
        RadioBookAt = 256,
        ConsoleBookAt = 576,
        DmrBookAt = 768,
        PhoneBookAt = 1952,
    };
    static constexpr int kRadioEntries = 15;
    static constexpr int kConsoleEntries = 12;
    static constexpr int kDmrEntries = 48;
    static constexpr int kPhoneEntries = 8;
    static constexpr int kEntrySize = 16;
    static constexpr int kEntryNameSize = 12;
    static constexpr int kPhoneEntrySize = 44;
    static constexpr int kPhoneNumberSize = 12;
    static constexpr int kPhoneNameSize = 32;
    static constexpr quint32 kMaxDmrId = 16777215;

    // The factory template: what a new configuration starts from.
    static const ConfigImage &factory();

    quint8 *data() { return m_bytes; }
    const quint8 *data() const { return m_bytes; }
    quint8 &operator[](int offset) { return m_bytes[offset]; }
    quint8 operator[](int offset) const { return m_bytes[offset]; }
    bool operator==(const ConfigImage &other) const;
    bool operator!=(const ConfigImage &other) const { return !(*this == other); }

    quint16 word16(int offset) const;
    void setWord16(int offset, quint16 value);
    quint32 word32(int offset) const;
    void setWord32(int offset, quint32 value);

    // The lenient address reading (see StationAddress::lenient), four bytes at the offset.
    void QStrToIP4(const QString &text, int offset);
    // "%d.%d.%d.%d" of the four bytes at the offset; past the last address the error text
    // "ОШИБКА! (IP4ToQStr, offset=%d)".
    QString IP4ToQStr(unsigned offset) const;
    // A decimal text, clamped to 0..16777215 (not a number: 0), as the whole little-endian word.
    void QStrToDmrId(const QString &text, int offset);
    // The low 24 bits of the word at the offset; its top byte is ignored.
    QString DmrIdToQStr(int offset) const;
    // A code-page-866 field of the image (see QStrToCP866 and CP866ToQStr).
    void setText(const QString &text, int offset, int length, int filter);
    QString text(int offset, int length) const;

private:
    bool holds(int offset, int length) const
    {
        return offset >= 0 && length >= 0 && offset <= kSize - length;
    }

    quint8 m_bytes[kSize] = {};
};

// The console address as the window's address fields give it (lenient; empty text: 0.0.0.0).
QHostAddress QStrToHostAddr(const QString &text);

// The local time as "dd.MM.yyyy h:mm:ss".
QString Time_Stamp_Str();
