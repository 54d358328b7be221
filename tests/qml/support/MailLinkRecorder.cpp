// `MailLinkRecorder` (module TovraTest 1.0): while it exists, the desktop's "mailto" handler is
// this recorder, so `Qt.openUrlExternally` hands it the link and no mail program starts. Each
// recorded link is read back decoded, as a mail program would read it.
#include <QCoreApplication>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#include <QVariantMap>
#include <QtQml>

class MailLinkRecorder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit MailLinkRecorder(QObject *parent = nullptr)
        : QObject(parent)
    {
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "record");
    }
    ~MailLinkRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("mailto")); }

    int count() const { return m_links.size(); }

    // The link as the handler received it, fully encoded.
    Q_INVOKABLE QString encoded(int index) const
    {
        return valid(index) ? QString::fromUtf8(m_links.at(index).toEncoded()) : QString();
    }

    // { scheme, to, fields: [names in order], subject, body }, every part decoded.
    Q_INVOKABLE QVariantMap decoded(int index) const
    {
        if (!valid(index))
            return {};
        const QUrl &link = m_links.at(index);
        const QUrlQuery query(link);
        QStringList names;
        const auto items = query.queryItems(QUrl::FullyDecoded);
        for (const auto &item : items)
            names.append(item.first);
        return { { QStringLiteral("scheme"), link.scheme() },
            { QStringLiteral("to"), link.path(QUrl::FullyDecoded) },
            { QStringLiteral("fields"), names },
            { QStringLiteral("subject"),
                query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded) },
            { QStringLiteral("body"),
                query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded) },
            { QStringLiteral("fragment"), link.fragment(QUrl::FullyDecoded) },
            { QStringLiteral("hasFragment"), link.hasFragment() } };
    }

    Q_INVOKABLE void clear()
    {
        m_links.clear();
        emit countChanged();
    }

public slots:
    void record(const QUrl &link)
    {
        m_links.append(link);
        emit countChanged();
    }

signals:
    void countChanged();

private:
    bool valid(int index) const { return index >= 0 && index < m_links.size(); }

    QList<QUrl> m_links;
};

static void registerMailLinkRecorder()
{
    qmlRegisterType<MailLinkRecorder>("TovraTest", 1, 0, "MailLinkRecorder");
}
Q_COREAPP_STARTUP_FUNCTION(registerMailLinkRecorder)

#include "MailLinkRecorder.moc"
