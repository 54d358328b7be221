#pragma once

#include "ui/models/SearchItem.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QHash>
#include <QVector>

#include <memory>

class TovraSearchService;

// The hits of the local message search, for the search panel (context property "searchModel").
// One row per hit, one column per result column. Hits of a search are announced together when it
// ends. Lives on the GUI thread.
class SearchModel : public QAbstractTableModel
{
    Q_OBJECT
    Q_PROPERTY(int hitCount READ hitCount NOTIFY hitCountChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)

public:
    enum Role {
        UrlsRole = 257,
        EmailsRole,
        ImagesRole,
        FilesRole,
        SearchTitleRole,
        SearchSenderRole,
        SearchDateRole,
        SearchTimeRole,
        SearchMsgIdRole,
        IsStarredRole,
        FileTypeRole,
        BasicTypeRole,
        BasicExtensionRole,
        ThumbImgRole,
        PreviewImgRole,
        PreviewImgHeightRole,
        PreviewImgWidthRole,
        AudioDurationRole,
        FileNameRole,
        CloudFileNameRole,
        HrFileSizeRole,
        HrFileTypeRole,
        HrMimeRole,
        FileKeyRole,
        FilePreviewKeyRole,
        IsScreenshotRole,
        // Result column i is served under FirstColumnRole + i.
        FirstColumnRole = 356
    };

    explicit SearchModel(QObject *parent = nullptr);
    ~SearchModel() override;

    // The 26 roles 257-282 with their names.
    static QHash<int, QByteArray> fixedRoleNames();

    int hitCount() const { return m_hits.size(); }
    bool searching() const { return m_searching; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return m_roleNames; }

    // useNew false runs the older body-text-only search.
    Q_INVOKABLE void searchKeywords(
        const QString &keywords, const QString &source, const QString &field, bool useNew);
    Q_INVOKABLE void searchKeywords(
        const QString &keywords, const QString &source, const QString &field);
    Q_INVOKABLE void searchStarAndKeywords(
        const QString &keywords, const QString &source, const QString &field);
    Q_INVOKABLE void searchStar();
    // The conversation and message id of a hit; empty outside the hits.
    Q_INVOKABLE QString recID(int row) const;
    Q_INVOKABLE QString msgID(int row) const;

    TovraSearchService *service() const { return m_service.get(); }

signals:
    void hitCountChanged();
    void searchingChanged();

public slots:
    // An expiring message leaves the hits.
    void slotSearchMessageDeleted(const QString &msg_id);

private slots:
    void slotSearchStarting();
    void slotSearchResult(const SearchItem &item);
    void slotSearchComplete();
    void slotSearchInterrupted();
    void slotRoleNames(const QHash<int, QByteArray> &roleNames, int colCount);

private:
    // A new request: the hits go, and so does anything still arriving from an older search.
    void clearForRequest(bool wantHits);
    void clearHits();
    void setSearching(bool searching);
    // Announces the hits that arrived since the last batch.
    void flushPending();
    QString title(const SearchItem &item) const;
    QString sender(const SearchItem &item) const;

    int m_columnCount = 0;
    QVector<SearchItem> m_hits;
    QVector<SearchItem> m_pending; // arrived, not yet announced
    std::unique_ptr<TovraSearchService> m_service;
    QHash<int, QByteArray> m_roleNames;
    bool m_searching = false;
    // Whether the last request asked for hits (a stop or a refused source does not), and whether
    // the search now reporting is one started after it.
    bool m_wantHits = false;
    bool m_acceptHits = false;
};
