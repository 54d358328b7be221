#include "transfer/TovraStorageXml.h"

#include <QVector>
#include <QXmlStreamReader>

namespace TovraStorageXml {

QStringList elementTexts(const QByteArray &xml, const QStringList &names, bool *wellFormed)
{
    QStringList texts;
    if (xml.size() > kMaxListingBytes) {
        if (wellFormed)
            *wellFormed = false;
        return texts;
    }
    QVector<int> open; // per open element: its index in texts, or -1 when it does not match
    QXmlStreamReader reader(xml);
    bool tooDeep = false;
    while (!reader.atEnd() && !tooDeep) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // Text is added to every enclosing match: the depth also bounds what a body can grow
            // to.
            if (open.size() >= kMaxListingDepth) {
                tooDeep = true;
            } else if (names.contains(reader.name().toString())) {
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
        *wellFormed = !reader.hasError() && !tooDeep;
    return texts;
}

} // namespace TovraStorageXml
