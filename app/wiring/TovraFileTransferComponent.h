/*
 * Holds the file transfer service by value and passes sign-in, scheduling and command calls to it,
 * handing back the service's own answers.
 */
#pragma once

#include "core/runtime/TovraRuntimeHost.h"
#include "transfer/TovraFileTransferService.h"

// File transfer: uploads and downloads of the encrypted contents of file messages.
class TovraFileTransferComponent : public TovraFileTransferApi
{
public:
    explicit TovraFileTransferComponent(TovraWorkerBase::ThreadStart start)
        : m_service(nullptr, start)
    { }
    // The component keeps ownership: callers must not delete the service, nor use it after the
    // component is destroyed.
    TovraFileTransferService *fileTransferService() override { return &m_service; }
    void startThreads() override { m_service.startThread(); }
    bool login(const QString &bucketId, const QString &key, const QString &secret,
        const QString &url) override
    {
        return m_service.login(bucketId, key, secret, url);
    }
    bool logout() override { return m_service.logout(); }
    bool scheduleUpload(TovraCore::TovraConvo *convo, const QString &newName,
        const TovraCore::FileInfo &info) override
    {
        return m_service.scheduleUpload(convo, newName, info);
    }
    bool scheduleDownload(const QString &guid, const QByteArray &key, const QString &newName,
        bool showStatus, bool openAfter) override
    {
        return m_service.scheduleDownload(guid, key, newName, showStatus, openAfter);
    }
    // The interface carries the command as a plain int. The cast does not check it, so callers
    // must pass a value of FileTransferCommand.
    bool command(int command, const QString &guid) override
    {
        return m_service.command(TovraFileTransferService::FileTransferCommand(command), guid);
    }

private:
    TovraFileTransferService m_service;
};
