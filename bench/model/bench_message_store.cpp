// Message storage speed: a batch of 10,000 messages written through the data model beside the same
// rows written with one raw prepared statement through our SQL driver, and a conversation of 10,000
// messages loaded into its message list. Prints the figures; asserts nothing.

#include "bench/support/BenchStore.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraOutbox.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraSchema.h"
#include "proto/MessageBody.pb.h"
#include "proto/WireCodec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>
#include <QVariant>

#include <algorithm>

using TovraCore::TovraConvo;
using TovraCore::TovraInbox;
using TovraCore::TovraMessage;

namespace {

constexpr int kMessages = 10000;
constexpr int kRounds = 3;

// Serializes a body whose text matches the bodyText that makeBatch() sets for the same index, so a
// row carries both the readable and the encoded form.
QByteArray textBody(int i)
{
    MessageBody body;
    body.set_senderusername("someone");
    body.mutable_text()->set_text(
        QStringLiteral("message number %1 with a few words of text").arg(i).toStdString());
    QByteArray bytes;
    TovraWire::toByteArray(body, &bytes);
    return bytes;
}

// The caller owns the records. One batch serves both insert paths in all rounds, so that they
// write the same values.
QList<TovraMessage *> makeBatch(TovraConvo *convo)
{
    QList<TovraMessage *> batch;
    batch.reserve(kMessages);
    for (int i = 0; i < kMessages; ++i) {
        // Ten messages share each second and differ in the microseconds: i = 27 gives timestamp
        // 1700000002 and usec 7000. Sorting by timestamp and then usec, as queryOnly() does,
        // therefore gives back the order of the index.
        auto *m = new TovraInbox(TovraMessage::Undownloaded, false,
            QStringLiteral("msg-%1").arg(i, 40, 10, QLatin1Char('0')), convo->vGroupID, 1000, 0,
            1700000000 + i / 10, (i % 10) * 1000,
            QStringLiteral("app-hash-0123456789abcdef0123456789abcdef"),
            QStringLiteral("user-hash-0123456789abcdef0123456789abcdef"), 100000 + i);
        m->convo = convo;
        m->bodyKey = QByteArray(33, 'k');
        m->bodyText = QStringLiteral("message number %1 with a few words of text").arg(i);
        m->bodyData = textBody(i);
        m->ttl = 3600;
        m->destructTime = m->timestamp + 3600;
        batch.append(m);
    }
    return batch;
}

// Both insert paths write the same message ids, and rawInsert() numbers its rows from 1 each time,
// so the table has to be emptied before each of them. main() calls this outside the timed parts.
void clearMessages()
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    TovraDBAdapter::executeStatement(QStringLiteral("DELETE FROM Tovra_Message"));
}

// The same 25 columns and values as the model writes, with positional binding.
qint64 rawInsert(const QList<TovraMessage *> &batch, qint32 convoRowId)
{
    // The clock starts before the lock and the prepare, so both are part of the raw figure, as are
    // building and binding the values of each row.
    QElapsedTimer timer;
    timer.start();
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlDatabase db = TovraDBAdapter::database();
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "INSERT INTO Tovra_Message (_id,msgID,vGroupID,state,class,readTimestamp,timestamp,"
        "usec,type,senderAppID,senderUserID,bodyKey,bodyText,bodyData,ttl,needsSync,"
        "destructTime,isRead,bor,convo,appSender,userSender,tMsgID,isMsgStarred,msgFileName) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    // One transaction spans the whole batch; without it the database would commit after each row,
    // and the figure would mostly show the cost of commits.
    db.transaction();
    int id = 1;
    for (const TovraMessage *m : batch) {
        // The values are bound by position, so their order must follow the column list above
        // exactly; a column added there needs a placeholder and a value at the same place here.
        // The typed empty variants bind as NULL for appSender, userSender and tMsgID.
        const QVariantList values = { id++, m->msgID, m->vGroupID, 1, 1, qint64(m->readTimestamp),
            qint64(m->timestamp), m->usec, m->type, m->senderAppID, m->senderUserID, m->bodyKey,
            m->bodyText, m->bodyData, qint64(m->ttl), 0, qint64(m->destructTime), 0, qint64(m->bor),
            convoRowId, QVariant(QVariant::Int), QVariant(QVariant::Int),
            QVariant(QVariant::String), 0, m->msgFileName };
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values.at(i));
        query.exec();
    }
    db.commit();
    return timer.nsecsElapsed();
}

// The same objects are inserted again in each round, so their ids are put back to -1 first,
// outside the timed part, and no round starts with ids left from an earlier one.
qint64 modelInsert(const QList<TovraMessage *> &batch)
{
    for (TovraMessage *m : batch)
        m->id = -1;
    QElapsedTimer timer;
    timer.start();
    TovraMessage::bulkInsert(batch, true);
    return timer.nsecsElapsed();
}

// The conversation's own load: one ordered query, one record per row, each listed.
qint64 loadConversation(TovraConvo *convo, int *loaded)
{
    // Without this reset a second round would find the conversation marked as loaded.
    convo->messagesLoaded = false;
    QElapsedTimer timer;
    timer.start();
    convo->getMessages();
    // Taken before the clean-up, so that emptying the list and deleting the records do not count
    // towards the load.
    const qint64 elapsed = timer.nsecsElapsed();
    *loaded = convo->messageList.count();
    const QList<TovraDBObject *> items = convo->messageList.getItems(true);
    convo->messageList.clear();
    qDeleteAll(items);
    return elapsed;
}

// The same query with every column read and nothing built: the floor of a load.
qint64 queryOnly(TovraConvo *convo)
{
    QElapsedTimer timer;
    timer.start();
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    // Rows are visited once in order, so the query need not keep earlier ones for going back. This
    // has to be set before the query is executed.
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("SELECT * from Tovra_Message WHERE convo=? ORDER BY timestamp, usec"));
    query.addBindValue(convo->id);
    query.exec();
    const int columns = query.record().count();
    // The count only gives the loop a use for each value it fetches; the result itself is not
    // reported.
    qint64 touched = 0;
    while (query.next())
        for (int i = 0; i < columns; ++i)
            touched += query.value(i).isNull() ? 0 : 1;
    Q_UNUSED(touched)
    return timer.nsecsElapsed();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Bench::TemporaryStore store;
    if (!store.open())
        return 1;
    auto *convo
        = new TovraConvo(QStringLiteral("Gbench"), QString(), {}, 3600, TovraConvo::Group, true, 0);
    const QList<TovraMessage *> batch = makeBatch(convo);

    qint64 bestRaw = std::numeric_limits<qint64>::max();
    qint64 bestModel = std::numeric_limits<qint64>::max();
    // The model's insert comes last in each round, so when the loop ends the table holds the
    // 10,000 rows it wrote, and these are what the load and query rounds below read.
    for (int round = 0; round < kRounds; ++round) {
        clearMessages();
        bestRaw = std::min(bestRaw, rawInsert(batch, convo->id));
        clearMessages();
        bestModel = std::min(bestModel, modelInsert(batch));
    }
    int loaded = 0;
    qint64 bestLoad = std::numeric_limits<qint64>::max();
    // A load changes no rows and drops its records again, so each round starts from the same
    // state.
    for (int round = 0; round < kRounds; ++round)
        bestLoad = std::min(bestLoad, loadConversation(convo, &loaded));

    qint64 bestQuery = std::numeric_limits<qint64>::max();
    for (int round = 0; round < kRounds; ++round)
        bestQuery = std::min(bestQuery, queryOnly(convo));

    QTextStream out(stdout);
    out << "bulk insert of " << kMessages << " messages (best of " << kRounds << ")\n";
    out << "  raw prepared inserts: " << bestRaw / 1000000.0 << " ms\n";
    out << "  data model bulkInsert: " << bestModel / 1000000.0 << " ms\n";
    // The ratio is raw time over model time, so higher is better for the model: 200 ms raw against
    // 250 ms gives 0.8, and 0.5 means that the model takes twice as long.
    out << "  ratio raw/model: " << double(bestRaw) / double(bestModel) << " (target >= 0.5)\n";
    out << "load of a conversation with " << loaded << " messages: " << bestLoad / 1000000.0
        << " ms (target < 100 ms); the query alone: " << bestQuery / 1000000.0 << " ms\n";

    qDeleteAll(batch);
    return 0;
}
