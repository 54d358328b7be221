#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QQuickImageProvider>
#include <QStringList>

// The chooser's application windows, served as "image://appcapture/<i>". No application window
// is offered here, so the lists stay empty; the chooser shows screens only. Lives on the GUI
// thread.
class AppCaptureImageProvider : public QObject, public QQuickImageProvider
{
    Q_OBJECT
    Q_PROPERTY(int numImages READ numImages NOTIFY numImagesChanged)

public:
    AppCaptureImageProvider();

    int numImages() const { return m_thumbnails.size(); }

    Q_INVOKABLE void refresh();
    // The window of entry i; 0 when i is not an entry.
    Q_INVOKABLE qulonglong id(int i) const;
    // The name of entry i; empty when i is not an entry.
    Q_INVOKABLE QString name(int i) const;

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

signals:
    void numImagesChanged();

private:
    QList<QImage> m_thumbnails;
    QList<quint64> m_windowIds;
    QStringList m_names;
};
