// The file-transfer service under the stress harness, against the deployment's object store:
// uploads (over the network) and downloads of files this device holds already (no request),
// handed over from several threads while sign-in, sign-out and retries come from everywhere, the
// status reports calling back into the service, and the service destroyed in the middle. Each
// transfer reports "complete" or "canceled" at most once; one still waiting when the service goes
// is dropped with it and reports nothing afterwards.

#include "core/api/TovraCertificatePins.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraDirectories.h"
#include "platform/tovracore/TovraCore.h"
#include "support/deployment/TovraDeploymentStorage.h"
#include "support/stress/ServiceStress.h"
#include "transfer/TovraAttachmentCrypto.h"
#include "transfer/TovraFileTransferService.h"
#include "transfer/TovraFileTransferThread.h"

#include <QHash>
#include <QStandardPaths>
#include <QUuid>
#include <QtTest>

#include <memory>
#include <vector>

using TovraCore::FileInfo;
using tovratest::TovraDeploymentStorage;

namespace {

constexpr int kThreads = 4;
constexpr int kOpsPerThread = 60;

struct Piece
{
    QString guid;
    QByteArray key;
    FileInfo upload; // even pieces
    QString target; // odd pieces: where the download is decrypted to
};

class TransferAdapter
{
public:
    using Service = TovraFileTransferService;
    TransferAdapter(TovraDeploymentStorage &store, const QString &root, int pieces)
        : m_store(store)
        , m_root(root)
        , m_pieces(pieces)
    { }

    std::unique_ptr<Service> make()
    {
        m_byGuid.clear();
        m_plan.clear();
        for (int id = 0; id < m_pieces; ++id) {
            Piece piece = encrypted(id);
            m_byGuid.insert(piece.guid, id);
            m_plan.push_back(piece);
        }
        auto service = std::make_unique<TovraFileTransferService>();
        // The service's reports come queued, on this thread, where the map of guids is made.
        QObject::connect(
            service.get(), &TovraFileTransferService::statusChanged, service.get(),
            [this](const QString &uuid, const QString &status) {
                if (status != QLatin1String("complete") && status != QLatin1String("canceled"))
                    return;
                const int id = m_byGuid.value(uuid, -1);
                m_end.report(id);
            },
            Qt::DirectConnection);
        return service;
    }
    QList<QThread *> threadsOf(Service &s) { return { s.worker()->thread() }; }
    bool login(Service &s)
    {
        return s.login(m_store.bucket(), m_store.accessKeyId(), m_store.secret(), m_store.url());
    }
    bool logout(Service &s) { return s.logout(); }
    bool settle(Service &s)
    {
        return login(s)
            && tovratest::waitUntil([&] { return s.serviceState() == ServiceLoggedIn; }, 10000);
    }
    bool reset(Service &s)
    {
        return s.command(TovraFileTransferService::RetryUpload, m_plan.front().guid);
    }
    bool start(Service &s, int id, const stress::EndFn &end)
    {
        m_end.set(end);
        const Piece &piece = m_plan[size_t(id)];
        if (id % 2 == 0)
            return s.scheduleUpload(nullptr, attachment(piece.guid), piece.upload);
        return s.scheduleDownload(piece.guid, piece.key, piece.target, true, false);
    }
    stress::AtDestroy atDestroy() const { return stress::AtDestroy::Drops; }
    void destroy(std::unique_ptr<Service> &service) { service.reset(); }

private:
    QString attachment(const QString &name) const
    {
        return runtimeAttachmentFilesDir().absoluteFilePath(name);
    }
    // A small file encrypted into the attachments folder, as a sent file is kept.
    Piece encrypted(int id)
    {
        Piece piece;
        piece.guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString plain = m_root + QStringLiteral("/plain-") + piece.guid;
        QFile file(plain);
        const QByteArray contents = QByteArray("piece ") + QByteArray::number(id);
        if (file.open(QIODevice::WriteOnly))
            file.write(contents);
        file.close();
        piece.key = cfDataToQByteArray(randomGCMKey(), true);
        piece.upload.name = piece.guid + QStringLiteral(".txt");
        piece.upload.metadata.size = contents.size();
        piece.upload.metadata.fileHash = encryptFileGCM(piece.key, plain, attachment(piece.guid));
        TovraCore::CloudFileEntry entry;
        entry.guid = piece.guid;
        entry.key = piece.key;
        piece.upload.metadata.cloudEntries.append(entry);
        piece.target = m_root + QStringLiteral("/saved-") + piece.guid;
        QFile::remove(plain);
        return piece;
    }

    TovraDeploymentStorage &m_store;
    const QString m_root;
    const int m_pieces;
    QHash<QString, int> m_byGuid;
    std::vector<Piece> m_plan;
    // Set by the callers' threads, read where the ends are reported.
    stress::RoundEnd m_end;
};

} // namespace

class tst_TovraFileTransferServiceStress : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void transfersEndAtMostOnceThroughSignOutsAndDestroy();

private:
    TestCertificate m_certificate;
    std::unique_ptr<TovraDeploymentStorage> m_store;
    QTemporaryDir m_root;
};

void tst_TovraFileTransferServiceStress::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_root.isValid());
    runtimeSetupDirectories(m_root.path());
    m_certificate = makeTestCertificate(QStringLiteral("localhost"), true);
    QVERIFY(m_certificate.isValid());
    TovraCertificatePins::setPins({ m_certificate.certificate });
    m_store = std::make_unique<TovraDeploymentStorage>(m_certificate);
    QVERIFY(m_store->start());
}

void tst_TovraFileTransferServiceStress::transfersEndAtMostOnceThroughSignOutsAndDestroy()
{
    stress::Plan plan;
    plan.threads = kThreads;
    plan.opsPerThread = kOpsPerThread;
    // Numbers past the callers': the quiet piece and the last burst.
    TransferAdapter adapter(*m_store, m_root.path(),
        kThreads * kOpsPerThread + 1 + plan.lastBurst); // and the quiet piece
    const stress::Outcome outcome = stress::run(adapter, plan);
    QVERIFY2(outcome.ok(), qPrintable(outcome.text()));
    qInfo("%s", qPrintable(outcome.text()));
}

QTEST_GUILESS_MAIN(tst_TovraFileTransferServiceStress)
#include "tst_TovraFileTransferServiceStress.moc"
