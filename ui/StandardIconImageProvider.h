#pragma once

#include <QQuickImageProvider>

// Tints single-colour glyphs from ":/images/" to the colour named in the image id
// ("<name>:<colour>[:<ratio>]"). Registered as "standardiconprovider". Stateless, so the
// engine may call it from its image-loading thread.
class StandardIconImageProvider : public QQuickImageProvider
{
public:
    StandardIconImageProvider();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
