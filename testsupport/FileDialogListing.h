#pragma once

#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QSignalSpy>

// What a file dialog offers in a folder: the names it shows there that can be chosen (a file
// outside the dialog's filter is hidden or greyed out, as the platform does it). For a test that
// checks a saved file is found again by the program's own Open dialog.
inline QStringList offeredNames(QFileDialog *dialog, const QString &folder, int timeoutMs = 10000)
{
    auto *list = dialog->findChild<QListView *>(QStringLiteral("listView"));
    auto *model = dialog->findChild<QFileSystemModel *>();
    if (!list || !model)
        return {QStringLiteral("<not Qt's own file dialog>")};
    // Each dialog has a model of its own, so the folder is read afresh and reports its end.
    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    dialog->setDirectory(folder);
    const QString path = QFileInfo(folder).canonicalFilePath();
    const bool read = QTest::qWaitFor(
        [&] {
            for (const QList<QVariant> &args : qAsConst(loaded))
                if (QFileInfo(args.at(0).toString()).canonicalFilePath() == path)
                    return true;
            return false;
        },
        timeoutMs);
    if (!read)
        return {QStringLiteral("<the dialog did not read %1>").arg(folder)};
    QStringList names;
    const QModelIndex root = list->rootIndex();
    for (int row = 0; row < list->model()->rowCount(root); ++row) {
        const QModelIndex index = list->model()->index(row, 0, root);
        if (!list->isRowHidden(row) && (index.flags() & Qt::ItemIsEnabled))
            names << index.data().toString();
    }
    names.sort();
    return names;
}
