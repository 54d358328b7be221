// A listening socket on 127.0.0.1 that counts the connections made to it, so a QML test can show
// that nothing was fetched from an address found in message text.
#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtQml>

class ConnectionProbe : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int port READ port CONSTANT)
    Q_PROPERTY(int connections READ connections NOTIFY connectionsChanged)

public:
    explicit ConnectionProbe(QObject *parent = nullptr)
        : QObject(parent)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->close();
                socket->deleteLater();
                ++m_connections;
                emit connectionsChanged();
            }
        });
    }

    int port() const { return m_server.serverPort(); }
    int connections() const { return m_connections; }

signals:
    void connectionsChanged();

private:
    QTcpServer m_server;
    int m_connections = 0;
};

static void registerConnectionProbe()
{
    qmlRegisterType<ConnectionProbe>("TovraTest", 1, 0, "ConnectionProbe");
}
Q_COREAPP_STARTUP_FUNCTION(registerConnectionProbe)

#include "ConnectionProbe.moc"
