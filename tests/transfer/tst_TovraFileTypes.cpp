// The file-type table: exact MIME types find their row, anything else the default one.

#include "transfer/TovraFileTypes.h"

#include <QtTest>

// Looks up one MIME type per data row and compares the extension, description and colour of the
// table entry that comes back. Qt Test pairs a test slot with the slot of the same name plus
// "_data", so rowForType runs once for each row added there. The first three rows must find an
// entry of their own; the last three must all end at the same default entry.
class tst_TovraFileTypes : public QObject
{
    Q_OBJECT
private slots:
    void rowForType_data();
    void rowForType();
};

void tst_TovraFileTypes::rowForType_data()
{
    QTest::addColumn<QString>("mime");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("colour");
    QTest::newRow("postscript") << "application/postscript"
                                << "ai"
                                << "Adobe Illustrator"
                                << "#FC8826";
    QTest::newRow("jpeg") << "image/jpeg"
                          << "jpg"
                          << "JPEG compliant image"
                          << "#7187BA";
    QTest::newRow("docx")
        << "application/vnd.openxmlformats-officedocument.wordprocessingml.document"
        << "docx"
        << "Microsoft Word XML"
        << "#1588CD";
    QTest::newRow("empty") << ""
                           << "file"
                           << "generic file"
                           << "#999999";
    // Upper case is not folded before the lookup: "IMAGE/PNG" has to give "file" and "#999999".
    QTest::newRow("capitals") << "IMAGE/PNG"
                              << "file"
                              << "generic file"
                              << "#999999";
    QTest::newRow("unlisted wav") << "audio/x-wav"
                                  << "file"
                                  << "generic file"
                                  << "#999999";
}

void tst_TovraFileTypes::rowForType()
{
    QFETCH(QString, mime);
    const TovraFileType &row = fileTypeForMimeType(mime);
    // QTEST compares with the named column of the current data row and leaves the function on a
    // mismatch, so the later fields of that row then go unchecked.
    QTEST(row.extension, "extension");
    QTEST(row.description, "description");
    QTEST(row.colour, "colour");
}

QTEST_GUILESS_MAIN(tst_TovraFileTypes)
#include "tst_TovraFileTypes.moc"
