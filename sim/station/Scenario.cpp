#include "Scenario.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace stationsim {

namespace {

// Every reader returns false with a message that names the place in the file.
struct Context
{
    QString error;
    bool fail(const QString &where, const QString &what)
    {
        error = where + ": " + what;
        return false;
    }
};

bool checkKeys(Context &ctx, const QString &where, const QJsonObject &object,
               const QStringList &allowed)
{
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        if (!allowed.contains(it.key()))
            return ctx.fail(
                where, QString("unknown key \"%1\" (known: %2)").arg(it.key(), allowed.join(", ")));
    return true;
}

// A JSON number as the text the value parser reads; large integers exactly, others as doubles.
QString numberText(double d)
{
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
        return QString::number(static_cast<qint64>(d));
    return QString::number(d, 'g', 17);
}

bool readInt(Context &ctx, const QString &where, const QJsonValue &v, qint64 min, qint64 max,
             qint64 &out)
{
    const double d = v.toDouble(NAN);
    if (!v.isDouble() || d != std::floor(d) || d < min || d > max)
        return ctx.fail(where, QString("expected a whole number from %1 to %2").arg(min).arg(max));
    out = static_cast<qint64>(d);
    return true;
}

bool readPath(Context &ctx, const QJsonValue &v, simpath::LinkPath::Settings &path)
{
    if (!v.isObject())
        return ctx.fail("path", "expected an object");
    const QJsonObject o = v.toObject();
    if (!checkKeys(ctx, "path", o, {"rateBitsPerSecond", "queue", "lossPercent", "delayMs", "seed"}))
        return false;
    qint64 n = 0;
    if (o.contains("rateBitsPerSecond")) {
        if (!readInt(ctx, "path.rateBitsPerSecond", o.value("rateBitsPerSecond"), 1000,
                     100000000000LL, n))
            return false;
        path.rateBitsPerSecond = n;
    }
    if (o.contains("queue")) {
        if (!readInt(ctx, "path.queue", o.value("queue"), 1, 1000000, n))
            return false;
        path.queuePackets = int(n);
    }
    if (o.contains("lossPercent")) {
        const double loss = o.value("lossPercent").toDouble(NAN);
        if (!o.value("lossPercent").isDouble() || !(loss >= 0 && loss <= 100))
            return ctx.fail("path.lossPercent", "expected a number from 0 to 100");
        path.lossShare = loss / 100;
    }
    if (o.contains("delayMs")) {
        if (!readInt(ctx, "path.delayMs", o.value("delayMs"), 0, 60000, n))
            return false;
        path.delayUs = n * 1000;
    }
    if (o.contains("seed")) {
        if (!readInt(ctx, "path.seed", o.value("seed"), 0, INT32_MAX, n))
            return false;
        path.seed = quint64(n);
    }
    return true;
}

bool readBool(Context &ctx, const QString &where, const QJsonValue &v, bool &out)
{
    if (!v.isBool())
        return ctx.fail(where, "expected true or false");
    out = v.toBool();
    return true;
}

bool readEntry(Context &ctx, const QString &where, const QJsonValue &v, OidEntry &entry)
{
    QString error;
    if (v.isDouble()) {
        if (!SimValue::parse("INTEGER", numberText(v.toDouble()), entry.value, error))
            return ctx.fail(where, error);
        return true;
    }
    if (v.isString()) {
        if (!SimValue::parse("OCTET STRING", v.toString(), entry.value, error))
            return ctx.fail(where, error);
        return true;
    }
    if (v.isNull()) {
        entry.value = SimValue();
        return true;
    }
    if (!v.isObject())
        return ctx.fail(where, "expected a number, a text, null or an object");
    const QJsonObject o = v.toObject();
    if (!checkKeys(ctx, where, o, {"type", "value", "error", "readOnly", "writableAs"}))
        return false;
    if (o.contains("error")) {
        if (o.contains("type") || o.contains("value"))
            return ctx.fail(where, "\"error\" stands instead of \"type\" and \"value\"");
        qint64 status = 0;
        if (!readInt(ctx, where + ".error", o.value("error"), 1, 255, status))
            return false;
        entry.errorStatus = static_cast<int>(status);
    } else {
        if (!o.value("type").isString())
            return ctx.fail(where, "\"type\" (a syntax name) is missing");
        const QJsonValue value = o.value("value");
        QString text;
        if (value.isDouble())
            text = numberText(value.toDouble());
        else if (value.isString())
            text = value.toString();
        else if (!value.isUndefined() && !value.isNull())
            return ctx.fail(where + ".value", "expected a number or a text");
        if (!SimValue::parse(o.value("type").toString(), text, entry.value, error))
            return ctx.fail(where, error);
    }
    if (o.contains("readOnly") &&
        !readBool(ctx, where + ".readOnly", o.value("readOnly"), entry.readOnly))
        return false;
    if (o.contains("writableAs")) {
        const QString place = where + ".writableAs";
        if (o.contains("error") || !o.value("writableAs").isArray())
            return ctx.fail(place, "expected an array of syntax names beside \"type\"");
        for (const QJsonValue &name : o.value("writableAs").toArray()) {
            SimValue::Kind kind;
            if (!name.isString() || !SimValue::kindFromName(name.toString(), kind) ||
                SimValue::tagOf(kind) == 0)
                return ctx.fail(place, QString("unknown syntax \"%1\"").arg(name.toString()));
            entry.writableAs.insert(SimValue::tagOf(kind));
        }
    }
    return true;
}

bool readValues(Context &ctx, const QString &where, const QJsonValue &v,
                QMap<QString, OidEntry> &values)
{
    if (!v.isObject())
        return ctx.fail(where, "expected an object of OIDs");
    const QJsonObject o = v.toObject();
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        const QString place = QString("%1[\"%2\"]").arg(where, it.key());
        QString oid;
        if (!canonicalOid(it.key(), oid))
            return ctx.fail(place, "not an OID");
        OidEntry entry;
        if (!readEntry(ctx, place, it.value(), entry))
            return false;
        values.insert(oid, entry);
    }
    return true;
}

// The behaviour keys shared by a station and a change.
bool readBehaviour(Context &ctx, const QString &where, const QJsonObject &o, Change &change)
{
    if (o.contains("values") &&
        !readValues(ctx, where + ".values", o.value("values"), change.values))
        return false;
    if (o.contains("community")) {
        if (!o.value("community").isString())
            return ctx.fail(where + ".community", "expected a text");
        change.community = o.value("community").toString().toLatin1();
    }
    const QVector<QPair<QString, std::optional<bool> *>> flags = {
        {"silent", &change.silent},
        {"wrongSourcePort", &change.wrongSourcePort},
        {"wrongRequestId", &change.wrongRequestId},
        {"hold", &change.hold},
        {"errorNull", &change.errorNull},
        {"capture", &change.capture}};
    for (const auto &flag : flags) {
        if (!o.contains(flag.first))
            continue;
        bool b = false;
        if (!readBool(ctx, where + "." + flag.first, o.value(flag.first), b))
            return false;
        *flag.second = b;
    }
    if (o.contains("error")) {
        const QJsonValue e = o.value("error");
        qint64 status = 0;
        qint64 index = 0;
        if (e.isObject()) {
            const QJsonObject eo = e.toObject();
            if (!checkKeys(ctx, where + ".error", eo, {"status", "index"}) ||
                !readInt(ctx, where + ".error.status", eo.value("status"), 0, 255, status) ||
                (eo.contains("index") &&
                 !readInt(ctx, where + ".error.index", eo.value("index"), 0, INT32_MAX, index)))
                return false;
        } else if (!readInt(ctx, where + ".error", e, 0, 255, status)) {
            return false;
        }
        change.errorStatus = static_cast<int>(status);
        change.errorIndex = static_cast<int>(index);
    }
    if (o.contains("setAnswers")) {
        const QString place = where + ".setAnswers";
        if (!o.value("setAnswers").isObject())
            return ctx.fail(place, "expected an object of OIDs");
        const QJsonObject answers = o.value("setAnswers").toObject();
        for (auto it = answers.constBegin(); it != answers.constEnd(); ++it) {
            const QString at = QString("%1[\"%2\"]").arg(place, it.key());
            QString oid;
            if (!canonicalOid(it.key(), oid))
                return ctx.fail(at, "not an OID");
            if (it.value().isNull()) { // no scripted answer any more
                change.setAnswers.insert(oid, std::nullopt);
                continue;
            }
            OidEntry entry;
            if (!readEntry(ctx, at, it.value(), entry))
                return false;
            if (entry.errorStatus > 0 || entry.readOnly)
                return ctx.fail(at, "an answer is a value, without \"error\" or \"readOnly\"");
            change.setAnswers.insert(oid, entry.value);
        }
    }
    if (o.contains("omit")) {
        if (!o.value("omit").isArray())
            return ctx.fail(where + ".omit", "expected an array of OIDs");
        QSet<QString> omitted;
        for (const QJsonValue &v : o.value("omit").toArray()) {
            QString oid;
            if (!canonicalOid(v.toString(), oid))
                return ctx.fail(where + ".omit", QString("\"%1\" is not an OID").arg(v.toString()));
            omitted.insert(oid);
        }
        change.omitted = omitted;
    }
    if (o.contains("replyCommunity")) {
        const QJsonValue v = o.value("replyCommunity");
        if (v.isNull())
            change.replyCommunity = std::optional<QByteArray>();
        else if (v.isString())
            change.replyCommunity = std::optional<QByteArray>(v.toString().toLatin1());
        else
            return ctx.fail(where + ".replyCommunity", "expected a text or null");
    }
    if (o.contains("delayMs")) {
        qint64 delay = 0;
        if (!readInt(ctx, where + ".delayMs", o.value("delayMs"), 0, kLongestDelayMs, delay))
            return false;
        change.delayMs = static_cast<int>(delay);
    }
    if (o.contains("replyFrom")) {
        const QJsonValue v = o.value("replyFrom");
        bool valid = false;
        const QHostAddress from(v.toString());
        from.toIPv4Address(&valid);
        if (v.isNull())
            change.replyFrom = QHostAddress();
        else if (valid && v.toString().count('.') == 3)
            change.replyFrom = from;
        else
            return ctx.fail(where + ".replyFrom", "expected a dotted IPv4 address or null");
    }
    return true;
}

} // namespace

bool Scenario::load(const QByteArray &json, QString &error)
{
    Context ctx;
    port = -1;
    path = simpath::LinkPath::Settings();
    stations.clear();
    timedChanges.clear();

    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        const int line = json.left(parseError.offset).count('\n') + 1;
        error = QString("line %1: %2").arg(line).arg(parseError.errorString());
        return false;
    }
    if (!doc.isObject()) {
        error = "the scenario is not a JSON object";
        return false;
    }
    const QJsonObject root = doc.object();
    if (!checkKeys(ctx, "scenario", root,
                   {"port", "community", "profiles", "stations", "path"})) {
        error = ctx.error;
        return false;
    }
    auto failed = [&]() {
        error = ctx.error;
        stations.clear();
        timedChanges.clear();
        return false;
    };

    if (root.contains("port")) {
        qint64 p = 0;
        if (!readInt(ctx, "port", root.value("port"), 1, 65535, p))
            return failed();
        port = static_cast<int>(p);
    }
    if (root.contains("path") && !readPath(ctx, root.value("path"), path))
        return failed();
    QByteArray defaultCommunity = "kestrel";
    if (root.contains("community")) {
        if (!root.value("community").isString()) {
            ctx.fail("community", "expected a text");
            return failed();
        }
        defaultCommunity = root.value("community").toString().toLatin1();
    }
    QMap<QString, QMap<QString, OidEntry>> profiles;
    if (root.contains("profiles")) {
        if (!root.value("profiles").isObject()) {
            ctx.fail("profiles", "expected an object of named value sets");
            return failed();
        }
        const QJsonObject p = root.value("profiles").toObject();
        for (auto it = p.constBegin(); it != p.constEnd(); ++it)
            if (!readValues(ctx, QString("profiles[\"%1\"]").arg(it.key()), it.value(),
                            profiles[it.key()]))
                return failed();
    }
    if (!root.value("stations").isArray()) {
        ctx.fail("stations", "expected an array of stations");
        return failed();
    }
    const QJsonArray list = root.value("stations").toArray();
    QSet<quint32> used;
    for (int i = 0; i < list.size(); ++i) {
        const QString where = QString("stations[%1]").arg(i);
        if (!list[i].isObject()) {
            ctx.fail(where, "expected an object");
            return failed();
        }
        const QJsonObject s = list[i].toObject();
        if (!checkKeys(ctx, where, s,
                       {"address", "count", "profile", "values", "community", "silent", "error",
                        "wrongSourcePort", "wrongRequestId", "hold", "setAnswers", "omit",
                        "errorNull", "replyCommunity", "replyFrom", "capture", "delayMs",
                        "changes"}))
            return failed();
        bool ok = false;
        const QHostAddress first(s.value("address").toString());
        const quint32 firstIp = first.toIPv4Address(&ok);
        if (!ok || s.value("address").toString().count('.') != 3) {
            ctx.fail(where + ".address", "expected a dotted IPv4 address");
            return failed();
        }
        qint64 count = 1;
        if (s.contains("count") &&
            !readInt(ctx, where + ".count", s.value("count"), 1, 65536, count))
            return failed();
        if (firstIp + static_cast<quint64>(count) - 1 > 0xFFFFFFFFull) {
            ctx.fail(where + ".count", "the addresses run past 255.255.255.255");
            return failed();
        }

        StationModel base;
        base.behaviour.community = defaultCommunity;
        if (s.contains("profile")) {
            const QString name = s.value("profile").toString();
            if (!profiles.contains(name)) {
                ctx.fail(where + ".profile", QString("no profile \"%1\"").arg(name));
                return failed();
            }
            base.values = profiles.value(name);
        }
        Change own;
        if (!readBehaviour(ctx, where, s, own))
            return failed();
        base.apply(own);

        QVector<Change> timed;
        if (s.contains("changes")) {
            if (!s.value("changes").isArray()) {
                ctx.fail(where + ".changes", "expected an array of changes");
                return failed();
            }
            const QJsonArray changes = s.value("changes").toArray();
            for (int c = 0; c < changes.size(); ++c) {
                const QString cw = QString("%1.changes[%2]").arg(where).arg(c);
                if (!changes[c].isObject()) {
                    ctx.fail(cw, "expected an object");
                    return failed();
                }
                const QJsonObject co = changes[c].toObject();
                if (!checkKeys(ctx, cw, co,
                               {"atMs", "afterRequests", "values", "remove", "community", "silent",
                                "error", "wrongSourcePort", "wrongRequestId", "hold", "setAnswers",
                                "omit", "errorNull", "replyCommunity", "replyFrom", "capture",
                                "delayMs"}))
                    return failed();
                Change change;
                if (co.contains("atMs") == co.contains("afterRequests")) {
                    ctx.fail(cw, "give exactly one of \"atMs\" and \"afterRequests\"");
                    return failed();
                }
                if (co.contains("atMs") &&
                    !readInt(ctx, cw + ".atMs", co.value("atMs"), 0, INT32_MAX, change.atMs))
                    return failed();
                if (co.contains("afterRequests") &&
                    !readInt(ctx, cw + ".afterRequests", co.value("afterRequests"), 0, INT32_MAX,
                             change.afterRequests))
                    return failed();
                if (!readBehaviour(ctx, cw, co, change))
                    return failed();
                if (co.contains("remove")) {
                    if (!co.value("remove").isArray()) {
                        ctx.fail(cw + ".remove", "expected an array of OIDs");
                        return failed();
                    }
                    for (const QJsonValue &r : co.value("remove").toArray()) {
                        QString oid;
                        if (!canonicalOid(r.toString(), oid)) {
                            ctx.fail(cw + ".remove",
                                     QString("\"%1\" is not an OID").arg(r.toString()));
                            return failed();
                        }
                        change.removed << oid;
                    }
                }
                if (change.atMs >= 0)
                    timed.append(change);
                else
                    base.changesAfterRequests.append(change);
            }
        }
        auto byTime = [](const Change &a, const Change &b) { return a.atMs < b.atMs; };
        auto byCount = [](const Change &a, const Change &b) {
            return a.afterRequests < b.afterRequests;
        };
        std::stable_sort(timed.begin(), timed.end(), byTime);
        std::stable_sort(base.changesAfterRequests.begin(), base.changesAfterRequests.end(),
                         byCount);
        // A change after 0 requests is the station's starting state.
        while (!base.changesAfterRequests.isEmpty() &&
               base.changesAfterRequests.first().afterRequests == 0)
            base.apply(base.changesAfterRequests.takeFirst());

        for (qint64 k = 0; k < count; ++k) {
            const quint32 ip = firstIp + static_cast<quint32>(k);
            if (used.contains(ip)) {
                ctx.fail(where + ".address",
                         QString("%1 is given twice").arg(QHostAddress(ip).toString()));
                return failed();
            }
            used.insert(ip);
            StationModel station = base;
            station.address = QHostAddress(ip);
            stations.append(station);
            timedChanges.append(timed);
        }
    }
    return true;
}

bool Scenario::loadFile(const QString &path, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QString("%1: cannot be read: %2").arg(path, file.errorString());
        return false;
    }
    if (!load(file.readAll(), error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

} // namespace stationsim
