#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

namespace capturethumbnails {

// Largest thumbnail the chooser shows.
constexpr int kMaxWidth = 250;
constexpr int kMaxHeight = 150;

// The image an "image://…/<i>" URL asks for: null for an id that is not a decimal index of
// thumbnails; else the thumbnail (its own size in *size), scaled to exactly requestedSize when
// that is valid.
QImage request(
    const QList<QImage> &thumbnails, const QString &id, QSize *size, const QSize &requestedSize);

} // namespace capturethumbnails
