#pragma once
// Inner parts of the media graph: packets, formats, property lists, the synthetic devices and the
// speaker statistics. Shared by the graph, the codecs and the hub.

#include "platform/kalo/KaloInternal.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

enum { KALO_PIXELS_NONE = 0, KALO_PIXELS_I420 = 1, KALO_PIXELS_RGB32 = 2 };

struct KaloAVPacket
{
    std::atomic<int> references { 1 };
    KaloAVPacketDescriptor descriptor {};
    int pixels = KALO_PIXELS_NONE; // video only
    int sampleRate = 0; // audio only
    int channels = 0;
    std::vector<uint8_t> data;
};

struct KaloAVFormat
{
    int type = 0;
    std::string subtype;
    int width = 0;
    int height = 0;
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    std::string source;
};

namespace kalo {

// Video packet with zeroed planes laid out one after the other (I420: Y, U, V; RGB32: one).
KaloAVPacket *newVideoPacket(int width, int height, int pixels);
// Audio packet of 16-bit interleaved samples, silent.
KaloAVPacket *newAudioPacket(int sampleRate, int channels, int frames);
void retainPacket(KaloAVPacket *packet);
// Largest accepted picture side; keeps buffer sizes well inside int.
constexpr int kMaxVideoSide = 8192;
// Pixel format named by a format's subtype; KALO_PIXELS_NONE when unknown.
int pixelsOfSubtype(const std::string &subtype);

// A property list as name → value pointer. False when the list is not ended within the bound.
using Properties = std::map<std::string, const void *>;
bool readProperties(const void *const *list, Properties &out);
// Values as the convention passes them: numbers and handles behind the pointer, texts as the
// pointer itself.
bool propertyInt(const Properties &properties, const char *name, int32_t &out);
bool propertyText(const Properties &properties, const char *name, std::string &out);
template <typename T> bool propertyValue(const Properties &properties, const char *name, T &out)
{
    const auto it = properties.find(name);
    if (it == properties.end() || !it->second)
        return false;
    out = *static_cast<const T *>(it->second);
    return true;
}

// ---- Synthetic devices ----

struct Rgb
{
    uint8_t r = 0, g = 0, b = 0;
};

struct DeviceList
{
    struct Camera
    {
        std::string name;
        Rgb colour;
    };
    struct Microphone
    {
        std::string name;
        double frequency = 440;
        double amplitude = 0.5; // of full scale
    };
    struct Screen
    {
        std::string name;
        int width = 1280;
        int height = 720;
        Rgb colour;
    };
    std::vector<Camera> cameras;
    std::vector<Microphone> microphones;
    std::vector<std::string> speakers;
    std::vector<Screen> screens;
};

// Reads "kind:name" entries separated by ';' (kinds camera, microphone, speaker, screen).
// False on an unknown kind or an empty name.
bool parseDeviceList(const std::string &text, DeviceList &out);
// The colour a camera or screen name picks: a colour word or "#rrggbb" in it, otherwise one
// derived from the whole name.
Rgb colourOfName(const std::string &name);
// The current synthetic devices: those last set, else (test builds) those of TOVRA_KALO_DEVICES,
// else none (the real devices are then in use).
DeviceList devices();
// Whether the devices are real ones (Qt's) rather than synthetic: neither a list was set nor one
// given in the environment.
bool realDevices();
// "PortAudio:<name>1" → name; anything else as it stands.
std::string audioDeviceName(const std::string &device);
// "default" is the first device; "PortAudio:<name>1" names one as the program asks for it.
bool findMicrophone(const std::string &device, DeviceList::Microphone &out);
bool findSpeaker(const std::string &device, std::string &out);
bool audioDevicesRunning();

// ---- Audio measures ----

// Peak of 16-bit samples, 0-32767.
int peakLevel(const int16_t *samples, size_t count);
// Frequency of the dominant tone from the rising zero crossings, interpolated; 0 without two.
double toneFrequency(const int16_t *samples, size_t count, int sampleRate);

// What the null speaker of each audio subscription has played.
void speakerPlay(
    const std::string &subscription, const int16_t *samples, size_t count, int sampleRate);
void speakerForget(const std::string &subscription);

// ---- Network simulation ----

struct NetSimulation
{
    int32_t latency = 0, jitter = 0;
    int32_t minBandwidth = 0, maxBandwidth = 0, downMinBandwidth = 0, downMaxBandwidth = 0;
    double dropProb = 0, downDropProb = 0;
};
NetSimulation netSimulation();

} // namespace kalo
