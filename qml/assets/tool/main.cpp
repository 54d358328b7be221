// Build-time image tool for the QML resources.
//   glyphs <outDir> <svg>...            each SVG -> <name>.png, <name>@2x.png, <name>@3x.png
//   flags <outDir> <flagDir> <ownDir> <countries.txt>
//                                       each key -> <cc>.png (24x24) and <cc>@2x.png (48x48)
// Exit code 1 with a message on the first file it cannot read or write, so the build stops.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

#include <cstdio>

namespace {

// The constant false lets a caller report and leave in one `return fail(...)`; main turns it into
// exit code 1.
bool fail(const QString &text)
{
    std::fprintf(stderr, "tovra_asset_tool: %s\n", qUtf8Printable(text));
    return false;
}

// Each PNG is drawn from the vector at its final size, not enlarged from the smaller one: a 20x20
// SVG gives 20, 40 and 60 pixel images. The first failure ends the run, and PNGs written before it
// stay on disk.
bool renderGlyphs(const QString &outDir, const QStringList &svgs)
{
    QDir().mkpath(outDir);
    for (const QString &svg : svgs) {
        QSvgRenderer renderer(svg);
        if (!renderer.isValid())
            return fail(QStringLiteral("cannot read %1").arg(svg));
        const QSize base = renderer.defaultSize();
        // Only the last suffix is dropped, so "a.b.svg" becomes "a.b.png". SVGs of the same name
        // from different folders write the same output, and the later one wins.
        const QString name = QFileInfo(svg).completeBaseName();
        for (int scale = 1; scale <= 3; ++scale) {
            QImage image(base * scale, QImage::Format_ARGB32);
            // A new QImage has undefined pixels; without the fill, noise would show wherever the
            // SVG paints nothing.
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter);
            // Ends painting before the image is saved, while the painter is still in scope.
            painter.end();
            const QString suffix = scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale);
            const QString out = QStringLiteral("%1/%2%3.png").arg(outDir, name, suffix);
            if (!image.save(out))
                return fail(QStringLiteral("cannot write %1").arg(out));
        }
    }
    return true;
}

// The flag sits in the central 22x16 area of a 24x24 square (rows 4-19); pictures that are not
// 16x11 (square or shaped flags) keep their aspect at the area's height.
QImage placeFlag(const QImage &flag, bool fromSvg, int scale)
{
    QImage canvas(24 * scale, 24 * scale, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QSize size(22 * scale, 16 * scale);
    // An SVG was already rendered at the area's size, and a 16x11 picture is stretched to fill it.
    // A 16x16 picture at scale 1 stays 16x16 instead of becoming 22x16.
    if (!fromSvg && flag.size() != QSize(16, 11))
        size = flag.size().scaled(QSize(22 * scale, 16 * scale), Qt::KeepAspectRatio);
    // Centres the picture on the middle of the canvas, 12 * scale both ways. At scale 2 a 44x32
    // flag lands at (24 - 22, 24 - 16) = (2, 8).
    const QPoint at((1 + 11) * scale - size.width() / 2, (4 + 8) * scale - size.height() / 2);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(at, size), flag);
    return canvas;
}

bool makeFlags(const QString &outDir, const QString &flagDir, const QString &ownDir,
    const QString &countriesFile)
{
    QDir().mkpath(outDir);
    QHash<QString, QString> aliases;
    QFile aliasFile(ownDir + QStringLiteral("/aliases.txt"));
    // The alias file is optional: without it the map stays empty and every key looks for a picture
    // of its own name.
    if (aliasFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&aliasFile);
        while (!in.atEnd()) {
            const QStringList parts = in.readLine().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // With the line "aa bb", key aa takes its picture from bb.png but is still saved as
            // aa.png. A repeated key keeps its last alias.
            if (parts.size() == 2 && !parts.at(0).startsWith(QLatin1Char('#')))
                aliases.insert(parts.at(0), parts.at(1));
        }
    }
    QFile countries(countriesFile);
    if (!countries.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(QStringLiteral("cannot read %1").arg(countriesFile));
    QTextStream in(&countries);
    while (!in.atEnd()) {
        const QString cc = in.readLine().trimmed();
        if (cc.size() != 2)
            continue;
        const QString svg = QStringLiteral("%1/%2.svg").arg(ownDir, cc);
        for (int scale = 1; scale <= 2; ++scale) {
            QImage picture;
            // An own SVG wins over the PNG, and aliases do not apply to it. If it exists but
            // cannot be parsed, the run fails instead of falling back to the PNG.
            const bool fromSvg = QFileInfo::exists(svg);
            if (fromSvg) {
                QSvgRenderer renderer(svg);
                if (!renderer.isValid())
                    return fail(QStringLiteral("cannot read %1").arg(svg));
                picture = QImage(22 * scale, 16 * scale, QImage::Format_ARGB32);
                picture.fill(Qt::transparent);
                QPainter painter(&picture);
                painter.setRenderHint(QPainter::Antialiasing);
                renderer.render(&painter);
            } else {
                // Both scales load the same PNG, so at scale 2 placeFlag enlarges a 16x11 source
                // to 44x32.
                const QString src = QStringLiteral("%1/%2.png").arg(flagDir, aliases.value(cc, cc));
                if (!picture.load(src))
                    return fail(QStringLiteral("no flag picture for %1 (%2)").arg(cc, src));
            }
            const QString suffix = scale == 1 ? QString() : QStringLiteral("@2x");
            const QString out = QStringLiteral("%1/%2%3.png").arg(outDir, cc, suffix);
            if (!placeFlag(picture, fromSvg, scale).save(out))
                return fail(QStringLiteral("cannot write %1").arg(out));
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    bool ok = false;
    // glyphs accepts an empty SVG list and then only creates the folder; flags needs exactly its
    // four paths.
    if (args.size() >= 2 && args.at(0) == QLatin1String("glyphs"))
        ok = renderGlyphs(args.at(1), args.mid(2));
    else if (args.size() == 5 && args.at(0) == QLatin1String("flags"))
        ok = makeFlags(args.at(1), args.at(2), args.at(3), args.at(4));
    else
        ok = fail(QStringLiteral(
            "usage: glyphs <outDir> <svg>... | flags <outDir> <flagDir> <ownDir> <countries.txt>"));
    return ok ? 0 : 1;
}
