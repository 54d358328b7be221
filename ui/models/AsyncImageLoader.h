#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

#include <functional>

// How an item fits a decoded picture for display, and the picture-store id of the result.
struct PictureFit
{
    QString id;
    // Thumbnail: scaled to exactly this width (0 or less: kept). Otherwise shrunk into the
    // display box of the message bubble.
    bool thumbnail = false;
    int width = 0;
};

// What a picture job found for one file.
struct PictureOutcome
{
    enum State {
        Missing, // the encrypted file is not on disk (yet)
        Failed, // it did not decrypt, or is no picture the items show
        Decoded, // full is the picture, upright
        Document // a PDF: full is the document icon, which only thumbnails show
    };
    State state = Failed;
    QImage full;
    QHash<QString, QImage> fitted; // by PictureFit::id
    QByteArray movie; // an animated GIF's clear bytes, played from memory
};

// Decrypts, decodes, turns upright and fits attachment pictures as jobs on Qt's global thread
// pool: one job per file (and key) in flight, later requests for it wait for that job. Results
// come back queued to the GUI thread, fill the shared picture store (failures are not stored) and
// reach the requesters still alive. Decrypted bytes stay in memory. Lives on the GUI thread.
class TovraImageProvider;

class AsyncImageLoader : public QObject
{
    Q_OBJECT
public:
    using Delivery = std::function<void(const PictureOutcome &)>;

    // The process's loader, made on first use with the application as parent.
    static AsyncImageLoader *instance();

    // Starts (or joins) the job for guid; deliver runs on the GUI thread with the outcome unless
    // receiver is gone by then. key: the file key as the file message carries it.
    void request(const QString &guid, const QString &cipherPath, const QByteArray &key,
        const PictureFit &fit, QObject *receiver, const Delivery &deliver);

    // The picture store the results go to and the items read from: the screens' "imageserver",
    // handed over by the front end once it has made it (null until then, and again before the
    // store goes: pictures are then decoded but not kept).
    void setPictureStore(TovraImageProvider *store) { m_store = store; }
    TovraImageProvider *pictureStore() const { return m_store; }

    // Statistics of the process: jobs started and decryptions attempted.
    quint64 jobsStarted() const { return m_jobsStarted; }
    static quint64 decryptions();

    // The fitting rule of the items, shared with the jobs.
    static QImage fitPicture(const QImage &picture, const PictureFit &fit);

private:
    explicit AsyncImageLoader(QObject *parent);

    struct Waiter
    {
        QPointer<QObject> receiver;
        PictureFit fit;
        Delivery deliver;
    };
    struct Job
    {
        QString guid;
        QString cipherPath;
        QByteArray key;
        QVector<PictureFit> fits;
        // Set for a job that only fits a picture decoded before.
        bool predecoded = false;
        PictureOutcome decoded;
    };

    void start(const QString &jobKey, const Job &job, const QList<Waiter> &waiters);
    void finish(const QString &jobKey, const QString &guid, const PictureOutcome &outcome);
    // Pool thread: works only on its copied inputs.
    static PictureOutcome run(const Job &job);

    QHash<QString, QList<Waiter>> m_inFlight; // by guid and key
    quint64 m_jobsStarted = 0;
    TovraImageProvider *m_store = nullptr; // not owned
};
