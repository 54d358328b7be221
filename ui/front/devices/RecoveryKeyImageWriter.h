#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

// Writes the recovery key panel's picture for the recovery key save screen: the file holds the
// account's master key, so it is PNG whatever the name says, owner-only and written atomically,
// with no other copy on disk. Lives on the GUI thread.
class RecoveryKeyImageWriter : public QObject
{
    Q_OBJECT

public:
    explicit RecoveryKeyImageWriter(QObject *parent = nullptr);

    // The file the chosen URL names: its local path, with ".png" added when the name has no
    // suffix. Empty for a URL that is no local file.
    Q_INVOKABLE static QString fileNameFor(const QUrl &chosen);

    // Writes image (a QImage, as an item grab gives it) to fileName as PNG, mode 0600. False when
    // there is no picture or the file could not be written; an existing file is then unchanged.
    Q_INVOKABLE static bool writePng(const QVariant &image, const QString &fileName);

    static void registerQmlType();
};
