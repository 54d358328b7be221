#pragma once
// ALSA devices for the media tests: a temporary HOME whose .asoundrc hints a null PCM (capture
// gives samples of no meaning, playback swallows every sample) and one that never opens. Create it
// before the first audio call of the process: ALSA reads its configuration once.

#include <QAudioDeviceInfo>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

class NullAudioDevice
{
public:
    static constexpr const char *kNullName = "tovranull";
    static constexpr const char *kBrokenName = "tovrabroken";

    NullAudioDevice()
    {
        if (!m_home.isValid())
            return;
        QFile rc(m_home.filePath(QStringLiteral(".asoundrc")));
        if (!rc.open(QIODevice::WriteOnly))
            return;
        rc.write("pcm.tovranull {\n"
                 "    type null\n"
                 "    hint { show on description \"Null device for tests\" }\n"
                 "}\n"
                 "pcm.tovrabroken {\n"
                 "    type hw\n"
                 "    card 97\n"
                 "    hint { show on description \"Device that never opens\" }\n"
                 "}\n"
                 "pcm.!default { type null }\n");
        rc.close();
        m_oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_home.path()));
        // GStreamer's OpenAL source would otherwise win the default source over ALSA's, and it
        // never delivers a sample from the null device; GStreamer reads this once, at its start.
        m_oldRanks = qgetenv("GST_PLUGIN_FEATURE_RANK");
        qputenv("GST_PLUGIN_FEATURE_RANK",
            m_oldRanks.isEmpty() ? QByteArray("openalsrc:NONE") : m_oldRanks + ",openalsrc:NONE");
        m_ready = true;
    }
    ~NullAudioDevice()
    {
        if (!m_ready)
            return;
        qputenv("HOME", m_oldHome);
        if (m_oldRanks.isEmpty())
            qunsetenv("GST_PLUGIN_FEATURE_RANK");
        else
            qputenv("GST_PLUGIN_FEATURE_RANK", m_oldRanks);
    }

    // The hinted device of that name, or a null device info when ALSA does not list it.
    static QAudioDeviceInfo find(const char *name, QAudio::Mode mode)
    {
        for (const QAudioDeviceInfo &info : QAudioDeviceInfo::availableDevices(mode)) {
            if (info.deviceName() == QLatin1String(name))
                return info;
        }
        return QAudioDeviceInfo();
    }

    bool isReady() const { return m_ready; }
    QString home() const { return m_home.path(); }

private:
    QTemporaryDir m_home;
    QByteArray m_oldHome;
    QByteArray m_oldRanks;
    bool m_ready = false;
};
