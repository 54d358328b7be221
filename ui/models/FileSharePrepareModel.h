#pragma once

#include "ui/models/FileSharePrepareItem.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVector>

#include <memory>

class QQmlEngine;
class TovraImageProvider;

// The files just dropped for upload while the upload dialog asks, file by file, for a name, a
// comment and the conversation. Admission refuses the whole drop when one file is over the
// administrator's limit; pictures get a small preview in the model's own picture store
// ("filePrepareImgServer"). An entry is handed over for upload when the dialog accepts it. GUI
// thread.
class FileSharePrepareModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum FileRoles {
        FileNameRole = Qt::UserRole + 1, // 257
        NewFileNameFileRole,
        CommentsRole,
        ImageRole,
        ConvoRole,
        AcceptedRole, // 262
    };
    Q_ENUM(FileRoles)

    static constexpr int kSmallPreviewHeight = 100;
    static constexpr int kLargePreviewHeight = 500; // also bounds the preview's width
    static const QString kProviderName;
    static const QString kDefaultImagePath;
    static const QString kPdfImagePath;

    explicit FileSharePrepareModel(QObject *parent = nullptr);
    ~FileSharePrepareModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return m_entries.size(); }
    const FileSharePrepareItem &entryAt(int row) const { return m_entries.at(row); }

    Q_INVOKABLE QVariant get(int index, const QString &role) const;
    Q_INVOKABLE void updateData(int index, const QString &role, const QVariant &value);

    // Admits the files at the end of the list; false, adding nothing, when one is larger than the
    // administrator's maximum upload size.
    bool addFile(const QList<QUrl> &urls);
    void clearFiles();
    // Stores a preview of a picture in the model's store and returns its id; "application_pdf"
    // for a PDF; "_default" (the generic file icon) for anything else or a picture that cannot
    // be read.
    QString createPreviewImage(const QUrl &url, const QMimeType &mimeType);
    // The text without the bidirectional embedding, override and isolate controls, which could
    // make a file name read differently from what it is (a program shown as a picture).
    static QString filterIllegalCharacters(const QString &text);

    // The model's picture store; null once the engine it was handed to is gone.
    TovraImageProvider *imageProvider() const { return m_provider; }
    // Registers the store with the engine as "filePrepareImgServer"; the engine owns it from then.
    void publishImageProvider(QQmlEngine *engine);

signals:
    void countChanged();
    void uploadAccepted(FileSharePrepareItem item);

private:
    // The limit in bytes, 0 when there is none.
    static qint64 uploadLimit();
    void announce(int row, int role);

    QVector<FileSharePrepareItem> m_entries;
    std::unique_ptr<TovraImageProvider> m_ownedProvider; // until an engine takes it
    TovraImageProvider *m_provider = nullptr;
};
