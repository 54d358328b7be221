// Synthetic devices and their enumeration, media packets and formats, property lists, the null
// speaker's statistics and the network simulation values.

#include "platform/kalo/KaloMedia.h"
#include "platform/kalo/KaloQtDevices.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

using namespace kalo;

namespace {

// Answers device queries from a parsed text list of synthetic cameras, microphones, speakers and
// screens or, for cameras and desktops when no list is set, from qtdevices. The list is settled at
// first use or by KaloAVSetDevices, and lookups work on copies taken under this lock. Speaker
// statistics and network simulation values have a mutex each. The rest builds media packets, which
// are freed when their last reference is released, and formats checked against fixed ranges.
std::mutex gDeviceLock;
// True once the list is settled by either route; the environment is not looked at after that.
bool gDevicesSet = false;
bool gRealDevices = false; // neither a list set nor one in the environment
DeviceList gDevices;
bool gAudioRunning = true;

struct SpeakerState
{
    KaloAVSpeakerStatistics statistics {};
};
std::mutex gSpeakerLock;
// Keyed by subscription. An entry appears with the first block played and goes with speakerForget.
std::map<std::string, SpeakerState> gSpeakers;

std::mutex gSimulationLock;
NetSimulation gSimulation;

constexpr int kMaxPropertyPairs = 64;

std::string lower(std::string text)
{
    // The detour through unsigned char is needed because tolower is undefined for negative values,
    // which bytes above 127 can be.
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Strips spaces and tabs only. For "  a b " first is 2 and last is 4, so three characters remain:
// "a b". Blank text gives an empty string.
std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The first decimal number in text (digits with an optional fraction), or fallback.
double firstNumber(const std::string &text, size_t from, double fallback, size_t *end = nullptr)
{
    // Scanning stops at the first digit, so a sign before it is passed over: "-5" gives 5.
    for (size_t i = from; i < text.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(text[i]))) {
            char *stop = nullptr;
            const double value = std::strtod(text.c_str() + i, &stop);
            // Left alone when no number is found, so callers set their variable to 0 first.
            if (end)
                *end = static_cast<size_t>(stop - text.c_str());
            return value;
        }
    }
    return fallback;
}

// Cuts text that is too long and always terminates it. capacity must be at least 1, or the
// subtraction wraps round.
void copyText(char *target, size_t capacity, const std::string &text)
{
    const size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
}

} // namespace

namespace kalo {

// Returns null for a side outside 1 to kMaxVideoSide or when memory runs out, and records no error
// itself. A pixels value other than KALO_PIXELS_RGB32 gives an I420 packet.
KaloAVPacket *newVideoPacket(int width, int height, int pixels)
{
    if (width <= 0 || height <= 0 || width > kMaxVideoSide || height > kMaxVideoSide)
        return nullptr;
    auto *packet = new (std::nothrow) KaloAVPacket;
    if (!packet)
        return nullptr;
    auto &d = packet->descriptor;
    d.kind = 1;
    d.width = width;
    d.height = height;
    packet->pixels = pixels;
    if (pixels == KALO_PIXELS_RGB32) {
        packet->data.assign(size_t(width) * height * 4, 0);
        // The planes point into data, so data must not be resized while the packet lives.
        d.planes[0] = packet->data.data();
        d.strides[0] = width * 4;
    } else {
        // Chroma sides round up so that odd sizes keep their last column and row. For 5 x 3, cw is
        // 3 and ch is 2: 15 bytes of luma and twice 6 of chroma make 27, with the planes at 0, 15
        // and 21.
        const int cw = (width + 1) / 2, ch = (height + 1) / 2;
        const size_t ySize = size_t(width) * height, cSize = size_t(cw) * ch;
        packet->data.assign(ySize + 2 * cSize, 0);
        // Black, not green: chroma at its middle.
        std::memset(packet->data.data() + ySize, 128, 2 * cSize);
        d.planes[0] = packet->data.data();
        d.planes[1] = d.planes[0] + ySize;
        d.planes[2] = d.planes[1] + cSize;
        d.strides[0] = width;
        d.strides[1] = d.strides[2] = cw;
        packet->pixels = KALO_PIXELS_I420;
    }
    return packet;
}

// Makes silence of at most one second, as frames may not exceed sampleRate.
KaloAVPacket *newAudioPacket(int sampleRate, int channels, int frames)
{
    if (sampleRate <= 0 || sampleRate > 192000 || channels < 1 || channels > 8 || frames <= 0
        || frames > sampleRate)
        return nullptr;
    auto *packet = new (std::nothrow) KaloAVPacket;
    if (!packet)
        return nullptr;
    packet->descriptor.kind = 2;
    packet->sampleRate = sampleRate;
    packet->channels = channels;
    // Two bytes a sample: 960 stereo frames take 3840 bytes. The channels share this one buffer,
    // and the descriptor's planes are not set here.
    packet->data.assign(size_t(frames) * channels * 2, 0);
    return packet;
}

void retainPacket(KaloAVPacket *packet)
{
    // Each retain needs its own KaloAVPacketRelease.
    packet->references.fetch_add(1);
}

int pixelsOfSubtype(const std::string &subtype)
{
    const std::string s = lower(subtype);
    if (s == "yuv420p" || s == "i420")
        return KALO_PIXELS_I420;
    if (s == "rgb32" || s == "argb")
        return KALO_PIXELS_RGB32;
    return KALO_PIXELS_NONE;
}

// Reads name, value, name, value up to a null name. No list at all counts as an empty one. The
// null must be among the first 64 names, so 63 pairs fit; without that limit a list lacking its
// end would be read on into other memory. A repeated name keeps its last value.
bool readProperties(const void *const *list, Properties &out)
{
    out.clear();
    if (!list)
        return true;
    for (int i = 0; i < kMaxPropertyPairs; ++i) {
        const auto *name = static_cast<const char *>(list[2 * i]);
        if (!name)
            return true;
        // Only the pointer is stored, so the values must stay alive while the properties are in
        // use.
        out[name] = list[2 * i + 1];
    }
    return false;
}

bool propertyInt(const Properties &properties, const char *name, int32_t &out)
{
    return propertyValue(properties, name, out);
}

bool propertyText(const Properties &properties, const char *name, std::string &out)
{
    const auto it = properties.find(name);
    if (it == properties.end() || !it->second)
        return false;
    const auto *text = static_cast<const char *>(it->second);
    // Looks at no more than 1024 bytes, which bounds the read if the text has no terminator.
    out.assign(text, strnlen(text, 1024));
    return true;
}

// Tries three ways in turn: a hex code after the first '#', a colour word, then a hash of the
// name. "Cam #ff8000" gives 255, 128, 0. Words are also found inside other words, so "Fred" is
// red.
Rgb colourOfName(const std::string &name)
{
    static const struct
    {
        const char *word;
        Rgb colour;
    } words[] = {
        { "red", { 255, 0, 0 } },
        { "green", { 0, 255, 0 } },
        { "blue", { 0, 0, 255 } },
        { "yellow", { 255, 255, 0 } },
        { "cyan", { 0, 255, 255 } },
        { "magenta", { 255, 0, 255 } },
        { "white", { 255, 255, 255 } },
        { "black", { 0, 0, 0 } },
        { "grey", { 128, 128, 128 } },
    };
    const std::string text = lower(name);
    const auto hash = text.find('#');
    // The length test comes first, as it keeps the six-character range inside the text.
    if (hash != std::string::npos && hash + 7 <= text.size()
        && std::all_of(text.begin() + hash + 1, text.begin() + hash + 7,
            [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
        const unsigned long v = std::strtoul(text.substr(hash + 1, 6).c_str(), nullptr, 16);
        return { uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v) };
    }
    // The earliest colour word wins, so "dark red blue" is red.
    size_t best = std::string::npos;
    Rgb colour;
    for (const auto &w : words) {
        const auto at = text.find(w.word);
        if (at != std::string::npos && at < best) {
            best = at;
            colour = w.colour;
        }
    }
    if (best != std::string::npos)
        return colour;
    // An FNV-1a hash, so a name without a colour word gets the same colour in each run. Seven bits
    // plus 64 hold each channel between 64 and 191, away from black and white.
    uint32_t h = 2166136261u;
    for (unsigned char c : text)
        h = (h ^ c) * 16777619u;
    return { uint8_t(64 + (h & 0x7f)), uint8_t(64 + ((h >> 8) & 0x7f)),
        uint8_t(64 + ((h >> 16) & 0x7f)) };
}

// Reads entries of the form kind:name split by semicolons, such as "camera:Red;microphone:Tone 880
// @ 0.25". Empty entries are skipped, and the first bad one ends the parse with false. out may
// then hold the entries before it, so callers must not use it.
bool parseDeviceList(const std::string &text, DeviceList &out)
{
    out = {};
    size_t start = 0;
    // With start equal to the size, one last empty entry is read and skipped; start then passes
    // the size and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string entry = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (entry.empty())
            continue;
        const auto colon = entry.find(':');
        if (colon == std::string::npos)
            return false;
        const std::string kind = lower(trimmed(entry.substr(0, colon)));
        const std::string name = trimmed(entry.substr(colon + 1));
        // The name must fit the camera record's field with its terminator; the same limit holds
        // for all kinds.
        if (name.empty() || name.size() >= sizeof(KaloAVCameraRecord::name))
            return false;
        if (kind == "camera") {
            out.cameras.push_back({ name, colourOfName(name) });
        } else if (kind == "microphone") {
            DeviceList::Microphone m;
            m.name = name;
            size_t after = 0;
            m.frequency = firstNumber(name, 0, 440, &after);
            // The amplitude is looked for only behind the frequency. "Tone 880 @ 0.25" gives 880
            // and 0.25; a name without numbers gives 440 and the default amplitude.
            const auto at = name.find('@', after);
            if (at != std::string::npos)
                m.amplitude = firstNumber(name, at + 1, m.amplitude);
            // Written as a negated test, so a value that is not a number would fail it too.
            if (!(m.frequency > 0 && m.frequency < 24000 && m.amplitude >= 0 && m.amplitude <= 1))
                return false;
            out.microphones.push_back(m);
        } else if (kind == "speaker") {
            out.speakers.push_back(name);
        } else if (kind == "screen") {
            DeviceList::Screen s;
            s.name = name;
            s.colour = colourOfName(name);
            const auto x = name.find('x');
            size_t after = 0;
            const double w = firstNumber(name, 0, 0, &after);
            // The first x in the name must stand right behind the first number. In "Desk 1280x720"
            // the number ends at index 9, where the x is, so the size is 1280 by 720. Otherwise
            // the screen keeps its default size.
            if (w > 0 && x != std::string::npos && x == after) {
                const double h = firstNumber(name, x + 1, 0);
                if (w < 16 || h < 16 || w > kMaxVideoSide || h > kMaxVideoSide)
                    return false;
                s.width = int(w);
                s.height = int(h);
            }
            out.screens.push_back(s);
        } else {
            return false;
        }
    }
    return true;
}

namespace {
// Under gDeviceLock.
void readEnvironment()
{
    if (gDevicesSet)
        return;
    // Set before the list is read, so a bad list is not tried again on each query.
    gDevicesSet = true;
#ifdef TOVRA_TEST_CONTROL
    // Test builds only: the tests and the tester's command swap the user's devices for synthetic
    // ones from outside. A build for users has no such switch.
    const char *env = std::getenv("TOVRA_KALO_DEVICES");
#else
    const char *env = nullptr;
#endif
    // A list in the environment, even one that does not parse, rules real devices out; a bad one
    // leaves an empty synthetic set.
    gRealDevices = !env;
    if (env && !parseDeviceList(env, gDevices))
        gDevices = {};
}
} // namespace

// Returns a copy, so callers can walk it without the lock while KaloAVSetDevices replaces the
// original.
DeviceList devices()
{
    std::lock_guard<std::mutex> guard(gDeviceLock);
    readEnvironment();
    return gDevices;
}

bool realDevices()
{
    std::lock_guard<std::mutex> guard(gDeviceLock);
    readEnvironment();
    return gRealDevices;
}

std::string audioDeviceName(const std::string &device)
{
    static const std::string prefix = "PortAudio:";
    // Strips the prefix and a final '1': "PortAudio:Mic1" becomes "Mic". The size test asks for at
    // least one character between the two, so "PortAudio:1" comes back unchanged, as does a name
    // ending in another digit.
    if (device.compare(0, prefix.size(), prefix) == 0 && device.size() > prefix.size() + 1
        && device.back() == '1')
        return device.substr(prefix.size(), device.size() - prefix.size() - 1);
    return device;
}

// An empty name or "default" means the first microphone in the list. Otherwise the name must match
// exactly once audioDeviceName has stripped it. On false, out is not touched.
bool findMicrophone(const std::string &device, DeviceList::Microphone &out)
{
    const DeviceList list = devices();
    if (list.microphones.empty())
        return false;
    if (device.empty() || device == "default") {
        out = list.microphones.front();
        return true;
    }
    const std::string name = audioDeviceName(device);
    for (const auto &m : list.microphones) {
        if (m.name == name) {
            out = m;
            return true;
        }
    }
    return false;
}

// Follows the same rules as findMicrophone, for speakers.
bool findSpeaker(const std::string &device, std::string &out)
{
    const DeviceList list = devices();
    if (list.speakers.empty())
        return false;
    if (device.empty() || device == "default") {
        out = list.speakers.front();
        return true;
    }
    const std::string name = audioDeviceName(device);
    if (std::find(list.speakers.begin(), list.speakers.end(), name) == list.speakers.end())
        return false;
    out = name;
    return true;
}

bool audioDevicesRunning()
{
    std::lock_guard<std::mutex> guard(gDeviceLock);
    return gAudioRunning;
}

// Works in int because -32768 has no positive 16-bit counterpart; the result is capped at 32767
// for the same reason.
int peakLevel(const int16_t *samples, size_t count)
{
    int peak = 0;
    for (size_t i = 0; i < count; ++i)
        peak = std::max(peak, std::abs(int(samples[i])));
    return std::min(peak, 32767);
}

double toneFrequency(const int16_t *samples, size_t count, int sampleRate)
{
    // Rising crossings of a small band around zero, so that noise near silence is not a tone.
    const int peak = peakLevel(samples, count);
    if (peak < 64 || sampleRate <= 0)
        return 0;
    // A peak of 8000 gives a band of 1000: the signal must fall below -1000 before a return to
    // zero or above counts as a crossing. Small wobbles around zero are thus not counted.
    const int band = peak / 8;
    double first = -1, last = -1;
    int crossings = 0;
    bool below = false;
    for (size_t i = 0; i < count; ++i) {
        if (samples[i] < -band) {
            below = true;
        } else if (below && samples[i] >= 0) {
            // Between the last sample below zero and this one, interpolated from the two
            // samples around zero.
            const int a = samples[i - 1], b = samples[i];
            // With a = -300 and b = 100 the crossing lies 300/400, or 0.75, of the way from sample
            // i - 1 to sample i.
            const double at
                = (a < 0 && b > a) ? double(i - 1) + double(-a) / double(b - a) : double(i);
            if (first < 0)
                first = at;
            last = at;
            ++crossings;
            below = false;
        }
    }
    // One crossing marks no full period, so at least two are needed.
    if (crossings < 2 || last <= first)
        return 0;
    // n crossings span n - 1 periods. For 45 crossings between positions 100 and 4900 at 48000 Hz,
    // that is 44 * 48000 / 4800 = 440 Hz.
    return double(crossings - 1) * sampleRate / (last - first);
}

void speakerPlay(
    const std::string &subscription, const int16_t *samples, size_t count, int sampleRate)
{
    // Both measurements run before the lock is taken, so a reader of the statistics waits only for
    // the short update.
    const int level = peakLevel(samples, count);
    const double tone = toneFrequency(samples, count, sampleRate);
    std::lock_guard<std::mutex> guard(gSpeakerLock);
    auto &s = gSpeakers[subscription].statistics;
    ++s.frames;
    s.level = level;
    // Rounded to whole hertz; 0 means that no tone was found.
    s.tone = int32_t(std::lround(tone));
}

void speakerForget(const std::string &subscription)
{
    std::lock_guard<std::mutex> guard(gSpeakerLock);
    gSpeakers.erase(subscription);
}

NetSimulation netSimulation()
{
    std::lock_guard<std::mutex> guard(gSimulationLock);
    return gSimulation;
}

} // namespace kalo

// Replaces the whole list. A null list sets an empty synthetic one and does not bring the real
// devices back. The text is parsed into a local first, so a bad list leaves the current one in
// force.
int KaloAVSetDevices(const char *list)
{
    DeviceList parsed;
    if (list && !parseDeviceList(std::string(list, strnlen(list, 64 * 1024)), parsed))
        return fail(KALO_ERROR_ARGUMENT);
    std::lock_guard<std::mutex> guard(gDeviceLock);
    gDevices = parsed;
    gDevicesSet = true;
    gRealDevices = false;
    return KALO_OK;
}

int KaloAVCameraEnumerate(KaloAVCameraRecord **records, int *count)
{
    if (!records || !count)
        return fail(KALO_ERROR_ARGUMENT);
    std::vector<qtdevices::CameraEntry> cameras;
    if (realDevices()) {
        cameras = qtdevices::cameras();
    } else {
        for (const auto &camera : devices().cameras)
            cameras.push_back({ camera.name, "Test pattern camera (" + camera.name + ")" });
    }
    // calloc may return null for zero records, which would look like lack of memory. With no
    // cameras the caller gets a block to free and a count of 0.
    const size_t n = std::max<size_t>(cameras.size(), 1);
    auto *out = static_cast<KaloAVCameraRecord *>(std::calloc(n, sizeof(KaloAVCameraRecord)));
    if (!out)
        return fail(KALO_ERROR_NO_MEMORY);
    for (size_t i = 0; i < cameras.size(); ++i) {
        copyText(out[i].name, sizeof out[i].name, cameras[i].name);
        copyText(out[i].description, sizeof out[i].description, cameras[i].description);
    }
    *records = out;
    *count = int(cameras.size());
    return KALO_OK;
}

int KaloAVCameraEnumerateFree(KaloAVCameraRecord *records)
{
    std::free(records);
    return KALO_OK;
}

int KaloAVDesktopEnumerate(KaloAVDesktopRecord **records, int *count, int flags)
{
    if (!records || !count || flags != 0)
        return fail(KALO_ERROR_ARGUMENT);
    // Record i is screen i (identifier i + 1, as "ScreenCapture" numbers them).
    std::vector<qtdevices::DesktopPicture> pictures;
    if (realDevices()) {
        pictures = qtdevices::desktops();
    } else {
        for (const auto &s : devices().screens) {
            qtdevices::DesktopPicture picture;
            picture.name = s.name;
            picture.width = s.width;
            picture.height = s.height;
            // Packed as 0xAARRGGBB with full alpha: red 255, 0, 0 becomes 0xffff0000.
            const uint32_t pixel = 0xff000000u | (uint32_t(s.colour.r) << 16)
                | (uint32_t(s.colour.g) << 8) | s.colour.b;
            picture.pixels.assign(size_t(s.width) * s.height, pixel);
            pictures.push_back(std::move(picture));
        }
    }
    const size_t n = std::max<size_t>(pictures.size(), 1);
    // Zeroed memory matters here: a record not yet reached has null pixels.
    auto *out = static_cast<KaloAVDesktopRecord *>(std::calloc(n, sizeof(KaloAVDesktopRecord)));
    if (!out)
        return fail(KALO_ERROR_NO_MEMORY);
    for (size_t i = 0; i < pictures.size(); ++i) {
        const auto &picture = pictures[i];
        auto &r = out[i];
        r.identifier = int32_t(i + 1);
        r.width = picture.width;
        r.height = picture.height;
        r.pixels
            = static_cast<uint8_t *>(std::malloc(std::max<size_t>(picture.pixels.size(), 1) * 4));
        if (!r.pixels) {
            // Nothing reaches the caller on failure; the pixels made so far go.
            int made = int(i);
            KaloAVDesktopEnumerateFree(&out, &made);
            return fail(KALO_ERROR_NO_MEMORY);
        }
        if (!picture.pixels.empty())
            std::memcpy(r.pixels, picture.pixels.data(), picture.pixels.size() * 4);
        copyText(r.name, sizeof r.name, picture.name);
    }
    *records = out;
    *count = int(pictures.size());
    return KALO_OK;
}

// Needs the count that the enumeration returned, because each record owns its own pixel block.
// Both values are reset, so a second call with the same variables frees nothing.
int KaloAVDesktopEnumerateFree(KaloAVDesktopRecord **records, int *count)
{
    if (!records || !count)
        return fail(KALO_ERROR_ARGUMENT);
    if (*records) {
        for (int i = 0; i < *count; ++i)
            std::free((*records)[i].pixels);
        std::free(*records);
    }
    *records = nullptr;
    *count = 0;
    return KALO_OK;
}

int KaloAVAudioDeviceStart(void)
{
    std::lock_guard<std::mutex> guard(gDeviceLock);
    gAudioRunning = true;
    return KALO_OK;
}

int KaloAVAudioDeviceStop(void)
{
    std::lock_guard<std::mutex> guard(gDeviceLock);
    gAudioRunning = false;
    return KALO_OK;
}

int KaloAVAudioDeviceReset(void)
{
    // Synthetic devices have nothing to reopen; a reset leaves them running.
    return KaloAVAudioDeviceStart();
}

int KaloAVSpeakerGetStatistics(const char *subscriptionId, KaloAVSpeakerStatistics *statistics)
{
    if (!subscriptionId || !statistics)
        return fail(KALO_ERROR_ARGUMENT);
    std::lock_guard<std::mutex> guard(gSpeakerLock);
    const auto it = gSpeakers.find(subscriptionId);
    // Not found until the subscription has played its first block, and again after speakerForget.
    if (it == gSpeakers.end())
        return fail(KALO_ERROR_NOT_FOUND);
    *statistics = it->second.statistics;
    return KALO_OK;
}

// Takes a raw value whose size must match the property exactly: a double for the two drop
// probabilities, an int32_t for the others. The value is checked before it is stored, so a refused
// call leaves the old setting.
int KaloNetSimulationSetProperty(const char *name, const void *value, size_t size)
{
    if (!name || !value)
        return fail(KALO_ERROR_ARGUMENT);
    const std::string n = name;
    std::lock_guard<std::mutex> guard(gSimulationLock);
    NetSimulation &s = gSimulation;
    if (n == "dropProb" || n == "downDropProb") {
        if (size != sizeof(double))
            return fail(KALO_ERROR_ARGUMENT);
        double v;
        // Copied out rather than read through a cast, since value need not be aligned for its
        // type.
        std::memcpy(&v, value, sizeof v);
        // The negated form refuses NaN as well, because NaN fails both comparisons.
        if (!(v >= 0 && v <= 1))
            return fail(KALO_ERROR_ARGUMENT);
        (n == "dropProb" ? s.dropProb : s.downDropProb) = v;
        return KALO_OK;
    }
    // Points straight into gSimulation, so the store below must happen while the lock is held.
    int32_t *target = n == "latency" ? &s.latency
        : n == "jitter"              ? &s.jitter
        : n == "minBandwidth"        ? &s.minBandwidth
        : n == "maxBandwidth"        ? &s.maxBandwidth
        : n == "downMinBandwidth"    ? &s.downMinBandwidth
        : n == "downMaxBandwidth"    ? &s.downMaxBandwidth
                                     : nullptr;
    if (!target)
        return fail(KALO_ERROR_NOT_FOUND);
    if (size != sizeof(int32_t))
        return fail(KALO_ERROR_ARGUMENT);
    int32_t v;
    std::memcpy(&v, value, sizeof v);
    if (v < 0)
        return fail(KALO_ERROR_ARGUMENT);
    *target = v;
    return KALO_OK;
}

// ---- Packets and formats ----

KaloAVPacket *KaloAVPacketCreateVideo(int width, int height)
{
    KaloAVPacket *packet = newVideoPacket(width, height, KALO_PIXELS_I420);
    if (!packet)
        fail(KALO_ERROR_ARGUMENT);
    return packet;
}

KaloAVPacket *KaloAVPacketCreateAudio(int sampleRate, int channels, int frames)
{
    KaloAVPacket *packet = newAudioPacket(sampleRate, channels, frames);
    if (!packet)
        fail(KALO_ERROR_ARGUMENT);
    return packet;
}

// Hands out the packet's own memory, not a copy, so the pointer holds only while the caller keeps
// a reference. Index 0 covers the whole buffer, with all planes of a picture in it.
int KaloAVPacketGetBuffer(KaloAVPacket *packet, int index, uint8_t **data, size_t *size)
{
    if (!packet || index != 0 || !data || !size)
        return fail(KALO_ERROR_ARGUMENT);
    *data = packet->data.data();
    *size = packet->data.size();
    return KALO_OK;
}

// The copied descriptor still points to the packet's planes and must not be used after the packet
// is gone.
int KaloAVPacketGetDescriptor(KaloAVPacket *packet, KaloAVPacketDescriptor *descriptor)
{
    if (!packet || !descriptor)
        return fail(KALO_ERROR_ARGUMENT);
    *descriptor = packet->descriptor;
    return KALO_OK;
}

void KaloAVPacketRelease(KaloAVPacket *packet)
{
    // fetch_sub returns the count from before, so 1 means that this was the last reference. Being
    // atomic, it lets just one of several releasing threads delete the packet.
    if (packet && packet->references.fetch_sub(1) == 1)
        delete packet;
}

// type is required: 1 for video, 2 for audio. The caller owns the result and ends it with
// KaloAVFormatDestroy.
KaloAVFormat *KaloAVFormatCreate(const void *const *properties)
{
    Properties p;
    auto format = std::make_unique<KaloAVFormat>();
    if (!readProperties(properties, p) || !propertyInt(p, "type", format->type)
        || (format->type != 1 && format->type != 2)) {
        fail(KALO_ERROR_ARGUMENT);
        return nullptr;
    }
    int32_t v = 0;
    // Optional, so the result is not checked. An empty subtype passes; for video, one that is
    // given must be known to pixelsOfSubtype.
    propertyText(p, "subtype", format->subtype);
    if (format->type == 1) {
        if (propertyInt(p, "width", v))
            format->width = v;
        if (propertyInt(p, "height", v))
            format->height = v;
        if (format->width < 0 || format->height < 0 || format->width > kMaxVideoSide
            || format->height > kMaxVideoSide
            || (!format->subtype.empty() && pixelsOfSubtype(format->subtype) == KALO_PIXELS_NONE)) {
            fail(KALO_ERROR_ARGUMENT);
            return nullptr;
        }
    } else {
        // Missing audio properties fall back to 48000 Hz, one channel and 16 bits. A given value
        // is taken as it is and must pass the checks below.
        format->sampleRate = propertyInt(p, "sampleRate", v) ? v : 48000;
        format->channels = propertyInt(p, "channels", v) ? v : 1;
        format->bitsPerSample = propertyInt(p, "bitsPerSample", v) ? v : 16;
        if (format->sampleRate <= 0 || format->sampleRate > 192000 || format->channels < 1
            || format->channels > 8 || format->bitsPerSample != 16) {
            fail(KALO_ERROR_ARGUMENT);
            return nullptr;
        }
    }
    return format.release();
}

void KaloAVFormatDestroy(KaloAVFormat *format)
{
    delete format;
}

int KaloAVFormatGetVideoFormatInfo(const void *format, KaloVideoFormatInfo *info)
{
    const auto *f = static_cast<const KaloAVFormat *>(format);
    // format comes in as an untyped pointer and must really be a KaloAVFormat; only the video or
    // audio kind can be checked here.
    if (!f || !info || f->type != 1)
        return fail(KALO_ERROR_ARGUMENT);
    *info = {};
    info->type = 1;
    info->width = f->width;
    info->height = f->height;
    copyText(info->source, sizeof info->source, f->source);
    return KALO_OK;
}

int KaloAVFormatGetAudioFormatInfo(const void *format, KaloAudioFormatInfo *info)
{
    const auto *f = static_cast<const KaloAVFormat *>(format);
    if (!f || !info || f->type != 2)
        return fail(KALO_ERROR_ARGUMENT);
    *info = {};
    info->type = 2;
    info->sampleRate = f->sampleRate;
    info->channels = f->channels;
    info->bitsPerSample = f->bitsPerSample;
    return KALO_OK;
}
