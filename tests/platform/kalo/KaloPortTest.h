#pragma once
// What the transport's tests share: owning handles of the layer's queues and events, and a fixture
// with a port whose events go to a queue of its own, linking to a peer that shows a test
// certificate the layer trusts.

#include "platform/kalo/Kalo.h"
#include "support/TestCertificate.h"

#include <QtTest/QtTest>

#include <memory>

struct QueueCloser
{
    void operator()(KaloNetQueue *queue) const { KaloNetQueueClose(queue); }
};
using Queue = std::unique_ptr<KaloNetQueue, QueueCloser>;

struct EventReleaser
{
    void operator()(KaloNetEvent *event) const { KaloNetQueueReleaseEvent(event); }
};
using Event = std::unique_ptr<KaloNetEvent, EventReleaser>;

// The helpers fail the running test where the layer refuses (QVERIFY in a void function).
class KaloPortTest : public QObject
{
protected:
    // The layer trusts certificate (the one its peer shows); kept for the peers.
    void trustCertificate(const TestCertificate &certificate)
    {
        m_certificate = certificate;
        QVERIFY(m_certificate.isValid());
        const QByteArray pem = m_certificate.certificate.toPem();
        QCOMPARE(KaloSetTrustedCertificates(pem.constData(), size_t(pem.size())), KALO_OK);
    }

    // A new port on any local port, its events on m_queue.
    void openPort()
    {
        m_port = KaloPortCreate(0);
        QVERIFY(m_port);
        m_queue.reset(KaloNetQueueCreate());
        QCOMPARE(KaloPortSetQueue(m_port, m_queue.get(), 0), KALO_OK);
    }

    void closePort()
    {
        if (m_port)
            KaloPortClose(m_port);
        m_port = nullptr;
        m_queue.reset();
    }

    TestCertificate m_certificate;
    KaloPort *m_port = nullptr;
    Queue m_queue;
};
