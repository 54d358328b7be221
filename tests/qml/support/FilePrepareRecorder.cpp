// The real preparation model behind a recorder: every updateData call is kept in order, every
// accepted upload too, and the previews come from the model's own picture store, registered with
// the engine as the program does. Tests fill it with files they make in a temporary folder.
#include "ui/models/FileSharePrepareModel.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QTemporaryDir>
#include <QtQml>

class FilePrepareRecorder : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // [index, role, value] per updateData call, in order.
    Q_PROPERTY(QVariantList calls READ calls NOTIFY callsChanged)
    // { fileName, newFileNameFile, convo } per upload handed over, in order.
    Q_PROPERTY(QVariantList accepted READ accepted NOTIFY acceptedChanged)

public:
    explicit FilePrepareRecorder(QObject *parent = nullptr)
        : QObject(parent)
    {
        connect(&m_model, &FileSharePrepareModel::countChanged, this,
            &FilePrepareRecorder::countChanged);
        connect(&m_model, &FileSharePrepareModel::uploadAccepted, this,
            [this](const FileSharePrepareItem &item) {
                m_accepted << QVariantMap { { "fileName", item.url.fileName() },
                    { "newFileNameFile", item.newFileNameFile }, { "convo", item.convo } };
                emit acceptedChanged();
            });
    }

    void classBegin() override { }
    void componentComplete() override { m_model.publishImageProvider(qmlEngine(this)); }

    int count() const { return m_model.count(); }
    QVariantList calls() const { return m_calls; }
    QVariantList accepted() const { return m_accepted; }

    Q_INVOKABLE QVariant get(int index, const QString &role) const
    {
        return m_model.get(index, role);
    }

    Q_INVOKABLE void updateData(int index, const QString &role, const QVariant &value)
    {
        m_calls << QVariant(QVariantList { index, role, value });
        emit callsChanged();
        m_model.updateData(index, role, value);
    }

    // Test controls. A picture of the given size and colour, or a text file, made in the
    // recorder's own folder; its URL is returned for addFiles or a drop.
    Q_INVOKABLE QString makePicture(
        const QString &name, int width, int height, const QString &color)
    {
        // A small landscape: sky in the given colour fading to white, a sun and a hill.
        QImage image(width, height, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient sky(0, 0, 0, height);
        sky.setColorAt(0, QColor(color));
        sky.setColorAt(1, Qt::white);
        painter.fillRect(image.rect(), sky);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xF3, 0x92, 0x00));
        painter.drawEllipse(QPointF(width * 0.75, height * 0.3), height * 0.14, height * 0.14);
        painter.setBrush(QColor(0x4C, 0x8C, 0x3A));
        painter.drawEllipse(QPointF(width * 0.3, height * 1.15), width * 0.6, height * 0.5);
        painter.end();
        const QString path = m_dir.filePath(name);
        if (!image.save(path))
            return QString();
        return QUrl::fromLocalFile(path).toString();
    }

    Q_INVOKABLE QString makeFile(const QString &name, const QString &text = QStringLiteral("text"))
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        file.write(text.toUtf8());
        return QUrl::fromLocalFile(path).toString();
    }

    Q_INVOKABLE bool addFiles(const QStringList &urls)
    {
        QList<QUrl> list;
        for (const QString &url : urls)
            list << QUrl(url);
        return m_model.addFile(list);
    }

    Q_INVOKABLE void reset()
    {
        m_model.clearFiles();
        m_calls.clear();
        m_accepted.clear();
        emit callsChanged();
        emit acceptedChanged();
    }

signals:
    void countChanged();
    void callsChanged();
    void acceptedChanged();

private:
    FileSharePrepareModel m_model;
    QTemporaryDir m_dir;
    QVariantList m_calls;
    QVariantList m_accepted;
};

static void registerFilePrepareRecorder()
{
    qmlRegisterType<FilePrepareRecorder>("TovraTest", 1, 0, "FilePrepareRecorder");
}
Q_COREAPP_STARTUP_FUNCTION(registerFilePrepareRecorder)

#include "FilePrepareRecorder.moc"
