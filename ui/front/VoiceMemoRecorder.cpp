/*
 * Records a memo from the microphone into memory, plays it back and hands it over for upload as a
 * WAVE file. The usual order is record(), stop(), convert(), then play() or sendVoiceMemo();
 * convert() copies m_recordBuffer into m_playbackBuffer, and playing and sending work from that
 * copy. Many state changes come from the notifications of QAudioInput and QAudioOutput, which
 * arrive inside stop(). The handlers therefore read m_state, m_starting and m_sendAfterStop to
 * learn why a stop happened, and these must be set before the call that causes it. send() ends in
 * reset(), which drops both buffers.
 */
#include "ui/front/VoiceMemoRecorder.h"

#include "core/runtime/TovraUtil.h"
#include "ui/TovraUiLog.h"
#include "ui/front/WaveFile.h"

#include <QAudioInput>
#include <QAudioOutput>

namespace {

// The system default is looked up at each call, so a changed default takes effect with the next
// record() or play().
QAudioDeviceInfo chosenOrDefault(const QAudioDeviceInfo &chosen, QAudio::Mode mode)
{
    if (!chosen.isNull())
        return chosen;
    return mode == QAudio::AudioInput ? QAudioDeviceInfo::defaultInputDevice()
                                      : QAudioDeviceInfo::defaultOutputDevice();
}

void logDevice(const QAudioDeviceInfo &device, QAudio::Mode mode)
{
    qCDebug(lcUi) << "VoiceMemoRecorder: device" << device.deviceName() << "codecs"
                  << device.supportedCodecs() << "sample sizes" << device.supportedSampleSizes()
                  << "sample rates" << device.supportedSampleRates();
    QStringList names;
    for (const QAudioDeviceInfo &info : QAudioDeviceInfo::availableDevices(mode))
        names << info.deviceName();
    qCDebug(lcUi) << "VoiceMemoRecorder: devices" << names;
}

} // namespace

VoiceMemoRecorder::VoiceMemoRecorder(QObject *parent)
    : VoiceMemoRecorder(Hooks(), parent)
{ }

VoiceMemoRecorder::VoiceMemoRecorder(Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
{
    qRegisterMetaType<QAudio::State>("QAudio::State");
    qRegisterMetaType<FileSharePrepareItem>();
    // One channel of 8000 samples a second at 2 bytes each makes 16,000 bytes a second, so ten
    // seconds take 160,000 bytes before the header.
    m_preferredFormat.setSampleRate(8000);
    m_preferredFormat.setChannelCount(1);
    m_preferredFormat.setSampleSize(16);
    m_preferredFormat.setCodec(QStringLiteral("audio/pcm"));
    m_preferredFormat.setByteOrder(QAudioFormat::LittleEndian);
    m_preferredFormat.setSampleType(QAudioFormat::SignedInt);
    m_recordingFormat = m_preferredFormat;
}

VoiceMemoRecorder::~VoiceMemoRecorder()
{
    // The pending send is cancelled first; otherwise the stop notification from releaseAudio()
    // would send the memo during destruction.
    m_pendingConvo.clear();
    m_sendAfterStop = false;
    releaseAudio();
    enter(Idle);
    // A listener that sees Idle may start something new, so whatever it opened is released as
    // well.
    releaseAudio();
}

void VoiceMemoRecorder::setState(State state)
{
    m_state = state;
    emit stateChanged();
}

void VoiceMemoRecorder::enter(State state)
{
    setState(state);
}

// Closing the buffers keeps their bytes, so play() can release the devices and still have the
// memo; forgetRecording() is what drops it.
void VoiceMemoRecorder::releaseAudio()
{
    // Stopping delivers the stopped notification to our handlers before we disconnect.
    if (m_input) {
        QAudioInput *input = m_input;
        input->stop();
        input->disconnect(this);
        input->deleteLater();
        m_input = nullptr;
    }
    if (m_output) {
        QAudioOutput *output = m_output;
        output->stop();
        output->disconnect(this);
        // Deferred, because the output may still be emitting: a send after playback runs from its
        // stopped notification and gets here through reset().
        output->deleteLater();
        m_output = nullptr;
    }
    if (m_recordBuffer.isOpen())
        m_recordBuffer.close();
    if (m_playbackBuffer.isOpen())
        m_playbackBuffer.close();
}

// Both buffers must be closed by now, since QBuffer ignores setData() while open; reset() calls
// releaseAudio() first for this reason.
void VoiceMemoRecorder::forgetRecording()
{
    m_recordBuffer.setData(QByteArray());
    m_playbackBuffer.setData(QByteArray());
    m_converted = false;
}

void VoiceMemoRecorder::showFailure(const QString &message, const QString &title)
{
    // Without this hook the failure is only logged.
    if (m_hooks.messageBox)
        m_hooks.messageBox(message, title);
}

void VoiceMemoRecorder::record()
{
    if (m_state != Idle)
        return;
    enter(Initialize);

    const QAudioDeviceInfo device = chosenOrDefault(m_inputDevice, QAudio::AudioInput);
    // Each recording starts from the preferred format, so a fallback picked for one device does
    // not carry over to another. send() writes the WAVE header from m_recordingFormat, which
    // therefore has to describe the recorded samples.
    m_recordingFormat = m_preferredFormat;
    if (!device.isFormatSupported(m_recordingFormat))
        m_recordingFormat = device.nearestFormat(m_recordingFormat);
    logDevice(device, QAudio::AudioInput);

    releaseAudio();
    m_recordBuffer.open(QIODevice::WriteOnly | QIODevice::Truncate);

    m_input = new QAudioInput(device, m_recordingFormat, this);
    connect(m_input, &QAudioInput::stateChanged, this,
        &VoiceMemoRecorder::handleAudioInputStateChanged);
    // Set only around start(), so that the handler can tell a device that failed to open from one
    // that failed while recording, and the user gets one message instead of two.
    m_starting = true;
    m_input->start(&m_recordBuffer);
    m_starting = false;

    const QAudio::Error error = m_input->error();
    if (error != QAudio::NoError) {
        qCWarning(lcUi, "Error: code(%d)\nCan not access microphone so unable to record audio.",
            int(error));
        releaseAudio();
        enter(Idle);
        showFailure(tr("Access to and the use of your microphone is required to record a voice "
                       "memo."),
            tr("We cannot Detect a Microphone"));
    }
}

void VoiceMemoRecorder::handleAudioInputStateChanged(QAudio::State audioState)
{
    switch (audioState) {
    case QAudio::ActiveState:
        enter(Recording);
        break;
    case QAudio::StoppedState: {
        // A direct call of this slot has no sender; it counts as a stop without error.
        auto *input = qobject_cast<QAudioInput *>(sender());
        const QAudio::Error error = input ? input->error() : QAudio::NoError;
        if (error != QAudio::NoError) {
            // A device that does not open stops inside start(); record() reports that one.
            if (m_starting)
                return;
            qCWarning(lcUi, "Error: code(%d)\n No audio was recorded.", int(error));
            enter(Idle);
            showFailure(tr("No audio was recorded.  Could be due to unsupported audio format."),
                tr("No Audio was Recorded"));
        } else {
            qCDebug(lcUi, "Recording has stopped with no errors.");
            enter(StoppedRecording);
        }
        break;
    }
    default:
        break;
    }
}

void VoiceMemoRecorder::stop()
{
    if (m_input && m_state == Recording) {
        // The stopped notification enters StoppedRecording, the one state convert() accepts.
        // m_input stays allocated until the next releaseAudio().
        m_input->stop();
        return;
    }
    enter(Idle);
}

void VoiceMemoRecorder::convert()
{
    if (m_state != StoppedRecording) {
        reset();
        return;
    }
    if (m_playbackBuffer.isOpen())
        m_playbackBuffer.seek(0);
    else
        m_playbackBuffer.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // The samples are copied as they are; the WAVE header is added only in send().
    m_playbackBuffer.write(m_recordBuffer.data());
    m_playbackBuffer.close();
    // A rewound (not truncated) buffer may hold a longer earlier memo behind the new bytes.
    m_playbackBuffer.buffer().truncate(m_recordBuffer.data().size());
    m_converted = true;
    enter(Playback);
}

void VoiceMemoRecorder::play()
{
    if (m_state != Playback) {
        enter(Idle);
        return;
    }
    // Releases the finished input and closes the playback buffer, so that reopening it starts at
    // the first byte.
    releaseAudio();
    m_playbackBuffer.open(QIODevice::ReadOnly);
    m_sendAfterStop = false;
    m_output = new QAudioOutput(
        chosenOrDefault(m_outputDevice, QAudio::AudioOutput), m_recordingFormat, this);
    connect(m_output, &QAudioOutput::stateChanged, this,
        &VoiceMemoRecorder::handleAudioOutputStateChanged);
    m_output->start(&m_playbackBuffer);
}

void VoiceMemoRecorder::handleAudioOutputStateChanged(QAudio::State audioState)
{
    switch (audioState) {
    case QAudio::ActiveState:
        enter(Playing);
        break;
    case QAudio::SuspendedState:
        enter(Paused);
        break;
    case QAudio::IdleState:
        // Has to come before stop(): the nested StoppedState then finds StopPlaying and leaves the
        // state alone, and the memo ends in Playback, ready to be played again.
        enter(StopPlaying);
        if (m_output)
            m_output->stop(); // the stopped notification runs before stop() returns
        if (m_playbackBuffer.isOpen())
            m_playbackBuffer.close();
        enter(Playback);
        break;
    case QAudio::StoppedState:
        // A stop of ours on the way back to Playback (end of the memo, stopPlayback()): the caller
        // goes on to Playback, and no listener may see the memo as gone meanwhile.
        if (m_state == StopPlaying)
            break;
        if (m_sendAfterStop) {
            // A copy, because send() takes a reference and the reset() inside it clears
            // m_pendingConvo.
            const QString convo = m_pendingConvo;
            send(convo);
            m_sendAfterStop = false;
            m_pendingConvo.clear();
        } else {
            enter(Idle);
        }
        break;
    default:
        break;
    }
}

void VoiceMemoRecorder::pause()
{
    if (m_state == Playing && m_output) {
        // Paused is entered by the SuspendedState notification, not here.
        m_output->suspend();
        return;
    }
    enter(Idle);
}

void VoiceMemoRecorder::resume()
{
    if (m_state == Paused && m_output) {
        m_output->resume();
        return;
    }
    enter(Idle);
}

void VoiceMemoRecorder::stopPlayback()
{
    if (!m_output || m_state != Playing) {
        enter(Idle);
        return;
    }
    // Entered before stop() for the same reason as at the end of a memo: the handler must not go
    // to Idle.
    enter(StopPlaying);
    m_output->stop();
    enter(Playback);
}

void VoiceMemoRecorder::reset()
{
    // The order matters: with the send flag down, the stop inside releaseAudio() cannot send the
    // memo, and only closed buffers can be emptied.
    m_pendingConvo.clear();
    m_sendAfterStop = false;
    releaseAudio();
    forgetRecording();
    enter(Idle);
}

void VoiceMemoRecorder::stopNoSave()
{
    reset();
}

bool VoiceMemoRecorder::canSendTo(const QString &vgroupid) const
{
    // Without a sendCheck hook any conversation id that is not empty passes.
    return !vgroupid.isEmpty() && (!m_hooks.sendCheck || m_hooks.sendCheck(vgroupid));
}

bool VoiceMemoRecorder::sendVoiceMemo(QString vgroupid)
{
    if (!m_converted) {
        qCDebug(lcUi, "VoiceMemoRecorder: nothing converted, nothing sent");
        return false;
    }
    // Refused before playback stops: the memo and the state stay for another try.
    if (!canSendTo(vgroupid)) {
        qCDebug(lcUi, "VoiceMemoRecorder: the memo cannot go to that conversation now");
        return false;
    }
    if ((m_state == Playing || m_state == Paused) && m_output) {
        // Stored before stop(), whose notification calls send() with this id. By the time stop()
        // returns, the memo has been handed over and reset.
        m_pendingConvo = vgroupid;
        m_sendAfterStop = true;
        m_output->stop();
        return true;
    }
    return send(vgroupid);
}

bool VoiceMemoRecorder::send(const QString &vgroupid)
{
    if (!m_converted) {
        qCDebug(lcUi, "VoiceMemoRecorder: nothing converted, nothing sent");
        return false;
    }
    const QByteArray samples = m_playbackBuffer.data();
    // The header carries the byte count of the samples behind it: one second in the preferred
    // format is announced as 16,000 bytes.
    const QByteArray wav = WaveFile::header(m_recordingFormat, quint32(samples.size())) + samples;

    // After a normal stop the input is no longer active, and the duration is the last value
    // recordingElapsedTime() read while it was.
    if (m_input && m_input->state() == QAudio::ActiveState)
        m_recordedMs = m_input->processedUSecs() / 1000;

    FileSharePrepareItem item;
    // A translated name passes the same filter as every file name the sender offers.
    item.newFileNameFile = TovraUtil::filterIllegalCharacters(tr("voice memo"));
    item.convo = vgroupid;
    item.accepted = true;
    item.duration = m_recordedMs;
    emit uploadAccepted(item, wav);
    // Comes after the emit because it drops the recording and returns the state to Idle for the
    // next one.
    reset();
    return true;
}

qlonglong VoiceMemoRecorder::playbackElapsedTime()
{
    return m_output ? m_output->processedUSecs() / 1000 : 0;
}

qlonglong VoiceMemoRecorder::recordingElapsedTime()
{
    // Read only while the microphone is active and kept in m_recordedMs, so the length remains
    // available after the input is stopped or released; send() uses it as the memo's duration.
    if (m_input && m_input->state() == QAudio::ActiveState)
        m_recordedMs = m_input->processedUSecs() / 1000;
    return m_recordedMs;
}
