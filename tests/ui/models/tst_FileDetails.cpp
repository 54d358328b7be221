// The attachment details of a file message: kind, badge, readable size and type, preview and the
// ids and keys of the picture fetch, against the automatic-download limit.

#include "core/model/FileInfo.h"
#include "ui/models/FileDetails.h"

#include <QtTest>

using TovraCore::CloudFileEntry;
using TovraCore::FileInfo;

namespace {

// The picture expected wherever no preview or thumbnail of the file's own can be shown.
const QString kGeneric = QStringLiteral("qrc:/images/mimeicons/generic_file_icon.png");
// Starts with a zero byte and mixes upper and lower case, so the tests notice a lost leading "00"
// or a key text that is not in lower case.
const QByteArray kKey = QByteArray::fromHex("00ABcdef10");

// A short description of an attachment that makeInfo turns into a FileInfo. The defaults give a 2
// MiB png with one cloud entry and no picture metadata, so a test states only what it changes.
struct Spec
{
    QString name = QStringLiteral("photo.png");
    QString mime = QStringLiteral("image/png");
    qint64 size = 2 * 1024 * 1024;
    bool image = false;
    int width = 0;
    int height = 0;
    bool screenshot = false;
    bool audio = false;
    qint64 duration = 0;
    int entries = 1;
};

// Entry i is named "cloud-i" and has kKey plus the byte i as its key, so a result shows which
// entry it came from. Entry 0 gives the key text "00abcdef1000": the added zero is a real sixth
// byte, not a terminator.
FileInfo makeInfo(const Spec &s)
{
    FileInfo info;
    info.name = s.name;
    info.metadata.mimeType = s.mime;
    info.metadata.size = s.size;
    info.metadata.hasImageMeta = s.image;
    info.metadata.width = s.width;
    info.metadata.height = s.height;
    info.metadata.isScreenshot = s.screenshot;
    info.metadata.hasAudioMeta = s.audio;
    info.metadata.duration = s.duration;
    for (int i = 0; i < s.entries; ++i)
        info.metadata.cloudEntries.append(
            CloudFileEntry { QStringLiteral("cloud-%1").arg(i), kKey + char(i), 0 });
    return info;
}

} // namespace

// Lets a Spec travel in a test table. It has to stand at global scope, outside the unnamed
// namespace, because it specializes a Qt template.
Q_DECLARE_METATYPE(Spec)

class tst_FileDetails : public QObject
{
    Q_OBJECT
private slots:
    void kinds_data();
    void kinds();
    void extensions_data();
    void extensions();
    void thumbnailFromSelectedPreviewSet_data();
    void thumbnailFromSelectedPreviewSet();
    void fillKeepsFieldsItDoesNotName();
    void largeSizesStayWhole();
    void boundsAreTruncated();
};

// Each row changes one thing from a row before it where it can, so a failing row points at the
// rule that broke. Sizes are tried below, at and above the limit, because png, wav and gif files
// react to it differently.
void tst_FileDetails::kinds_data()
{
    QTest::addColumn<Spec>("spec");
    // An invalid QVariant means that there is no limit. Rows pass both int and qint64 values, so
    // fill() has to accept either.
    QTest::addColumn<QVariant>("limit");
    QTest::addColumn<QString>("basicType");
    QTest::addColumn<QString>("previewImg");
    QTest::addColumn<QString>("filepreviewkey");
    // Height comes before width here, as in the arguments of fill(); the 1200 by 800 picture is
    // therefore written 800, 1200.
    QTest::addColumn<int>("previewHeight");
    QTest::addColumn<int>("previewWidth");
    QTest::addColumn<qint64>("audioDuration");
    QTest::addColumn<QString>("hrFileType");
    QTest::addColumn<bool>("isScreenshot");

    const QString key0 = QString::fromLatin1((kKey + char(0)).toHex());
    const QString cloud0 = QStringLiteral("cloud-0");
    Spec png;
    png.image = true;
    png.width = 1200;
    png.height = 800;
    QTest::newRow("png with metadata, no limit")
        << png << QVariant() << "image" << cloud0 << key0 << 800 << 1200 << qint64(0)
        << "Portable Network Graphic" << false;
    Spec shot = png;
    shot.screenshot = true;
    QTest::newRow("screenshot") << shot << QVariant() << "image" << cloud0 << key0 << 800 << 1200
                                << qint64(0) << "Portable Network Graphic" << true;
    Spec bare = png;
    // Width and height stay set, so the flag alone decides. The kind drops to "file" and the size
    // falls back to the bounds of 360, while the preview is kept.
    bare.image = false;
    QTest::newRow("png without metadata")
        << bare << QVariant() << "file" << cloud0 << key0 << 360 << 360 << qint64(0)
        << "Portable Network Graphic" << false;
    Spec flat = png;
    flat.height = 0;
    QTest::newRow("png metadata without height")
        << flat << QVariant() << "file" << cloud0 << key0 << 360 << 360 << qint64(0)
        << "Portable Network Graphic" << false;
    // 2 MiB against a limit of 1000 bytes changes the kind only; the preview, its key and the
    // picture's own size remain.
    QTest::newRow("png above the limit keeps its preview")
        << png << QVariant(qint64(1000)) << "file" << cloud0 << key0 << 800 << 1200 << qint64(0)
        << "Portable Network Graphic" << false;

    Spec wav;
    wav.name = QStringLiteral("voice.wav");
    wav.mime = QStringLiteral("audio/wav");
    wav.audio = true;
    wav.duration = 10;
    wav.size = 2000000;
    QTest::newRow("wav above the limit")
        << wav << QVariant(1000000) << "file" << cloud0 << key0 << 360 << 360 << qint64(0)
        << "Windows audio file" << false;
    // At 500000 bytes the clip is under the limit of 1000000: it becomes "audio", gets its
    // duration, and has no preview name or key. At 2000000 it was a plain file with a duration of
    // 0.
    wav.size = 500000;
    QTest::newRow("wav below the limit")
        << wav << QVariant(1000000) << "audio" << QString() << QString() << 360 << 360 << qint64(10)
        << "Windows audio file" << false;
    Spec xwav = wav;
    xwav.mime = QStringLiteral("audio/x-wav");
    // The kind and the readable type are decided separately: this type counts as audio although it
    // has no readable name of its own.
    QTest::newRow("x-wav without a table row")
        << xwav << QVariant() << "audio" << QString() << QString() << 360 << 360 << qint64(10)
        << "generic file" << false;
    Spec silent = wav;
    // A clip without a length is treated as a file even when no limit applies.
    silent.duration = 0;
    QTest::newRow("wav without duration") << silent << QVariant() << "file" << cloud0 << key0 << 360
                                          << 360 << qint64(0) << "Windows audio file" << false;
    Spec wavAtLimit = wav;
    // The edge where two comparisons differ. A size equal to the limit still counts as "audio",
    // but the duration is filled in and the preview left out only when the size is strictly below
    // it.
    wavAtLimit.size = 1000000;
    QTest::newRow("wav of exactly the limit is not fetched")
        << wavAtLimit << QVariant(1000000) << "audio" << cloud0 << key0 << 360 << 360 << qint64(0)
        << "Windows audio file" << false;

    Spec gif = png;
    gif.name = QStringLiteral("fun.gif");
    gif.mime = QStringLiteral("image/gif");
    gif.size = 4096;
    QTest::newRow("gif below the limit")
        << gif << QVariant(8192) << "image" << cloud0 << key0 << 800 << 1200 << qint64(0)
        << "Compuserve graphics interchange" << false;
    // For a gif the limit itself is already too much: 4096 against 4096 makes it a file, where a
    // wav keeps its kind. It also loses its preview, its key and its readable type, which an
    // oversized png keeps.
    QTest::newRow("gif of exactly the limit")
        << gif << QVariant(4096) << "file" << kGeneric << QString() << 360 << 360 << qint64(0)
        << "File" << false;
    Spec gifBare = gif;
    gifBare.image = false;
    QTest::newRow("gif without metadata")
        << gifBare << QVariant() << "file" << kGeneric << QString() << 360 << 360 << qint64(0)
        << "File" << false;

    Spec pdf;
    pdf.name = QStringLiteral("report.pdf");
    pdf.mime = QStringLiteral("application/x-unknown-thing");
    QTest::newRow("unknown type") << pdf << QVariant() << "file" << cloud0 << key0 << 360 << 360
                                  << qint64(0) << "generic file" << false;
    Spec none = png;
    // The kind comes from the metadata and stays "image", but without an entry there is no preview
    // to size, so the bounds of 360 replace 800 and 1200.
    none.entries = 0;
    QTest::newRow("no file entries")
        << none << QVariant() << "image" << QString() << QString() << 360 << 360 << qint64(0)
        << "Portable Network Graphic" << false;
}

void tst_FileDetails::kinds()
{
    QFETCH(Spec, spec);
    QFETCH(QVariant, limit);
    // A new object for each row, because fill() leaves some fields as they were; the expected
    // durations of 0 rely on that.
    FileDetails details;
    details.fill(makeInfo(spec), 360, 360, limit);
    QTEST(details.basicType, "basicType");
    QTEST(details.previewImg, "previewImg");
    QTEST(details.filepreviewkey, "filepreviewkey");
    QTEST(details.previewImgHeight, "previewHeight");
    QTEST(details.previewImgWidth, "previewWidth");
    QTEST(details.audioDuration, "audioDuration");
    QTEST(details.hrFileType, "hrFileType");
    QTEST(details.isScreenshot, "isScreenshot");
    QCOMPARE(details.fileName, spec.name);
    // The file's own name and key come from the first entry whatever the kind, so the audio row
    // with an empty preview has them too.
    if (spec.entries > 0) {
        QCOMPARE(details.cloudFileName, QStringLiteral("cloud-0"));
        QCOMPARE(details.filekey, QStringLiteral("00abcdef1000"));
    } else {
        QVERIFY(details.cloudFileName.isEmpty());
        QVERIFY(details.filekey.isEmpty());
    }
    // makeInfo adds no preview sets, so each row ends with the generic thumbnail.
    QCOMPARE(details.thumbImg, kGeneric);
}

// The rows fit one rule: split the name at the dots, drop empty parts, and take the last part in
// upper case if at least two remain. "odd..name..txt" leaves three parts and gives TXT; ".bashrc"
// and "notes." leave one and give NONE.
void tst_FileDetails::extensions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::newRow("plain") << "photo.png"
                           << "PNG";
    QTest::newRow("no dot") << "README"
                            << "NONE";
    QTest::newRow("only a leading dot") << ".bashrc"
                                        << "NONE";
    QTest::newRow("two extensions") << "backup.Tar.gz"
                                    << "GZ";
    QTest::newRow("empty parts dropped") << "odd..name..txt"
                                         << "TXT";
    QTest::newRow("trailing dot") << "notes."
                                  << "NONE";
    QTest::newRow("empty") << ""
                           << "NONE";
}

void tst_FileDetails::extensions()
{
    QFETCH(QString, name);
    Spec spec;
    spec.name = name;
    FileDetails details;
    details.fill(makeInfo(spec), 360, 360, QVariant());
    QTEST(details.basicExtension, "extension");
}

void tst_FileDetails::thumbnailFromSelectedPreviewSet_data()
{
    // The test builds two preview sets, each with the given number of sources. Index 5 is
    // therefore past the end, -1 means no selection, and index 0 with no sources is a set that
    // exists but is empty.
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("sources");
    QTest::addColumn<QString>("thumb");
    QTest::newRow("none selected") << -1 << 1 << kGeneric;
    // Set 1, source 0: the first source of the selected set is taken, not the first set.
    QTest::newRow("selected with sources") << 1 << 2 << "thumb-1-0";
    QTest::newRow("selected without sources") << 0 << 0 << kGeneric;
    QTest::newRow("selection past the sets") << 5 << 1 << kGeneric;
}

void tst_FileDetails::thumbnailFromSelectedPreviewSet()
{
    QFETCH(int, selected);
    QFETCH(int, sources);
    FileInfo info = makeInfo(Spec());
    for (int set = 0; set < 2; ++set) {
        TovraCore::FileMetadata previews;
        for (int i = 0; i < sources; ++i)
            previews.cloudEntries.append(
                CloudFileEntry { QStringLiteral("thumb-%1-%2").arg(set).arg(i), kKey, 0 });
        info.variants.append(previews);
    }
    info.selectedVariant = selected;
    FileDetails details;
    details.fill(info, 80, 50, QVariant());
    QTEST(details.thumbImg, "thumb");
}

// Fills one object twice to pin that fill() does not reset it. The duration of 42 from the clip
// survives the picture, so a reused object can carry a duration although its kind is "image".
void tst_FileDetails::fillKeepsFieldsItDoesNotName()
{
    FileDetails details;
    Spec wav;
    wav.name = QStringLiteral("voice.wav");
    wav.mime = QStringLiteral("audio/wav");
    wav.audio = true;
    wav.duration = 42;
    details.fill(makeInfo(wav), 360, 360, QVariant());
    QCOMPARE(details.audioDuration, qint64(42));
    Spec png;
    png.image = true;
    png.width = 10;
    png.height = 20;
    details.fill(makeInfo(png), 360, 360, QVariant());
    QCOMPARE(details.basicType, QStringLiteral("image"));
    QCOMPARE(details.audioDuration, qint64(42));
    // The height and width differ so that swapping them would be noticed.
    QCOMPARE(details.previewImgHeight, 20);
    QCOMPARE(details.previewImgWidth, 10);

    FileDetails copy = details;
    QCOMPARE(copy.previewImg, details.previewImg);
    QCOMPARE(copy.audioDuration, qint64(42));
}

void tst_FileDetails::largeSizesStayWhole()
{
    Spec big;
    big.name = QStringLiteral("disk.img");
    big.mime = QStringLiteral("image/png");
    big.image = true;
    big.width = big.height = 100;
    // Cut to 32 bits, 5 GiB would become 1 GiB and slip under the limit, giving "image" instead of
    // "file".
    big.size = qint64(5) * 1024 * 1024 * 1024;
    FileDetails details;
    // A limit of 4 GiB + 1: a 32-bit view of either number would compare them wrongly.
    details.fill(makeInfo(big), 360, 360, QVariant(qint64(4) * 1024 * 1024 * 1024 + 1));
    QCOMPARE(details.hrFileSize, QStringLiteral("5.0 GB"));
    QCOMPARE(details.basicType, QStringLiteral("file"));
    // One byte below the limit, so the kind is "image" again. A limit cut to 32 bits would be 1
    // and would turn this into a file.
    big.size = qint64(4) * 1024 * 1024 * 1024;
    FileDetails below;
    below.fill(makeInfo(big), 360, 360, QVariant(qint64(4) * 1024 * 1024 * 1024 + 1));
    QCOMPARE(below.basicType, QStringLiteral("image"));
    QCOMPARE(below.hrFileSize, QStringLiteral("4.0 GB"));
}

void tst_FileDetails::boundsAreTruncated()
{
    Spec bare;
    bare.image = false;
    FileDetails details;
    // Without picture metadata the bounds become the preview size, height first. Fractions are cut
    // off, not rounded: 80.9 gives 80 and 50.7 gives 50.
    details.fill(makeInfo(bare), 80.9f, 50.7f, QVariant());
    QCOMPARE(details.previewImgHeight, 80);
    QCOMPARE(details.previewImgWidth, 50);
}

QTEST_GUILESS_MAIN(tst_FileDetails)
#include "tst_FileDetails.moc"
