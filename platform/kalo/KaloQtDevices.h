#pragma once
// Real devices through Qt, in place of the synthetic ones when no device list is set: cameras
// (Qt Multimedia), microphones and speakers (QAudioInput, QAudioOutput) and screens
// (QScreen::grabWindow, which runs on the GUI thread: grabs are posted there and never waited
// for). Qt's audio and camera objects live on a thread of their own, "KaloDevices"; the nodes
// exchange media with them through small locked feeds. Nothing here works without a
// QCoreApplication (screens: a QGuiApplication).

#include "platform/kalo/KaloGraph.h"

#include <memory>
#include <string>
#include <vector>

namespace kalo {
namespace qtdevices {

struct CameraEntry
{
    std::string name; // Qt's device name
    std::string description;
};
std::vector<CameraEntry> cameras();
// The camera of that device name, or the first one for an empty name; its pictures in I420 at
// width × height (the centred part of the camera's picture in that aspect). NULL when none.
KaloNode *createCamera(const std::string &name, int width, int height, int fps);

// device: "default" (Qt's default input, else the first named one) or "PortAudio:<name>1".
// Devices without a name are never used. NULL when there is no such device or it refuses the
// format (16-bit PCM at that rate and channel count).
KaloNode *createMicrophone(const std::string &device, int sampleRate, int channels, int blockSize);

// What an audio subscription plays on a real output.
class Speaker
{
public:
    virtual ~Speaker() = default;
    // From any thread; the oldest samples go when more than a second waits.
    virtual void play(const int16_t *samples, size_t count) = 0;
    // Samples the output has taken so far.
    virtual int64_t consumed() const = 0;
};
// device as for microphones, over the outputs. NULL when there is none.
std::shared_ptr<Speaker> openSpeaker(const std::string &device, int sampleRate, int channels);

// Screens of the QGuiApplication, in Qt's order; 0 without one.
int screenCount();
// screenId 1 is the first screen; excludedWindow the native id of one of our windows, blanked
// out of every picture (0x7FFFFFFF: none). NULL when there is no such screen.
KaloNode *createScreenCapture(int screenId, int32_t excludedWindow);

struct DesktopPicture
{
    std::string name;
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // RGB32, rows of width pixels
};
// One picture per screen, in Qt's order. On the GUI thread the screens are grabbed now;
// elsewhere the last pictures grabbed are given and a new grab is posted.
std::vector<DesktopPicture> desktops();

} // namespace qtdevices
} // namespace kalo
