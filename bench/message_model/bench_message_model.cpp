// The message list of a 10,000-message conversation loaded from the store: the time from
// attaching the model until every role of the first 50 rows (what a screen shows first) has been
// read, and the time until every role of every row has been read. Prints the figures; asserts
// nothing.

#include "bench/support/BenchStore.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraMessage.h"
#include "ui/models/MessageModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <limits>

using TovraCore::TovraConvo;
using TovraCore::TovraInbox;
using TovraCore::TovraMessage;

namespace {

constexpr int kMessages = 10000;
constexpr int kFirstRows = 50;
constexpr int kRounds = 3;
constexpr double kTargetMs = 100.0;

// Fills the store that measure() later loads from. The records built here are only a means of
// writing rows: they are deleted after the insert, so what the model shows comes from
// getMessages() and not from these objects.
void storeConversation(TovraConvo *convo)
{
    QList<TovraMessage *> batch;
    batch.reserve(kMessages);
    for (int i = 0; i < kMessages; ++i) {
        // The index makes each id unique and each timestamp 7 seconds later than the one before,
        // so time order is index order. For i = 12 the id ends in 12 after 38 zeros, the timestamp
        // is 1700000084 and the next argument is 2000.
        auto *m = new TovraInbox(TovraMessage::Downloaded, false,
            QStringLiteral("msg-%1").arg(i, 40, 10, QLatin1Char('0')), convo->vGroupID, 1000, 0,
            1700000000 + i * 7, (i % 10) * 1000,
            QStringLiteral("app-hash-0123456789abcdef0123456789abcdef"),
            QStringLiteral("user-hash-0123456789abcdef0123456789abcdef"), 100000 + i);
        m->convo = convo;
        m->msgClass = TovraMessage::ClassText;
        m->bodyKey = QByteArray(33, 'k');
        m->bodyText = QStringLiteral("message number %1 with a few words\nof text").arg(i);
        m->ttl = 3600;
        m->destructTime = m->timestamp + 3600;
        batch.append(m);
    }
    // The insert reads the objects, so they can be deleted only after it returns; the batch stays
    // owned by this function.
    TovraMessage::bulkInsert(batch, true);
    qDeleteAll(batch);
}

// Relies on the roles being consecutive enum values from MsgRole to StrippedProcessedMsgRole; a
// role added after the last one would go unmeasured. Rows are counted from 0, so the caller must
// keep the count within rowCount().
void readRows(const MessageModel &model, int rows)
{
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model.index(row);
        for (int role = MessageModel::MsgRole; role <= MessageModel::StrippedProcessedMsgRole;
             ++role)
            model.data(index, role);
    }
}

// One fresh load of the conversation's records, then the model over them.
void measure(TovraConvo *convo, qint64 *firstRowsNs, qint64 *allRowsNs, int *rows)
{
    // With the flag cleared, getMessages() loads the conversation again in each round. Both lines
    // come before the timer, so the database load is in neither figure.
    convo->messagesLoaded = false;
    convo->getMessages();
    {
        MessageModel model(nullptr, nullptr);
        QElapsedTimer timer;
        timer.start();
        model.setMessageList(&convo->messageList);
        // The timer runs on through both reads, so the second figure includes the first, and rows
        // 0 to 49 are read twice in it.
        readRows(model, std::min(kFirstRows, model.rowCount()));
        *firstRowsNs = timer.nsecsElapsed();
        readRows(model, model.rowCount());
        *allRowsNs = timer.nsecsElapsed();
        *rows = model.rowCount();
        // The model lets go of the list, and is destroyed at the end of this block, before the
        // records it points to are deleted below.
        model.shutDown();
    }
    // The pointers are taken out before the list is cleared, since afterwards nothing else here
    // could reach the records to delete them.
    const QList<TovraDBObject *> items = convo->messageList.getItems(true);
    convo->messageList.clear();
    qDeleteAll(items);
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
    storeConversation(convo);

    qint64 bestFirst = std::numeric_limits<qint64>::max();
    qint64 bestAll = std::numeric_limits<qint64>::max();
    int rows = 0;
    for (int round = 0; round < kRounds; ++round) {
        qint64 first = 0, all = 0;
        measure(convo, &first, &all, &rows);
        // The two minima are independent and may come from different rounds.
        bestFirst = std::min(bestFirst, first);
        bestAll = std::min(bestAll, all);
    }

    // Nanoseconds to milliseconds: 25,000,000 ns gives 25 ms, printed below with a ratio of 0.25
    // to the target.
    const double firstMs = bestFirst / 1000000.0;
    QTextStream out(stdout);
    out << "message list of " << rows << " stored messages (best of " << kRounds << ")\n";
    out << "  attach and read every role of rows 0-" << kFirstRows - 1 << ": " << firstMs
        << " ms (target < " << kTargetMs << " ms, ratio " << firstMs / kTargetMs << ")\n";
    out << "  attach and read every role of all rows: " << bestAll / 1000000.0 << " ms\n";

    return 0;
}
