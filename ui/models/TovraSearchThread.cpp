/*
 * Runs message searches against the local database on a worker thread and reports them by signals.
 * enqueue and requestStop may run on other threads and touch the queue and flags only under
 * m_lock; slotRunSearchAction takes the newest request and picks one of two query routes. Either
 * route sends the role names first, then stepRows fetches row by row, checks the keywords again
 * and sends what itemForRow builds. m_query lasts until endQuery, and its uses hold the database
 * mutex, which is released before a search signal goes out.
 */
#include "ui/models/TovraSearchThread.h"

#include "core/model/FileInfo.h"
#include "core/runtime/TovraUtil.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraSchema.h"
#include "proto/MessageBody.pb.h"
#include "proto/WireCodec.h"
#include "ui/TovraUiLog.h"
#include "ui/models/SearchModel.h"

#include <QDateTime>
#include <QDebug>
#include <QMutexLocker>
#include <QReadLocker>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QWriteLocker>

namespace M = TovraSchema::Message;
namespace C = TovraSchema::Convo;

namespace {

// Fixed text only: the keywords are bound, the request's source and field never reach the SQL.
QString queryHead()
{
    // The text ends in AND, so a caller must append a condition. Rows whose isRead is not 1 are
    // left out of every search.
    return QStringLiteral("SELECT ") + M::table + QStringLiteral(".*,") + C::table
        + QStringLiteral(".* FROM ") + M::table + QStringLiteral(" JOIN ") + C::table
        + QStringLiteral(" ON ") + M::table + QStringLiteral(".") + M::convo + QStringLiteral("=")
        + C::table + QStringLiteral(".") + C::_id + QStringLiteral(" WHERE ") + M::isRead
        + QStringLiteral(" = 1 AND ");
}

QString keywordCondition()
{
    // The parentheses matter: AND binds tighter than OR, so without them a body match alone would
    // let in unread or unstarred rows. The placeholders are file name first, body second.
    return QStringLiteral("(") + M::msgFileName + QStringLiteral(" LIKE ? ")
        + QStringLiteral(" OR ") + M::bodyText + QStringLiteral(" LIKE ? )");
}

const QString kNewestFirst = QStringLiteral(" ORDER BY timestamp DESC");

// A message's stored body text is its display text, escaped: typed "<" or "&" is found there in
// its escaped form. File names are stored as they are.
QString bodyTextPattern(const QString &keywords)
{
    // Typed "a<b" becomes "%a&lt;b%", the form in which the body holds it.
    return QStringLiteral("%") + TovraUtil::escapeHtml(keywords) + QStringLiteral("%");
}

bool hasWildcard(const QString &keywords)
{
    return keywords.contains(QLatin1Char('%')) || keywords.contains(QLatin1Char('_'));
}

// The keywords as the SQL pattern reads them: "%" any run, "_" any one character, the rest
// literal and without regard to case.
QRegularExpression keywordExpression(const QString &keywords)
{
    QString pattern;
    for (const QChar c : keywords) {
        // Lazy, so each match is as short as it can be: "a%c" on "abcabc" marks "abc" twice rather
        // than the whole text once.
        if (c == QLatin1Char('%'))
            pattern += QStringLiteral(".*?");
        else if (c == QLatin1Char('_'))
            pattern += QLatin1Char('.');
        else
            pattern += QRegularExpression::escape(QString(c));
    }
    // The dot must match line breaks, because "%" in LIKE runs across them; otherwise "a%b" spread
    // over two lines would be found by the query and then dropped by readsKeywords.
    return QRegularExpression(pattern,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption
            | QRegularExpression::UseUnicodePropertiesOption);
}

// A row the query found holds the keywords in what the user reads: the decoded body text, or the
// file name where file names are searched (they are stored as they are).
bool readsKeywords(const QRegularExpression &keywords, const QSqlRecord &row, bool withFiles)
{
    if (withFiles && row.value(M::msgFileName).toString().contains(keywords))
        return true;
    return TovraUtil::decodeHtmlEntities(row.value(M::bodyText).toString()).contains(keywords);
}

} // namespace

TovraSearchThread::TovraSearchThread()
    : TovraWorkerBase(QStringLiteral("TovraSearchThread"), NoSessionHold)
{
    qRegisterMetaType<ThreadState>("ThreadState");
    // Queued: emitted on the callers' threads, run on this worker's.
    connect(this, &TovraSearchThread::signalStartSearchAction, this,
        &TovraSearchThread::slotRunSearchAction, Qt::QueuedConnection);
    QWriteLocker locker(&m_lock);
    m_state = STARTED;
}

TovraSearchThread::~TovraSearchThread()
{
    endQuery();
    QWriteLocker locker(&m_lock);
    m_queue.clear();
    m_state = STOPPED;
    qCDebug(lcUi) << "Search THREAD: Worker Destroyed.";
}

TovraSearchThread::ThreadState TovraSearchThread::state() const
{
    QReadLocker locker(&m_lock);
    return m_state;
}

// Raising m_interrupt with the push makes a running search give way at its next row. A stop
// request travels the same way, as an action that is not active. After requestStop new actions are
// discarded.
void TovraSearchThread::enqueue(std::unique_ptr<SearchAction> action)
{
    {
        QWriteLocker locker(&m_lock);
        if (m_stopping)
            return;
        m_queue.push_back(std::move(action));
        m_interrupt = true;
    }
    emit signalStartSearchAction();
}

// Takes effect between rows: stepRows sees m_interrupt before its next fetch, while a statement
// inside exec() runs to its end. m_stopping then turns away both queued and new requests.
void TovraSearchThread::requestStop()
{
    QWriteLocker locker(&m_lock);
    m_stopping = true;
    m_interrupt = true;
}

void TovraSearchThread::slotRunSearchAction()
{
    std::unique_ptr<SearchAction> action;
    {
        QWriteLocker locker(&m_lock);
        if (m_stopping)
            return;
        // Older requests are dropped unseen: only the newest counts.
        while (!m_queue.empty()) {
            action = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // Cleared under the lock that emptied the queue, so a request arriving later raises it
        // again and stops this run. Cleared after unlocking, it could wipe out that request's
        // interrupt.
        m_interrupt = false;
    }
    // Each enqueue posts one call. After three quick requests the first call takes the newest, and
    // the other two find the queue empty and end here. A stop request also ends here, its work
    // done by the interrupt.
    if (!action || !action->active)
        return;

    emit signalSearchStarting();
    if (action->useNewQuery) {
        runSearchAction(*action);
        // Sent however stepRows ended, so after an interruption it follows
        // signalSearchInterrupted. The other route sends it only when the rows ran out.
        emit signalSearchComplete();
    } else {
        runBodyTextSearch(*action);
    }
}

// Call with the database mutex held. Replaces m_query and binds the keywords; a kStarred statement
// has no placeholders and gets no binding.
bool TovraSearchThread::prepQuery(const SearchAction &action)
{
    QString sql = queryHead();
    const bool withKeywords = action.searchType != SearchAction::kStarred;
    if (action.searchType == SearchAction::kStarred) {
        sql += M::table + QStringLiteral(".") + M::isMsgStarred + QStringLiteral(" = 1")
            + kNewestFirst;
    } else if (action.searchType == SearchAction::kStarredAndKeywords) {
        sql += M::table + QStringLiteral(".") + M::isMsgStarred + QStringLiteral(" = 1 AND ")
            + keywordCondition() + kNewestFirst;
    } else {
        sql += keywordCondition() + kNewestFirst;
    }
    m_query = std::make_unique<QSqlQuery>(TovraDBAdapter::database());
    if (!m_query->prepare(sql)) {
        if (action.searchType == SearchAction::kStarred)
            qCDebug(lcUi) << "TovraSearchThread::prepQuery Error: " << m_query->lastError().text();
        return false;
    }
    if (withKeywords) {
        // Order as in keywordCondition. The file name is stored unescaped and takes the keywords
        // raw, while the body needs the escaped pattern. "%" and "_" in the keywords stay
        // wildcards in both.
        m_query->bindValue(0, QStringLiteral("%") + action.keywords + QStringLiteral("%"));
        m_query->bindValue(1, bodyTextPattern(action.keywords));
    }
    return true;
}

// Column i gets role FirstColumnRole + i, the same i at which itemForRow puts its value. Going by
// position keeps columns apart that have the same name in both tables.
void TovraSearchThread::emitRoleNames(const QSqlRecord &record)
{
    QHash<int, QByteArray> roles = SearchModel::fixedRoleNames();
    for (int i = 0; i < record.count(); ++i)
        roles.insert(SearchModel::FirstColumnRole + i, record.fieldName(i).toUtf8());
    emit signalRoleNames(roles, record.count());
}

void TovraSearchThread::stopInterrupted()
{
    endQuery();
    emit signalSearchInterrupted();
}

// Locks the database mutex itself, so callers must have released it. Does nothing more when no
// query is open.
void TovraSearchThread::endQuery()
{
    QMutexLocker db(&TovraDBAdapter::databaseMutex());
    if (m_query)
        m_query->finish();
    m_query.reset();
}

void TovraSearchThread::runSearchAction(const SearchAction &action)
{
    QSqlRecord columns;
    {
        QMutexLocker db(&TovraDBAdapter::databaseMutex());
        prepQuery(action);
        // A failure is only logged: the record is then empty, next() yields no row, and the search
        // ends without results.
        if (!m_query->exec())
            qCDebug(lcUi) << "TovraSearchThread::runSearchAction Error: "
                          << m_query->lastError().text();
        columns = m_query->record();
    }
    emitRoleNames(columns);
    stepRows(action, action.searchType != SearchAction::kStarred, true);
}

// Searches body text alone, whatever the searchType: file names are not compared, and itemForRow
// treats file messages like text.
void TovraSearchThread::runBodyTextSearch(const SearchAction &action)
{
    QSqlRecord columns;
    {
        QMutexLocker db(&TovraDBAdapter::databaseMutex());
        m_query = std::make_unique<QSqlQuery>(TovraDBAdapter::database());
        m_query->prepare(queryHead() + M::bodyText + QStringLiteral(" LIKE ?") + kNewestFirst);
        m_query->bindValue(0, bodyTextPattern(action.keywords));
        if (!m_query->exec())
            qCDebug(lcUi) << "TovraSearchThread::runSearchAction Error: "
                          << m_query->lastError().text();
        columns = m_query->record();
    }
    emitRoleNames(columns);
    if (stepRows(action, true, false))
        emit signalSearchComplete();
}

// Returns true when the rows ran out, false when the search was cut short; m_query is closed in
// both cases. The mutex is held for one row at a time, so other database users get their turn
// between rows.
bool TovraSearchThread::stepRows(const SearchAction &action, bool checkField, bool withFiles)
{
    // A starred search takes no keywords, so its rows pass without a text check.
    const bool anyRow = withFiles && action.searchType == SearchAction::kStarred;
    const QRegularExpression keywords = keywordExpression(action.keywords);
    for (;;) {
        if (interruptRequested()) {
            stopInterrupted();
            return false;
        }
        QSqlRecord row;
        {
            QMutexLocker db(&TovraDBAdapter::databaseMutex());
            // The break also leaves the locked block, which frees the mutex before endQuery takes
            // it again.
            if (!m_query->next())
                break;
            row = m_query->record();
        }
        // Starred searches are exempt because they arrive with an empty field. The test needs a
        // row, so a search that finds nothing completes even with an unknown field.
        if (checkField && row.indexOf(action.field) < 0) {
            qCDebug(lcUi) << "Field Name fed by QML doesnt match the database schema [search]";
            stopInterrupted();
            return false;
        }
        // The stored body is escaped: "amp" or "lt" find the markup, not what the user reads.
        if (!anyRow && !readsKeywords(keywords, row, withFiles))
            continue;
        emit signalSearchResult(itemForRow(action, row, withFiles));
    }
    endQuery();
    return true;
}

SearchItem TovraSearchThread::itemForRow(
    const SearchAction &action, const QSqlRecord &row, bool withFiles) const
{
    SearchItem item;
    item.source = action.source;
    item.field = action.field;
    // The first column of each name is the message's.
    item.vGroupID = row.value(M::vGroupID).toString();
    item.vGroupTagSec = row.value(C::vGroupTagSec).toString();
    item.senderUserID = row.value(M::senderUserID).toString();
    // The column holds seconds since the epoch; the texts are in local time and carry no year.
    const QDateTime when = QDateTime::fromSecsSinceEpoch(row.value(M::timestamp).toInt());
    item.date = when.toString(QStringLiteral("MMM dd"));
    item.time = when.toString(QStringLiteral("h:mm AP"));
    item.msgID = row.value(M::msgID).toString();
    item.isstarred = row.value(M::isMsgStarred).toInt() == 1;

    const bool isFile = withFiles && !row.value(M::msgFileName).toString().isEmpty();
    if (isFile) {
        MessageBody body;
        // Details are filled only when the body parses and really holds a file with metadata.
        // Otherwise the item keeps its initial file type and details.
        if (TovraWire::fromByteArray(row.value(M::bodyData).toByteArray(), &body)
            && body.content_case() == MessageBody::kFile && body.file().has_filemetadata()) {
            item.fileDetails.fill(FileInfoConverter::fromProto(body.file()), 80, 50);
            const QString &kind = item.fileDetails.basicType;
            // 3 is audio, 2 an image, 1 any other kind.
            item.fileType = kind == QLatin1String("audio") ? 3
                : kind == QLatin1String("image")           ? 2
                                                           : 1;
            // One missing side replaces both: height 120 with width 0 becomes 80 by 50, not 120 by
            // 50.
            if (item.fileDetails.previewImgHeight <= 0 || item.fileDetails.previewImgWidth <= 0) {
                item.fileDetails.previewImgHeight = 80;
                item.fileDetails.previewImgWidth = 50;
            }
        }
    }

    // A starred search on this route has no keywords to mark, so its texts are only escaped.
    const bool highlight = !withFiles || action.searchType != SearchAction::kStarred;
    item.values.reserve(row.count());
    for (int i = 0; i < row.count(); ++i) {
        const QString name = row.fieldName(i);
        QString text;
        if (isFile && name == M::bodyText) {
            // A file message shows a caption in place of its body: a voice memo of 65 seconds
            // reads "Voice Memo - 1:05", and hrMime "pdf" with name "a.pdf" reads "PDF - a.pdf".
            text = item.fileType == 3 ? QStringLiteral("Voice Memo - %1")
                                            .arg(durationText(item.fileDetails.audioDuration))
                                      : item.fileDetails.hrMime.toUpper() + QStringLiteral(" - ")
                    + item.fileDetails.fileName;
        } else if (name == M::bodyText) {
            // Stored as display text, already escaped: back to the text as typed, so that it is
            // matched and escaped once below.
            text = TovraUtil::decodeHtmlEntities(row.value(i).toString());
        } else if (name != M::bodyKey) {
            // The message key stays out of what the screens can read.
            text = row.value(i).toString();
        }
        // Appended for the message key too, as an empty text: skipping it would shift later values
        // away from their roles. Both branches escape the text exactly once.
        item.values.append(highlight ? highlighted(text, action.keywords) : text.toHtmlEscaped());
    }
    return item;
}

// Rounds down to whole seconds and does not split off hours: 59999 gives "0:59", 65000 gives
// "1:05", 3600000 gives "60:00".
QString TovraSearchThread::durationText(qint64 milliseconds)
{
    const qint64 seconds = milliseconds / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Returns HTML. With keyword "b", the text "a<b" becomes "a&lt;" followed by "b" inside the font
// tag.
QString TovraSearchThread::highlighted(const QString &text, const QString &keywords)
{
    if (keywords.isEmpty())
        return text.toHtmlEscaped();
    // Matched in the plain text and escaped piece by piece, so a match never splits an entity.
    // Keywords with a wildcard mark the text they matched: the typed pattern is not what it reads.
    const bool asTyped = !hasWildcard(keywords);
    const QString typedMark = QStringLiteral("<font color=\"#F39200\">") + keywords.toHtmlEscaped()
        + QStringLiteral("</font>");
    const QRegularExpression expression = keywordExpression(keywords);
    QString out;
    int from = 0;
    QRegularExpressionMatchIterator matches = expression.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // A lone "%" turns into a lazy pattern that matches empty stretches; marking those would
        // scatter empty font tags through the text.
        if (match.capturedLength() == 0)
            continue;
        // from is the end of the last marked match, so this adds the plain text between two
        // matches.
        out += text.mid(from, match.capturedStart() - from).toHtmlEscaped();
        out += asTyped ? typedMark
                       : QStringLiteral("<font color=\"#F39200\">")
                + match.captured().toHtmlEscaped() + QStringLiteral("</font>");
        from = match.capturedEnd();
    }
    // The rest after the last match, or the whole text when nothing matched.
    return out + text.mid(from).toHtmlEscaped();
}
