#pragma once

#include "ui/models/AsyncImageLoader.h"

#include <QBuffer>
#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QMovie>
#include <QQuickPaintedItem>
#include <QString>
#include <QTimer>

#include <memory>

// The picture of an encrypted attachment in a message bubble. source is the attachment's file id
// in the attachments folder, key its file key as hexadecimal text. The picture is decrypted and
// decoded away from the GUI thread (AsyncImageLoader) and kept in the shared picture store, so
// that the next item showing it needs no decryption; an animated GIF plays from memory. While
// the encrypted file is missing the item shows the loading placeholder, asks for the download
// and looks again every 500 ms. Lives on the GUI thread.
class AsyncImage : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(bool loading READ loading WRITE setLoading NOTIFY loadingChanged)
    Q_PROPERTY(bool loaded READ loaded WRITE setLoaded NOTIFY loadedChanged)
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
    Q_PROPERTY(int status READ status NOTIFY statusChanged)
    Q_PROPERTY(int paintHeight READ paintHeight NOTIFY paintHeightChanged)
public:
    explicit AsyncImage(QQuickItem *parent = nullptr);
    ~AsyncImage() override;

    static const QString &placeholderSource();
    // A file id the item decrypts: not empty, no folder part, nothing that leaves the folder.
    static bool isPlainFileId(const QString &source);

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    bool loading() const { return m_loading; }
    void setLoading(bool loading);
    bool loaded() const { return m_loaded; }
    void setLoaded(bool loaded);
    QString source() const { return m_source; }
    void setSource(const QString &source);
    QString key() const { return m_key; }
    void setKey(const QString &key);
    int status() const { return m_status; }
    int paintHeight() const { return m_paintHeight; }

    // The picture painted while no movie plays.
    QImage image() const { return m_image; }

    void paint(QPainter *painter) override;

signals:
    void loadingChanged();
    void loadedChanged();
    void sourceChanged();
    void statusChanged();
    void keyChanged();
    void paintHeightChanged();

public slots:
    // filename must be a resource path (shown as it is) or the path of guid in the attachments
    // folder; anything else shows the placeholder and reads nothing.
    virtual void loadImage(const QString &filename, const QString &guid, const QByteArray &key);
    void loadImage(const QString &filename, const QString &guid);
    void retryLoadImage();

protected:
    // How this item fits the decoded picture, and the store id of the result.
    virtual PictureFit pictureFit(const QString &guid) const;
    // Whether the item shows a document's icon in place of a picture.
    virtual bool showsDocumentIcon() const { return false; }
    // Starts a load when both source and key are set.
    void loadIfReady();

    void geometryChanged(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void startLoad();
    void showPlaceholder();
    void showPicture(const QImage &picture);
    void apply(quint64 serial, const QString &guid, const QString &cipherPath,
        const QByteArray &key, const PictureOutcome &outcome);
    void markReady();
    void dropMovie();
    void requestDownload(const QString &guid, const QByteArray &key, const QString &cipherPath);

    QString m_name;
    QImage m_image;
    bool m_loading = false;
    bool m_loaded = false;
    QString m_source;
    quint8 m_status = 0;
    QString m_key;
    QTimer m_retryTimer;
    int m_paintHeight = 0;
    std::unique_ptr<QBuffer> m_movieBytes; // declared before the movie: it outlives the movie
    std::unique_ptr<QMovie> m_movie;

    quint64 m_serial = 0; // of the latest load: older results are dropped
    QString m_shownGuid; // the file whose picture (or placeholder) is shown
    QString m_downloadGuid;
    QElapsedTimer m_downloadClock; // since the last download request for m_downloadGuid
};
