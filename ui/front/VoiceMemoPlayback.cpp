/*
 * Takes a voice memo from its encrypted file to the audio device under one state value that QML
 * watches. load() leads from NotLoaded through Loading, and loadAudioFile() decrypts the file,
 * keeps its WAVE header and leaves the samples in m_samples, which gives Playback. play() needs
 * that state; it derives the format from the header and lets QAudioOutput pull from m_samples.
 * From then on the output's own notifications set Playing, Paused and Idle. After a memo ends the
 * state is Idle, and load() returns it to Playback for another play().
 */
#include "ui/front/VoiceMemoPlayback.h"

#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "transfer/TovraAttachmentCrypto.h"
#include "transfer/TovraCloudTransferMgr.h"
#include "ui/TovraUiLog.h"
#include "ui/front/WaveFile.h"

#include <QAudioOutput>
#include <QFileInfo>

VoiceMemoPlayback::VoiceMemoPlayback(QQuickItem *parent)
    : QQuickItem(parent)
    , m_download([](const QString &guid, const QByteArray &key, const QString &path) {
        return runtimeScheduleDownload(guid, key, path, false, false);
    })
{
    qRegisterMetaType<QAudio::State>("QAudio::State");
    m_retryTimer.setInterval(kRetryIntervalMs);
    connect(&m_retryTimer, &QTimer::timeout, this, &VoiceMemoPlayback::loadAudioFile);
}

VoiceMemoPlayback::~VoiceMemoPlayback()
{
    reset();
    dropOutput();
    if (m_samples.isOpen())
        m_samples.close();
}

void VoiceMemoPlayback::setState(State state)
{
    m_state = state;
    emit stateChanged();
}

void VoiceMemoPlayback::setSource(const QString &source)
{
    m_source = source;
    emit sourceChanged();
}

void VoiceMemoPlayback::setKey(const QString &key)
{
    m_key = key;
    emit keyChanged();
}

void VoiceMemoPlayback::setDuration(int duration)
{
    m_duration = duration;
    emit durationChanged();
}

// Two hex digits make one byte: "0aff" becomes the bytes 10 and 255.
QByteArray VoiceMemoPlayback::keyBytes() const
{
    return QByteArray::fromHex(m_key.toUtf8());
}

void VoiceMemoPlayback::dropOutput()
{
    if (!m_output)
        return;
    QAudioOutput *output = m_output;
    // The handler is still connected here, so stopping a playing output enters Idle before the
    // caller sets its own state.
    output->stop();
    output->disconnect(this);
    // Deferred, because a stateChanged listener can lead here from within the output's own signal.
    output->deleteLater();
    m_output = nullptr;
}

void VoiceMemoPlayback::load(QString guid, QString key, QString defaultName)
{
    Q_UNUSED(defaultName)
    if (m_state == Idle) {
        enter(Playback); // the samples of an earlier load are still in memory
        return;
    }
    if (m_state != NotLoaded)
        return;
    enter(Loading);
    m_filePath = guid;
    if (guid.isEmpty())
        return;
    // The id comes from a peer's message: it names a local file only in the form transfers accept.
    if (!TovraCore::TovraCloudTransferMgr::isValidGuid(guid)) {
        qCWarning(lcUi, "VoiceMemoPlayback: malformed file id, not loaded");
        m_filePath.clear();
        enter(NotLoaded);
        return;
    }
    const QDir folder
        = m_attachmentsPath.isEmpty() ? runtimeAttachmentFilesDir() : QDir(m_attachmentsPath);
    m_filePath = folder.absoluteFilePath(guid);
    m_key = key;

    if (QFileInfo::exists(m_filePath)) {
        loadAudioFile();
        return;
    }
    if (m_download)
        m_download(guid, keyBytes(), m_filePath); // result ignored: the timer keeps looking
    // The download's end is not signalled here; every 500 ms loadAudioFile() looks whether the
    // file has arrived.
    m_retryTimer.start(kRetryIntervalMs);
}

void VoiceMemoPlayback::loadAudioFile()
{
    dropOutput();
    if (m_samples.isOpen())
        m_samples.close();

    if (m_filePath.isEmpty() || !QFileInfo::exists(m_filePath)) {
        enter(NotLoaded);
        return;
    }
    // Polling ends as soon as the file exists, so the timer does not retry one that then fails to
    // decrypt.
    m_retryTimer.stop();

    QByteArray plain;
    if (!decryptFileToBytesGCM(keyBytes(), m_filePath, plain)) {
        enter(NotLoaded);
        return;
    }

    QByteArray header;
    QByteArray samples;
    // Truncating drops the samples of an earlier memo, so a failed split leaves size 0 and ends in
    // NotLoaded, as does a header without samples.
    m_samples.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (WaveFile::split(plain, &header, &samples)) {
        m_samples.write(samples);
        m_header = header;
        m_headerLength = header.size();
    }
    const bool ready = m_samples.size() > 0;
    m_samples.close();
    enter(ready ? Playback : NotLoaded);
}

void VoiceMemoPlayback::play()
{
    if (m_state != Playback || m_header.size() < m_headerLength) {
        enter(Idle);
        return;
    }
    QAudioFormat format;
    if (!WaveFile::playbackFormat(m_header, &format)) {
        enter(Idle);
        return;
    }
    const QAudioDeviceInfo device
        = m_outputDevice.isNull() ? QAudioDeviceInfo::defaultOutputDevice() : m_outputDevice;
    if (!device.isFormatSupported(format))
        format = device.nearestFormat(format);
    m_format = format;
    qCDebug(lcUi) << "VoiceMemoPlayback: format" << format << "device" << device.deviceName()
                  << device.supportedCodecs() << device.supportedSampleSizes()
                  << device.supportedSampleRates();

    // The old output must let go of m_samples first; closing and reopening the buffer then puts
    // the read position back to 0.
    dropOutput();
    if (m_samples.isOpen())
        m_samples.close();
    m_samples.open(QIODevice::ReadOnly);

    m_output = new QAudioOutput(device, format, this);
    connect(m_output, &QAudioOutput::stateChanged, this,
        &VoiceMemoPlayback::handleAudioOutputStateChanged);
    m_output->start(&m_samples);
}

void VoiceMemoPlayback::handleAudioOutputStateChanged(QAudio::State audioState)
{
    switch (audioState) {
    case QAudio::ActiveState:
        enter(Playing);
        break;
    case QAudio::SuspendedState:
        enter(Paused);
        break;
    case QAudio::StoppedState:
        enter(Idle);
        break;
    // The output goes idle once m_samples is used up. Stopping it calls this handler again with
    // StoppedState, so listeners are told StopPlaying, then Idle twice.
    case QAudio::IdleState:
        enter(StopPlaying);
        if (m_output)
            m_output->stop(); // its stopped notification runs before stop() returns
        if (m_samples.isOpen())
            m_samples.close();
        enter(Idle);
        break;
    default:
        break;
    }
}

void VoiceMemoPlayback::pause()
{
    if (m_state == Playing && m_output) {
        // The state is left alone here; the SuspendedState notification enters Paused.
        m_output->suspend();
        return;
    }
    enter(Idle);
}

void VoiceMemoPlayback::resume()
{
    if (m_state == Paused && m_output) {
        m_output->resume();
        return;
    }
    enter(Idle);
}

void VoiceMemoPlayback::reset()
{
    if (m_state == Loading) {
        m_retryTimer.stop();
        return;
    }
    if (m_state == Playing || m_state == Paused) {
        // The Idle that follows comes from the stop notification inside dropOutput(). Closing
        // m_samples keeps its bytes, so a later load() can offer the memo again without
        // decrypting.
        enter(StopPlaying);
        dropOutput();
        if (m_samples.isOpen())
            m_samples.close();
    }
}

void VoiceMemoPlayback::loaded()
{
    enter(m_state == Loading ? Playback : Idle);
}

qlonglong VoiceMemoPlayback::playbackElapsedTime()
{
    // Microseconds to milliseconds: 2,500,000 gives 2500. Without an output the answer is 0.
    return m_output ? m_output->processedUSecs() / 1000 : 0;
}
