/*
 * Runs message searches through a service it owns and shows the hits as a table whose columns are
 * exposed as roles. A request first clears the old hits and shuts the gate for late ones; the
 * service's starting signal opens it again if the request wanted hits. Results collect in
 * m_pending and become rows in one insertion when the search completes or is interrupted. Role
 * names and the column count also come from the service and reset the model when they differ.
 * Messages that expire are taken out of both the shown and the pending hits.
 */
#include "ui/models/SearchModel.h"

#include "core/model/TovraConvo.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraDispatch.h"
#include "core/store/TovraGlobalLists.h"
#include "ui/models/TovraSearchService.h"
#include "ui/models/UserItem.h"

#include <QMetaType>

#include <algorithm>

using TovraCore::TovraConvo;
using TovraCore::TovraUser;

SearchModel::SearchModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_roleNames(fixedRoleNames())
{
    // Qt can pass these types through a queued connection between threads only once they are
    // registered, so this comes before the connects.
    qRegisterMetaType<SearchItem>("SearchItem");
    qRegisterMetaType<QHash<int, QByteArray>>("QHash<int,QByteArray>");
    // Expired messages are announced by the dispatcher, not by the search service, so hits can
    // vanish at any time, even while a search runs.
    connect(tovraDispatch(), &TovraCore::TovraDispatch::signalMessageExpired, this,
        &SearchModel::slotSearchMessageDeleted);
    m_service = std::make_unique<TovraSearchService>();
    connect(m_service.get(), &TovraSearchService::signalSearchStarting, this,
        &SearchModel::slotSearchStarting);
    connect(m_service.get(), &TovraSearchService::signalSearchResult, this,
        &SearchModel::slotSearchResult);
    connect(m_service.get(), &TovraSearchService::signalSearchComplete, this,
        &SearchModel::slotSearchComplete);
    connect(m_service.get(), &TovraSearchService::signalSearchInterrupted, this,
        &SearchModel::slotSearchInterrupted);
    connect(
        m_service.get(), &TovraSearchService::signalRoleNames, this, &SearchModel::slotRoleNames);
}

// The service stops its thread here rather than later: after the event loop has ended a deferred
// deletion would never come.
SearchModel::~SearchModel() = default;

QHash<int, QByteArray> SearchModel::fixedRoleNames()
{
    // The per-column roles from FirstColumnRole on are absent here, since they depend on the
    // search's columns.
    return {
        { UrlsRole, "urls" },
        { EmailsRole, "emails" },
        { ImagesRole, "images" },
        { FilesRole, "files" },
        { SearchTitleRole, "searchtitle" },
        { SearchSenderRole, "searchsender" },
        { SearchDateRole, "searchdate" },
        { SearchTimeRole, "searchtime" },
        { SearchMsgIdRole, "searchmsgid" },
        { IsStarredRole, "isstarred" },
        { FileTypeRole, "fileType" },
        { BasicTypeRole, "basicType" },
        { BasicExtensionRole, "basicExtension" },
        { ThumbImgRole, "thumbImg" },
        { PreviewImgRole, "previewImg" },
        { PreviewImgHeightRole, "previewImgHeight" },
        { PreviewImgWidthRole, "previewImgWidth" },
        { AudioDurationRole, "audioDuration" },
        { FileNameRole, "fileName" },
        { CloudFileNameRole, "cloudFileName" },
        { HrFileSizeRole, "hrFileSize" },
        { HrFileTypeRole, "hrFileType" },
        { HrMimeRole, "hrMime" },
        { FileKeyRole, "filekey" },
        { FilePreviewKeyRole, "filepreviewkey" },
        { IsScreenshotRole, "isScreenshot" },
    };
}

int SearchModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_hits.size();
}

int SearchModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columnCount;
}

QVariant SearchModel::data(const QModelIndex &index, int role) const
{
    // checkIndex also compares the row and column with the current counts, so m_hits.at() below
    // cannot go out of range with an index from before a reset.
    if (!index.isValid()
        || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SearchItem &hit = m_hits.at(index.row());
    const FileDetails &file = hit.fileDetails;
    // The role picks the column, and the index's own column is ignored. This test comes before the
    // switch, so the fixed roles must stay below FirstColumnRole.
    if (role == UrlsRole || role >= FirstColumnRole) {
        // A hit without any values gives a single space, while a column beyond the hit's values
        // gives an empty string: with two values, FirstColumnRole + 2 is empty.
        if (hit.values.isEmpty())
            return QStringLiteral(" ");
        const int column = role == UrlsRole ? 0 : role - FirstColumnRole;
        return column < hit.values.size() ? hit.values.at(column) : QString();
    }
    switch (role) {
    case SearchTitleRole:
        return title(hit);
    case SearchSenderRole:
        return sender(hit);
    case SearchDateRole:
        return hit.date;
    case SearchTimeRole:
        return hit.time;
    case IsStarredRole:
        return hit.isstarred;
    case FileTypeRole:
        return hit.fileType;
    case BasicTypeRole:
        return file.basicType;
    case BasicExtensionRole:
        return file.basicExtension;
    case ThumbImgRole:
        return file.thumbImg;
    case PreviewImgRole:
        return file.previewImg;
    case PreviewImgHeightRole:
        return file.previewImgHeight;
    case PreviewImgWidthRole:
        return file.previewImgWidth;
    case AudioDurationRole:
        return QVariant::fromValue<quint64>(quint64(file.audioDuration));
    case FileNameRole:
        return file.fileName;
    case CloudFileNameRole:
        return file.cloudFileName;
    case HrFileSizeRole:
        return file.hrFileSize;
    case HrFileTypeRole:
        return file.hrFileType;
    case HrMimeRole:
        return file.hrMime;
    case FileKeyRole:
        return file.filekey;
    case FilePreviewKeyRole:
        return file.filepreviewkey;
    case IsScreenshotRole:
        return file.isScreenshot;
    default:
        return {};
    }
}

QString SearchModel::title(const SearchItem &item) const
{
    // Looked up at each read and not stored in the hit, so the title follows the conversation's
    // present state; one that is not found gets the placeholder.
    TovraConvo *convo = TovraConvo::findConvo(item.vGroupID);
    if (!convo)
        return QStringLiteral("<No Title>");
    if (convo->convoType == TovraConvo::Room)
        return convo->getVGroupTag();
    if (convo->convoType == TovraConvo::Group)
        return QStringLiteral("Group Conversation:");
    // What is left is neither a room nor a group, so the first user's display name stands for the
    // conversation.
    const QList<TovraUser *> users = convo->users();
    if (users.isEmpty() || !users.first())
        return QStringLiteral("<No Title>");
    return UserItem(users.first()).displayName();
}

QString SearchModel::sender(const SearchItem &item) const
{
    TovraUser *user = TovraUser::findInList(item.senderUserID);
    // A sender ID that is not in the user list is shown as the user's own name; the placeholder
    // appears only if there is no self user either.
    if (!user)
        user = TovraUser::getSelfUser();
    if (!user)
        return QStringLiteral("<Unknown>");
    const UserItem person(user);
    // The first name decides: without one, the user name is shown even if there is a last name.
    if (!person.firstName().isEmpty())
        return person.firstName() + QLatin1Char(' ') + person.lastName();
    return person.userName();
}

void SearchModel::searchKeywords(
    const QString &keywords, const QString &source, const QString &field, bool useNew)
{
    if (keywords.trimmed().isEmpty()) {
        // Blank keywords cancel: the rows go at once, the running search is told to stop, and what
        // it still delivers is not accepted.
        clearForRequest(false);
        m_service->stopSearch();
    } else if (source != QLatin1String("secure_room")) {
        // Must come before the call to the service, because slotSearchStarting reads the wish for
        // hits that is set here.
        clearForRequest(true);
        m_service->searchKeywords(keywords, source, field, useNew);
    } else {
        // For this source no search is started; the table is just emptied and closed to hits.
        clearForRequest(false);
    }
}

void SearchModel::searchKeywords(
    const QString &keywords, const QString &source, const QString &field)
{
    // The form without the last argument searches with useNew off.
    searchKeywords(keywords, source, field, false);
}

void SearchModel::searchStarAndKeywords(
    const QString &keywords, const QString &source, const QString &field)
{
    if (keywords.trimmed().isEmpty()) {
        clearForRequest(false);
        m_service->stopSearch();
    } else {
        // Same order as in searchKeywords: clear and record the wish first, then ask the service.
        clearForRequest(true);
        m_service->searchStarAndKeywords(keywords, source, field);
    }
}

void SearchModel::searchStar()
{
    clearForRequest(true);
    m_service->searchStar();
}

QString SearchModel::recID(int row) const
{
    // Rows may disappear between a click and this call, so a row out of range gives an empty ID
    // instead of an assertion.
    return row >= 0 && row < m_hits.size() ? m_hits.at(row).vGroupID : QString();
}

QString SearchModel::msgID(int row) const
{
    return row >= 0 && row < m_hits.size() ? m_hits.at(row).msgID : QString();
}

void SearchModel::clearForRequest(bool wantHits)
{
    // Two flags are needed because requests and results overlap: m_wantHits holds what the latest
    // request asked for, and m_acceptHits opens only at the next start signal. If B is requested
    // while A runs, A's remaining hits are dropped until a start is signalled.
    m_wantHits = wantHits;
    m_acceptHits = false;
    clearHits();
}

void SearchModel::clearHits()
{
    // Pending hits go even when no rows are shown; otherwise an old search's hits would appear at
    // the next flush.
    m_pending.clear();
    if (m_hits.isEmpty())
        return;
    beginResetModel();
    m_hits.clear();
    endResetModel();
    emit hitCountChanged();
}

void SearchModel::setSearching(bool searching)
{
    // Repeated calls with the same state stay silent, so bindings are not run again for nothing.
    if (m_searching == searching)
        return;
    m_searching = searching;
    emit searchingChanged();
}

void SearchModel::flushPending()
{
    // An empty insertion would announce a last row below the first, which Qt does not allow.
    if (m_pending.isEmpty())
        return;
    const int first = m_hits.size();
    // New hits go at the end: with 10 rows shown and 3 pending, rows 10 to 12 are announced. The
    // list must grow by exactly that many before endInsertRows.
    beginInsertRows({}, first, first + m_pending.size() - 1);
    m_hits += m_pending;
    m_pending.clear();
    endInsertRows();
    emit hitCountChanged();
}

void SearchModel::slotSearchStarting()
{
    setSearching(true);
    // Clears again, since hits may have been collected between the request and this start.
    clearHits();
    // If the last request wanted no hits, a search that starts anyway leaves the table empty.
    m_acceptHits = m_wantHits;
}

void SearchModel::slotSearchResult(const SearchItem &item)
{
    // Hits of a search older than the last request are late: that request cleared them.
    if (m_acceptHits)
        m_pending.append(item);
}

void SearchModel::slotSearchComplete()
{
    setSearching(false);
    // Hits show up here in one insertion and not one by one, after the searching flag has already
    // gone off.
    flushPending();
}

void SearchModel::slotSearchInterrupted()
{
    setSearching(false);
    // What was found before the interruption is still shown. After a new request there is nothing
    // pending, so a cancelled search adds no rows.
    flushPending();
}

void SearchModel::slotRoleNames(const QHash<int, QByteArray> &roleNames, int colCount)
{
    // A search with the same columns as the last one avoids the reset, which would make views drop
    // their state.
    if (roleNames == m_roleNames && colCount == m_columnCount)
        return;
    // Other columns: the views take the new role names and columns from a reset.
    beginResetModel();
    // Both change inside the same reset, so a view never sees the new names with the old column
    // count. The hits themselves stay.
    m_roleNames = roleNames;
    m_columnCount = colCount;
    endResetModel();
}

void SearchModel::slotSearchMessageDeleted(const QString &msg_id)
{
    // Runs from the end so that a removal does not shift rows still to be visited, and goes on
    // after a match because several hits may carry the same message ID.
    for (int row = m_hits.size() - 1; row >= 0; --row) {
        if (m_hits.at(row).msgID != msg_id)
            continue;
        beginRemoveRows({}, row, row);
        m_hits.removeAt(row);
        endRemoveRows();
        emit hitCountChanged();
    }
    // Without this an expired message would come back as a row at the next flush. Pending hits are
    // not rows yet, so no model signals are needed.
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                        [&msg_id](const SearchItem &hit) { return hit.msgID == msg_id; }),
        m_pending.end());
}
