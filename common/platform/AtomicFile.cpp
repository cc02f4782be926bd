#include "platform/AtomicFile.h"

#include <QSaveFile>

#include <sys/stat.h>

namespace AtomicFile {

Result write(const QString &path, const QByteArray &data, int mode)
{
    QSaveFile file(path);
    // Never fall back to writing the target in place.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return OpenFailed;
    for (int at = 0; at < data.size(); at += PieceSize) {
        const QByteArray piece = data.mid(at, PieceSize);
        if (file.write(piece) != piece.size() || !file.flush()) {
            file.cancelWriting();
            return WriteFailed;
        }
    }
    if (mode != KeepMode && ::fchmod(file.handle(), mode_t(mode)) != 0) {
        file.cancelWriting();
        return WriteFailed;
    }
    return file.commit() ? Written : WriteFailed;
}

} // namespace AtomicFile
