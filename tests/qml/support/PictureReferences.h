#pragma once

// The checker of the picture tests: every picture a QML source names must exist, each
// `branding.<name>` it reads (through the real catalogue, then the real icon provider or the
// resources), each literal icon name and each qrc image URL.
#include "ui/Branding.h"
#include "ui/StandardIconImageProvider.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace tovratest {

// Resolves one picture reference as its reader would: a qrc URL by the file, an icon name by the
// tinting provider (with the double-size variant the image buttons ask for on dense screens).
inline QString pictureProblem(const QString &reference)
{
    if (reference.isEmpty())
        return QStringLiteral("names no picture");
    if (reference.startsWith(QLatin1String("qrc:"))) {
        const QString path = QLatin1Char(':') + QUrl(reference).path();
        return QImage(path).isNull() ? QStringLiteral("%1 is not in the resources").arg(reference)
                                     : QString();
    }
    StandardIconImageProvider provider;
    QSize size;
    if (provider.requestImage(reference + QStringLiteral(":#000000"), &size, QSize()).isNull())
        return QStringLiteral("icon %1 does not resolve").arg(reference);
    if (!QFile::exists(QStringLiteral(":/images/%1@2x.png").arg(reference)))
        return QStringLiteral("icon %1 has no double-size variant").arg(reference);
    return QString();
}

// The problems of one QML source: `file` only labels them.
inline QStringList problemsIn(const QString &file, const QString &source, const Branding &branding)
{
    QStringList problems;
    QSet<QString> seen;
    static const QRegularExpression brandingRead(QStringLiteral("\\bbranding\\.([A-Za-z_]\\w*)"));
    for (auto it = brandingRead.globalMatch(source); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (seen.contains(name))
            continue;
        seen.insert(name);
        const int index = branding.metaObject()->indexOfProperty(name.toLatin1().constData());
        if (index < 0) {
            problems << QStringLiteral("%1: branding.%2 is not in the catalogue").arg(file, name);
            continue;
        }
        const QString value = branding.metaObject()->property(index).read(&branding).toString();
        if (name.endsWith(QLatin1String("Color"))) {
            if (!QColor::isValidColor(value))
                problems << QStringLiteral("%1: branding.%2 is no colour").arg(file, name);
            continue;
        }
        const QString problem = pictureProblem(value);
        if (!problem.isEmpty())
            problems << QStringLiteral("%1: branding.%2 %3").arg(file, name, problem);
    }
    static const QRegularExpression literalIcon(
        QStringLiteral("\\b(?:name|backgroundName)\\s*:\\s*\"([^\"]*)\""));
    static const QRegularExpression qrcUrl(QStringLiteral("\"(qrc:/+images/[^\"]+)\""));
    for (const QRegularExpression *pattern : { &literalIcon, &qrcUrl }) {
        for (auto it = pattern->globalMatch(source); it.hasNext();) {
            const QString reference = it.next().captured(1);
            const QString problem = pictureProblem(reference);
            if (!reference.isEmpty() && !problem.isEmpty())
                problems << QStringLiteral("%1: %2").arg(file, problem);
        }
    }
    return problems;
}

// The problems of the QML sources `files`, paths relative to `root`; an unreadable file is one.
inline QStringList problemsInFiles(const QDir &root, const QStringList &files)
{
    const Branding branding;
    QStringList problems;
    for (const QString &file : files) {
        QFile in(root.filePath(file));
        if (!in.open(QIODevice::ReadOnly)) {
            problems << QStringLiteral("%1: cannot be read").arg(file);
            continue;
        }
        problems << problemsIn(file, QString::fromUtf8(in.readAll()), branding);
    }
    return problems;
}

} // namespace tovratest
