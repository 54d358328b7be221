#include "transfer/TovraStorageXml.h"

#include <QVector>
#include <QXmlStreamReader>

namespace TovraStorageXml {

QStringList elementTexts(const QByteArray &xml, const QStringList &names, bool *wellFormed)
{
    QStringList texts;
    QVector<int> open; // per open element: its index in texts, or -1 when it does not match
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (names.contains(reader.name().toString())) {
                open.append(texts.size());
                texts.append(QString());
            } else {
                open.append(-1);
            }
            break;
        case QXmlStreamReader::EndElement:
            if (!open.isEmpty())
                open.removeLast();
            break;
        case QXmlStreamReader::Characters:
            // Text belongs to every matching element that encloses it.
            for (const int index : qAsConst(open)) {
                if (index >= 0)
                    texts[index] += reader.text();
            }
            break;
        default:
            break;
        }
    }
    if (wellFormed)
        *wellFormed = !reader.hasError();
    return texts;
}

} // namespace TovraStorageXml
