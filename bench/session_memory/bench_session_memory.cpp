// The memory a signed-in session holds. A store of 100,000 messages in 100 conversations (text,
// file and call messages) with 500 users is opened and loaded the way sign-in loads it; then both
// conversation models and the user directory are attached, every role of one conversation's rows
// is read, everything is detached and the store closed. Three such cycles; prints VmRSS and VmHWM
// after each step, the bytes per message the data model and the view models add, and the growth
// from cycle to cycle. The reaper's clock is moved past its delay after each close, so that the
// released records are really deleted before the last figure of a cycle. Asserts nothing.

#include "core/api/TovraDatabaseLoadContext.h"
#include "core/control/TovraAudioVideoControlMessage.h"
#include "core/model/FileInfo.h"
#include "core/model/ModelTestSupport.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraSecureFileTransferMessage.h"
#include "core/store/StoreTestSupport.h"
#include "support/TovraTestHosts.h"
#include "ui/models/ConvoItem.h"
#include "ui/models/ConvoModel.h"
#include "ui/models/ConvoTestSupport.h"
#include "ui/models/MessageModel.h"
#include "ui/models/TovraUserDirectoryModel.h"
#include "ui/models/TovraViewModelHost.h"

#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

#include <malloc.h>
#include <memory>

using TovraCore::TovraConvo;
using TovraCore::TovraInbox;
using TovraCore::TovraMessage;
using TovraCore::TovraUser;

namespace {

// The 100 conversations of 1,000 messages make the 100,000 rows of the store. The member
// arithmetic in fillStore() also depends on these counts.
constexpr int kUsers = 500;
constexpr int kConvos = 100;
constexpr int kMessagesPerConvo = 1000;
constexpr int kCycles = 3;
constexpr int kGroupSize = 5;
// Before the fixture's clock, and never expiring, so that the sign-in clean-up keeps them all.
constexpr qint32 kFirstTime = 1690000000;

// A front end with no engine and nothing open.
class NoFrontEnd : public TovraViewModelHost
{
public:
    QQmlContext *rootContext() const override { return nullptr; }
    bool isAutoUnlockMessages() const override { return true; }
    std::optional<QString> chatMsgBubbleStatusCheckImgSrc() const override { return QString(); }
    void checkConvoVerificationState() override { }
    ConvoItem *currentItem() const override { return nullptr; }
    void refreshCurrentConvo() override { }
    void clearCurrentConvo() override { }
    void showMessageNotification(bool, TovraCore::TovraInbox *) override { }
};

// One sample in kB. The zeros remain if the status file cannot be opened or lacks the field.
struct Memory
{
    qint64 rssKb = 0;
    qint64 hwmKb = 0;
};

Memory readMemory()
{
    Memory memory;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return memory;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Guards the at(1) below: the empty piece after the last newline has only one field. A
        // line such as "VmRSS:   51200 kB" simplifies to three, with the number in the second.
        if (fields.size() < 2)
            continue;
        if (fields.at(0) == "VmRSS:")
            memory.rssKb = fields.at(1).toLongLong();
        else if (fields.at(0) == "VmHWM:")
            memory.hwmKb = fields.at(1).toLongLong();
    }
    return memory;
}

// Released records are deleted by a later release once their delay has passed.
class SweepTrigger : public TovraDBObject
{
public:
    void emptyHook() override { }
};

// The time the reaper sees once main() has installed its hook. It moves only in
// reapReleasedRecords(), so no record comes due because a cycle happened to run long.
qint64 s_reapClock = 1700000000;

void reapReleasedRecords()
{
    // The clock must move before the release, because it is the release that looks for records
    // whose delay has passed. Four calls in a run, one after filling and one per cycle, take it to
    // 1700014400.
    s_reapClock += 3600;
    (new SweepTrigger)->reap();
}

// Deferred deletions and the data model's delayed reaping run before a figure is taken.
void settle()
{
    // Deferred deletions are sent explicitly because processEvents() does not deliver those posted
    // outside a running event loop. Repeating the pair lets objects deleted in one pass queue
    // further work for the next.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    // Freed memory goes back to the system, so that VmRSS shows what is live rather than what the
    // allocator kept.
    malloc_trim(0);
}

// Builds one unsaved record, which the caller owns. The conversation must already have its row id,
// since that id goes into the message id.
TovraInbox *message(TovraConvo *convo, TovraUser *sender, int index)
{
    // The highest index, 999, gives 1690012987, still well before the reaper's clock.
    const qint32 time = kFirstTime + index * 13;
    // Index 18 is a file, 19 a call and 20 a text again.
    const int kind = index % 10; // 8 of 10 text, 1 file, 1 call
    const qint32 type = kind == 8 ? TovraMessage::TypeFile
        : kind == 9               ? TovraMessage::TypeCall
                                  : TovraMessage::TypeText;
    // Eight digits of conversation id, a dash and 31 digits of index make 40 characters. Message
    // 12 of conversation 7 starts with 00000007-, so equal indexes in different conversations do
    // not collide.
    auto *m = new TovraInbox(TovraMessage::Downloaded, false,
        QStringLiteral("%1-%2")
            .arg(convo->id, 8, 10, QLatin1Char('0'))
            .arg(index, 31, 10, QLatin1Char('0')),
        convo->vGroupID, type, 0, time, (index % 7) * 1000,
        QStringLiteral("app-hash-0123456789abcdef0123456789abcdef"), sender->userIDHash, index);
    m->convo = convo;
    m->bodyKey = QByteArray(33, 'k');
    m->ttl = 0;
    m->destructTime = 0;
    if (kind == 8) {
        TovraCore::FileInfo file;
        file.name = QStringLiteral("picture-%1.png").arg(index);
        file.metadata.mimeType = QStringLiteral("image/png");
        file.metadata.size = 120000 + index;
        file.metadata.hasImageMeta = true;
        file.metadata.height = 800;
        file.metadata.width = 1200;
        // The entry's name combines conversation and index, so that each file message holds
        // strings of its own and the memory figure is not lowered by sharing.
        file.metadata.cloudEntries.append(
            { QStringLiteral("guid-%1-%2").arg(convo->id).arg(index), QByteArray(32, 'f'), 0 });
        m->msgClass = TovraMessage::ClassFile;
        m->bodyData = TovraCore::TovraSecureFileTransferMessage({ file }).serialize(convo);
    } else if (kind == 9) {
        m->msgClass = TovraMessage::ClassCall;
        m->bodyText = QStringLiteral("call");
        // The last argument runs from 60 upwards and wraps after 600 messages: index 19 gives 79,
        // and so does index 619.
        m->bodyData = TovraCore::TovraAudioVideoControlMessage(
            1, QStringLiteral("start-%1").arg(index), 60 + index % 600)
                          .serialize({});
    } else {
        m->msgClass = TovraMessage::ClassText;
        m->bodyText = QStringLiteral("message %1 of a long conversation, with a few words of text")
                          .arg(index);
    }
    return m;
}

// Half one-to-one conversations, a quarter groups, a quarter rooms; groups and rooms synchronized
// so that the models list them.
bool fillStore()
{
    // The users are created and saved first because the conversations take their members from this
    // list. A false return leaves the store partly filled, and main() then ends the run.
    QList<TovraUser *> users;
    for (int i = 0; i < kUsers; ++i) {
        TovraUser *user
            = ConvoTest::contact(QStringLiteral("user%1").arg(i, 3, 10, QLatin1Char('0')));
        if (!user)
            return false;
        user->firstName = QStringLiteral("First%1").arg(i);
        user->lastName = QStringLiteral("Last%1").arg(i);
        user->timeLastActive = kFirstTime + i;
        user->dirty = true;
        user->Save();
        users.append(user);
    }
    for (int c = 0; c < kConvos; ++c) {
        TovraConvo *convo = nullptr;
        QList<TovraUser *> members;
        // Conversations 0 to 49 are one-to-one with the user of the same number. That contact is
        // the only entry in members, so all messages there come from the other side.
        if (c < kConvos / 2) {
            members = { users.at(c) };
            convo = ConvoTest::oneToOne(users.at(c));
        } else {
            // Each group takes the next five users: conversation 50 gets 250 to 254 and
            // conversation 99 gets 495 to 499. The remainder changes nothing with the present
            // counts but keeps the index in range if they grow.
            for (int k = 0; k < kGroupSize; ++k)
                members.append(users.at((c * kGroupSize + k) % kUsers));
            // Odd numbers become rooms and even ones groups, which gives 25 of each among
            // conversations 50 to 99.
            const int type = c % 2 ? TovraConvo::Room : TovraConvo::Group;
            convo = ConvoTest::groupOrRoom(QStringLiteral("%1%2")
                                               .arg(type == TovraConvo::Room ? 'R' : 'G')
                                               .arg(c, 40, 10, QLatin1Char('0')),
                type, QStringLiteral("Conversation %1").arg(c), members);
            if (!ConvoTest::synchronize(convo))
                return false;
        }
        // An id of -1 means the conversation has no row; its messages could not refer to it, and
        // their own ids are built from it.
        if (!convo || convo->id == -1)
            return false;
        QList<TovraMessage *> batch;
        batch.reserve(kMessagesPerConvo);
        // Senders take turns: in a group of five, message 7 comes from member 2.
        for (int i = 0; i < kMessagesPerConvo; ++i)
            batch.append(message(convo, members.at(i % members.size()), i));
        // Writing and deleting one conversation at a time keeps at most 1,000 of these records
        // alive, rather than all 100,000.
        TovraMessage::bulkInsert(batch, true);
        qDeleteAll(batch);
    }
    return true;
}

bool openStore()
{
    StoreTest::RecordingListener listener;
    bool lockFailed = false;
    return TovraDBAdapter::initializeDB(0, StoreTest::testKey(), &lockFailed, &listener);
}

// Counts what the load really put into the message lists, so the bytes per message are divided by
// records in memory and not by the number written.
int loadedMessages()
{
    int count = 0;
    for (TovraDBObject *object : getConvoList()->getItems(true))
        if (auto *convo = dynamic_cast<TovraConvo *>(object))
            count += convo->messageList.count();
    return count;
}

// Some values may be built only when a role is asked for, so reading them all brings that cost
// into the next figure. The roles must stay consecutive between the two named ends.
void readAllRows(MessageModel *model)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row);
        for (int role = MessageModel::MsgRole; role <= MessageModel::StrippedProcessedMsgRole;
             ++role)
            model->data(index, role);
    }
}

// Writes to a stream it does not own, so the stream must outlive it. The samples that step()
// returns are subtracted from each other in main().
class Report
{
public:
    explicit Report(QTextStream &out)
        : m_out(out)
    { }

    Memory step(const char *name)
    {
        // Settling comes before the reading, so that objects waiting for deletion and freed pages
        // do not count as held memory.
        settle();
        const Memory memory = readMemory();
        // The field width stays in force until changed, so it is set back to 0 after the name;
        // otherwise the figures would be padded too.
        m_out << "  " << qSetFieldWidth(34) << Qt::left << name << qSetFieldWidth(0) << "VmRSS "
              << memory.rssKb << " kB, VmHWM " << memory.hwmKb << " kB\n";
        m_out.flush();
        return memory;
    }

private:
    QTextStream &m_out;
};

} // namespace

int main(int argc, char **argv)
{
    // Has to happen before the application object is constructed, which is when the platform
    // plugin is chosen. A value already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QTextStream out(stdout);

    ModelTest::Fixture fixture;
    const bool ready = fixture.setUp();
    // From here on the reaper's time stands still between calls of reapReleasedRecords().
    TovraTestHosts::shared().store.on_reapClockSeconds = [] { return s_reapClock; };
    if (!ready || !fixture.openDatabase()) {
        QTextStream(stderr) << "could not set up the signed-in session\n";
        return 1;
    }
    if (!TovraUser::getSelfUser() || !fillStore()) {
        QTextStream(stderr) << "could not fill the store\n";
        return 1;
    }
    // Everything used for filling is released, reaped and settled before the first cycle, so that
    // it does not raise that cycle's starting figure.
    fixture.closeDatabase();
    reapReleasedRecords();
    settle();
    out << "session of " << kConvos * kMessagesPerConvo << " stored messages in " << kConvos
        << " conversations, " << kUsers << " users\n";

    NoFrontEnd host;
    Report report(out);
    QList<qint64> closedRss;
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
        out << "cycle " << cycle << "\n";
        const Memory before = report.step("before sign-in");
        if (!openStore()) {
            QTextStream(stderr) << "could not open the store\n";
            return 1;
        }
        const Memory opened = report.step("store opened");
        {
            // The load runs directly on this thread, and its context is gone before the next
            // sample, which therefore shows the data model without it.
            TovraDatabaseLoadContext load;
            load.processLocal();
        }
        const int messages = loadedMessages();
        const Memory loaded = report.step("loaded as at sign-in");
        Memory read;
        {
            // The models live in a block of their own, so they are destroyed before the "view
            // models detached" sample and before the store is closed.
            ConvoModel rooms(nullptr, true, &host);
            ConvoModel convos(nullptr, false, &host);
            TovraUserDirectoryModel directory;
            convos.setConvoList(getConvoList());
            rooms.setConvoList(getConvoList());
            directory.setUserList(tovraUserList());
            report.step("view models attached");
            // Can be null when no conversation is listed, hence the checks here and in the printed
            // line.
            ConvoItem *first = convos.itemAt(0);
            if (first && first->messageModel())
                readAllRows(first->messageModel());
            // Taken while the models are still attached, so the difference from the loaded sample
            // covers the models and what reading one conversation created.
            read = report.step("one conversation read");
            out << "    rows: " << convos.count() << " conversations, " << rooms.count()
                << " rooms, " << directory.count() << " people, "
                << (first && first->messageModel() ? first->messageModel()->count() : 0)
                << " messages read\n";
            // The models leave the shared lists while the store is open and the records in them
            // still exist.
            convos.detachConvoList();
            rooms.detachConvoList();
            directory.detachUserList();
        }
        report.step("view models detached");
        // Closing comes before reaping, because the session's records must be released before the
        // moved clock can make them due.
        fixture.closeDatabase();
        report.step("store closed");
        reapReleasedRecords();
        const Memory closed = report.step("released records reaped");
        closedRss.append(closed.rssKb);
        // Turns kB into bytes per message: growth of 50,000 kB over 100,000 messages gives 512
        // bytes. With nothing loaded the factor is 0, which avoids a division by zero.
        const double perMessage = messages > 0 ? 1024.0 / messages : 0;
        // Both differences are spread over all loaded messages, although the rows of only one
        // conversation were read, so the view model figure is not the cost of a message on
        // display.
        out << "    " << messages << " messages loaded; bytes per message: data model "
            << (loaded.rssKb - opened.rssKb) * perMessage << ", view models "
            << (read.rssKb - loaded.rssKb) * perMessage << "\n";
        out << "    held after the cycle: " << closed.rssKb - before.rssKb
            << " kB; records waiting to be reaped: " << TovraDBObject::pendingReapCount() << "\n";
    }
    // The first cycle's end is the baseline, so memory that is set up once and then kept does not
    // count as growth. With closing figures of 80,000, 80,400 and 80,500 kB the result is 500 kB.
    out << "growth of VmRSS after reaping, cycle 1 to " << kCycles << ": "
        << closedRss.last() - closedRss.first() << " kB\n";
    fixture.tearDown();
    return 0;
}
