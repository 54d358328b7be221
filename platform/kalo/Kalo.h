/*
 * Our conferencing layer: transport to the conference relay and media hub, media scenes,
 * publishing and subscribing through the hub. Plain C interface over opaque handles.
 *
 * Conventions:
 *  - int results are 0 for success, otherwise an error code (also given by KaloGetLastError);
 *    functions returning a handle give NULL on failure;
 *  - a property list is an array of name/value pointer pairs ended by two NULLs; each value points
 *    at the value itself (an int32_t, a double, a C string, a function pointer, a handle);
 *  - callbacks run on the layer's own threads and work on a packet in place;
 *  - locks are recursive and, like the thread functions, usable before KaloInitialize;
 *    KaloInitialize and KaloShutdown may follow each other any number of times.
 */
#ifndef TOVRA_PLATFORM_KALO_H
#define TOVRA_PLATFORM_KALO_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Handles --------------------------------------------------------------------------------- */

typedef struct KaloThread KaloThread;
typedef struct KaloLock KaloLock;
typedef struct KaloCondition KaloCondition;
typedef struct KaloPort KaloPort;
typedef struct KaloNetQueue KaloNetQueue;
typedef struct KaloConnection KaloConnection;
typedef struct KaloPacket KaloPacket;
typedef struct KaloScene KaloScene;
typedef struct KaloNode KaloNode;
typedef struct KaloAVFormat KaloAVFormat;
typedef struct KaloAVPacket KaloAVPacket;

/* ---- Error codes ----------------------------------------------------------------------------- */

enum {
    KALO_OK = 0,
    KALO_ERROR_ARGUMENT = 1,
    KALO_ERROR_STATE = 2, /* not initialised, closed, or already running */
    KALO_ERROR_NO_MEMORY = 3,
    KALO_ERROR_NOT_FOUND = 4, /* unknown node type, property, device or stream */
    KALO_ERROR_NETWORK = 5, /* refused, unreachable or TLS failure */
    KALO_ERROR_TOO_LARGE = 6, /* payload above KALO_PACKET_MAX_PAYLOAD */
    KALO_ERROR_CONGESTED = 7,
    KALO_ERROR_CODEC = 8
};

/* Largest payload of one packet; larger ones are refused by the sender and, arriving, close the
   connection. */
#define KALO_PACKET_MAX_PAYLOAD (1024 * 1024)

/* The last error code set on the calling thread. */
int KaloGetLastError(void);

/* ---- Start ----------------------------------------------------------------------------------- */

/* The start record: all values as the caller hands them; initString plays no security role. */
typedef struct KaloInitRecord
{
    int32_t version; /* 3 */
    const char *initString;
    int32_t argumentCount;
    const char *const *arguments;
    int32_t flags; /* 1 */
    int32_t reserved; /* 0 */
} KaloInitRecord;

int KaloInitialize(const KaloInitRecord *record);
void KaloLogDisable(void);
/* Network simulation on received media: "latency", "jitter", "minBandwidth", "maxBandwidth",
   "downMinBandwidth", "downMaxBandwidth" take an int32_t (ms, bytes per second); "dropProb" and
   "downDropProb" a double in [0, 1]. size is the value's size in bytes. */
int KaloNetSimulationSetProperty(const char *name, const void *value, size_t size);
int KaloHubInitialize(int reserved1, int reserved2, int reserved3);
void KaloShutdown(void);

/* ---- Threads and locks ----------------------------------------------------------------------- */

typedef void (*KaloThreadFunction)(void *argument);
/* flags: 0. NULL on failure. */
KaloThread *KaloThreadCreate(
    KaloThreadFunction function, void *argument, int flags, const char *name);
/* Waits for the thread and frees the handle. */
int KaloThreadJoin(KaloThread *thread);
/* Frees the handle; the thread runs on to its end. */
int KaloThreadDetach(KaloThread *thread);

KaloLock *KaloLockCreate(void);
void KaloLockDestroy(KaloLock *lock);
void KaloLockEnter(KaloLock *lock);
void KaloLockLeave(KaloLock *lock);

KaloCondition *KaloConditionCreate(void);
void KaloConditionDestroy(KaloCondition *condition);
/* Leaves lock while waiting. timeoutMs -1: no time limit. 0 when woken, KALO_ERROR_STATE on
   time-out. */
int KaloConditionWait(KaloCondition *condition, KaloLock *lock, int timeoutMs);
void KaloConditionWakeOne(KaloCondition *condition);

/* ---- Transport ------------------------------------------------------------------------------- */

/* Event kinds of a network queue. SILENT: nothing, not even the answer to a probe, came from the
   peer for a while (the link may still come back); ALIVE: it is heard again after SILENT. A link
   that stays silent ends (ENDED) as if the peer had closed it. */
enum {
    KALO_NET_EVENT_ESTABLISHED = 0,
    KALO_NET_EVENT_ENDED = 1,
    KALO_NET_EVENT_DATA = 3,
    KALO_NET_EVENT_SILENT = 4,
    KALO_NET_EVENT_ALIVE = 5
};

/* Connection states. */
enum {
    KALO_CONNECTION_CONNECTING = 0,
    KALO_CONNECTION_ESTABLISHED = 1,
    KALO_CONNECTION_CLOSING = 2,
    KALO_CONNECTION_CLOSED = 3
};

typedef struct KaloNetEvent
{
    int32_t kind;
    KaloConnection *connection;
    KaloPacket *packet; /* kind 3 only; owned by the event */
    int32_t channel;
    void *userData; /* of the queue attachment that delivered the event */
} KaloNetEvent;

/* Certificates (PEM, one or more) that the layer trusts for its TLS links, in place of the
   system's. Applies to connections made after the call. NULL or empty: the system's again. */
int KaloSetTrustedCertificates(const char *pem, size_t length);

/* flags: 0. */
KaloPort *KaloPortCreate(int flags);
int KaloPortClose(KaloPort *port);
/* Events of connections without a queue of their own go to queue. flags: 0. */
int KaloPortSetQueue(KaloPort *port, KaloNetQueue *queue, int flags);
/* Starts connecting; established or ended is reported as an event. */
int KaloPortConnect(KaloPort *port, const char *host, int portNumber, KaloConnection **connection);

KaloNetQueue *KaloNetQueueCreate(void);
int KaloNetQueueClose(KaloNetQueue *queue);
/* NULL when no event came within timeoutMs (-1: no time limit). */
KaloNetEvent *KaloNetQueueGetEvent(KaloNetQueue *queue, int timeoutMs);
void KaloNetQueueReleaseEvent(KaloNetEvent *event);

int KaloConnectionSetQueue(KaloConnection *connection, KaloNetQueue *queue, void *userData);
int KaloConnectionSetChannelQueue(
    KaloConnection *connection, int channel, KaloNetQueue *queue, void *userData);
int KaloConnectionSetUserData(KaloConnection *connection, int index, void *userData);
void *KaloConnectionGetUserData(KaloConnection *connection, int index);
/* Takes the packet in every case. Channels 0 to 254; 255 is the link's own. */
int KaloConnectionSend(KaloConnection *connection, int channel, KaloPacket *packet);
int KaloConnectionDisconnect(KaloConnection *connection);
/* The caller's last reference; the connection is closed first when still open. */
int KaloConnectionRelease(KaloConnection *connection);
int KaloConnectionIsCongested(KaloConnection *connection);
int KaloConnectionGetState(KaloConnection *connection);

/* A new packet with a copy of the bytes; id is kept to its low 16 bits. */
KaloPacket *KaloPacketFromData(const void *data, size_t size, int id);
int KaloPacketGetId(const KaloPacket *packet);
const void *KaloPacketGetBuffer(const KaloPacket *packet);
size_t KaloPacketGetSize(const KaloPacket *packet);

/* ---- Media records --------------------------------------------------------------------------- */

/* The descriptor of a media packet. For video the planes (I420: Y, U, V; RGB32: one) with their
   bytes per row; for every packet the sender's counter, which the stream crypto takes. */
typedef struct KaloAVPacketDescriptor
{
    int32_t kind; /* 1 video, 2 audio */
    uint8_t *planes[3];
    int32_t strides[3];
    int32_t width;
    int32_t height;
    int64_t timestampUs;
    int32_t flags; /* KALO_AV_FLAG_* */
    int32_t level; /* audio: peak level 0-32767 */
    uint32_t value; /* frame counter */
} KaloAVPacketDescriptor;

enum { KALO_AV_FLAG_KEYFRAME = 1 };

typedef struct KaloVideoFormatInfo
{
    int32_t type; /* 1 video */
    int32_t width;
    int32_t height;
    int32_t angle; /* rotation in degrees */
    char source[64]; /* NUL-terminated source name */
} KaloVideoFormatInfo;

typedef struct KaloAudioFormatInfo
{
    int32_t type; /* 2 audio */
    int32_t sampleRate;
    int32_t channels;
    int32_t bitsPerSample;
} KaloAudioFormatInfo;

/* One camera: two NUL-terminated UTF-8 texts. */
typedef struct KaloAVCameraRecord
{
    char name[512];
    char description[512];
} KaloAVCameraRecord;

/* One desktop picture, RGB32 with rows of 4 × width bytes. */
typedef struct KaloAVDesktopRecord
{
    int32_t identifier;
    uint8_t *pixels;
    int32_t width;
    int32_t height;
    char name[512];
} KaloAVDesktopRecord;

typedef struct KaloHubPublishResult
{
    KaloNode *node;
    char streamId[256];
} KaloHubPublishResult;

typedef struct KaloHubSubscribeResult
{
    char streamId[256];
    char subscriptionId[256];
} KaloHubSubscribeResult;

/* Packet kinds handed to callbacks. */
enum { KALO_AV_KIND_DATA = 0, KALO_AV_KIND_EVENT = 1, KALO_AV_KIND_FORMAT = 3 };

/* Stream events (kind 1, a 4-byte payload). */
enum {
    KALO_AV_EVENT_FIRST_FRAME = 0,
    KALO_AV_EVENT_ENDED = 1,
    KALO_AV_EVENT_PAUSED = 2,
    KALO_AV_EVENT_RESUMED = 3,
    KALO_AV_EVENT_ACTIVE_SPEAKER = 8,
    KALO_AV_EVENT_STALLED = 10,
    KALO_AV_EVENT_CLEAN = 11
};

/* The "callback" of a "PacketMonitor" node: (data, value, user data, kind). Kind 0: data is the
   KaloAVPacket, value its counter; kind 1: data NULL, value the event; kind 3: data the new
   format (KaloAVFormatGet*FormatInfo), value 0. Runs on the thread that moves the packet: the
   scene's, or the caller of KaloAVSourcePushPacket. */
typedef void (*KaloAVMonitorCallback)(void *data, uint32_t value, void *userData, int kind);

/* (stream key or monitor name, packet, user data, kind); the packet is the layer's. */
typedef void (*KaloAVStreamCallback)(
    const char *stream, KaloAVPacket *packet, void *userData, int kind);

/* ---- Scenes ---------------------------------------------------------------------------------- */

KaloScene *KaloSceneCreate(void);
int KaloSceneDestroy(KaloScene *scene);
int KaloSceneAddNode(KaloScene *scene, KaloNode *node);
/* Adds node and connects the scene's last node to it. flags: 0. */
int KaloSceneAppendNode(KaloScene *scene, KaloNode *node, int flags);
int KaloSceneRemoveNode(KaloScene *scene, KaloNode *node);
/* Feeds the output of source into target. */
int KaloSceneConnectNodes(KaloScene *scene, KaloNode *target, KaloNode *source);

/* Scenes push media from their sources through the connected nodes on one thread per scene. A
   node has at most one input; connecting a new one replaces it. A paused node passes nothing but
   events (2 when paused, 3 when going on again); a source told event 1 stops producing until
   told event 0.

   Node types by name and their properties:
   "Crop"            "width", "height": the centred part of at most that size;
   "VideoConverter"  "outputFormat" (KaloAVFormat *): its subtype ("YUV420P", "I420", "RGB32")
                     and, when both are set, its size;
   "VideoResizer"    "outputFormat", "maxWidth", "maxHeight": scaled down to fit, aspect kept;
   "PacketMonitor"   "callback" (KaloAVMonitorCallback), "userData";
   "Puller"          "period" (ms): pulls a picture from its input (a screen capture) or repeats
                     the last one pushed into it, once a period;
   "ScreenCapture"   "screenID" (1 for the first screen), "excludedWindowID", or "windowID". */
KaloNode *KaloNodeCreate(const char *type, int flags, const void *const *properties);
int KaloNodeRelease(KaloNode *node);
int KaloNodePause(KaloNode *node);
int KaloNodeUnpause(KaloNode *node);
int KaloNodeSetProperty(KaloNode *node, const char *name, const void *value, size_t size);
int KaloNodeRaiseEvent(KaloNode *node, int event, int value);

/* The synthetic devices this layer offers in place of real ones, "kind:name" entries separated
   by ';': "camera:<name>" a test pattern whose colour the name picks (a colour word or
   "#rrggbb"), "microphone:<name>" a sine whose frequency is the first number in the name (440
   without one) with an optional "@<amplitude 0-1>", "speaker:<name>" a null speaker that keeps
   statistics, "screen:<W>x<H> <name>" a desktop picture. Until this is called, in a test build
   (TOVRA_TEST_CONTROL) the environment variable TOVRA_KALO_DEVICES gives the list; without
   either (and always in a build for users) the real devices are used: Qt's
   cameras, sound devices (by Qt's names; nameless ones never) and screens (grabbed on the GUI
   thread). NULL: no devices at all. */
int KaloAVSetDevices(const char *list);

/* What the null speaker of an audio subscription has played. */
typedef struct KaloAVSpeakerStatistics
{
    int64_t frames;
    int32_t level; /* peak of the last frame, 0-32767 */
    int32_t tone; /* Hz of the last frame's dominant tone, 0 without one */
} KaloAVSpeakerStatistics;
int KaloAVSpeakerGetStatistics(const char *subscriptionId, KaloAVSpeakerStatistics *statistics);

/* Camera "mute" (1 byte) pauses it. NULL name: the first camera; NULL when there is none.
   colorSpace "YUV420P" or "I420"; frames are stamped frame number × 1/fps. */
KaloNode *KaloAVCameraCreate(
    const char *name, const char *colorSpace, int width, int height, int fps);
int KaloAVCameraEnumerate(KaloAVCameraRecord **records, int *count);
/* Frees what KaloAVCameraEnumerate gave. */
int KaloAVCameraEnumerateFree(KaloAVCameraRecord *records);
int KaloAVDesktopEnumerate(KaloAVDesktopRecord **records, int *count, int flags);
int KaloAVDesktopEnumerateFree(KaloAVDesktopRecord **records, int *count);

/* device "default" (the first microphone) or "PortAudio:<name>1"; 16-bit PCM in frames of
   blockSize samples at the device's pace, stamped by sample count. */
KaloNode *KaloAVAudioInCreate(const char *device, int sampleRate, int channels, int blockSize);
int KaloAVAudioDeviceStart(void);
int KaloAVAudioDeviceStop(void);
int KaloAVAudioDeviceReset(void);

KaloNode *KaloAVSourceCreate(void);
int KaloAVSourceSetFormat(KaloNode *source, const KaloAVFormat *format);
/* Pushes the packet through the scene on the calling thread; the caller keeps its reference. */
int KaloAVSourcePushPacket(KaloNode *source, KaloAVPacket *packet);

/* Properties "type" (int32: 1 video, 2 audio); video "subtype" (text), "width", "height";
   audio "sampleRate", "channels", "bitsPerSample" (16). */
KaloAVFormat *KaloAVFormatCreate(const void *const *properties);
void KaloAVFormatDestroy(KaloAVFormat *format);
/* format: the data of a kind-3 callback. */
int KaloAVFormatGetVideoFormatInfo(const void *format, KaloVideoFormatInfo *info);
int KaloAVFormatGetAudioFormatInfo(const void *format, KaloAudioFormatInfo *info);

/* index 0: the packet's data, changeable in place. */
int KaloAVPacketGetBuffer(KaloAVPacket *packet, int index, uint8_t **data, size_t *size);
int KaloAVPacketGetDescriptor(KaloAVPacket *packet, KaloAVPacketDescriptor *descriptor);
void KaloAVPacketRelease(KaloAVPacket *packet);
/* New packets for KaloAVSourcePushPacket: a black I420 picture, writable through the
   descriptor's planes; silent 16-bit PCM, writable through KaloAVPacketGetBuffer. */
KaloAVPacket *KaloAVPacketCreateVideo(int width, int height);
KaloAVPacket *KaloAVPacketCreateAudio(int sampleRate, int channels, int frames);

/* ---- Hub ------------------------------------------------------------------------------------- */

/* A hub address is "host:port/token", the token naming one participant; every hub address has one
   media connection of its own. Subscriptions address a stream as hub address + "/" + stream key
   (the last five characters of the stream id).

   Publish properties: "codec" ("vp8"; "AAC_LD" or "opus", both Opus at 48 kHz mono in 20 ms
   frames), "encoderBitrate" (kbit/s), "FPS", "encryptCallback" and "encryptUserData",
   "cryptoPadding" (bytes left free at the head of every packet for the encryption),
   "monitorCallback", "monitorUserData", "monitorStreamID" (":preview" by default).
   Subscribe properties: "streamID", "callback", "userdata", "destColorSpace" (8: RGB32 pictures,
   else I420), "audioOutputDev", "decryptCallback", "decryptUserData", "cryptoPadding",
   "monitorCallback", "monitorUserData", "monitorStreamID" (the stream key by default).
   Callbacks are KaloAVStreamCallback functions, called with the stream key (or the monitor's
   name) and the flag 0; they run on the hub's worker thread, the encrypt callback on the thread
   of the scene that feeds the publication. Publishing and subscribing wait for the hub's answer
   (at most 5 s), which that worker receives: they fail with KALO_ERROR_NETWORK when called from
   one of its callbacks. The stream id of a publication is the hub's; the last five characters
   are its key.

   A sent packet holds cryptoPadding free bytes, an inner header and the codec frame; its
   descriptor value is the stream's frame counter. The encrypt callback changes it in place. A
   received packet goes to the decrypt callback as it came; afterwards the inner header must stand
   at its head, else the packet is dropped and counted (a video stream then waits for a keyframe
   and asks the publisher for one). Each subscription keeps a replay window over the counters it
   accepted: a packet whose counter was accepted before, or lies 512 or more below the highest
   accepted, is dropped and counted without reaching the decrypt callback. A fresh packet below
   the highest is decrypted and its counter taken, but not decoded: the decoders take frames in
   order.

   A subscription's callback gets kind 3 with the format (its packet argument is a format for
   KaloAVFormatGet*FormatInfo) when the picture size changes, kind 0 with each decoded picture or
   block of samples, and kind 1 with the events 0 (first frame), 1 (the stream ended), 2 (the
   publisher paused it), 3 (frames again), 10 (stalled for 1 s or frames lost) and 11 (clean for
   2 s since). The monitor callbacks get event 8 when their stream, of the streams a participant
   publishes and hears, becomes the loudest. "latency" and "dropProb" of the network simulation
   apply to received frames. Decoded audio feeds the null speaker's statistics of the
   subscription. */
int KaloHubAudioPublish(KaloNode *source, const char *hubAddress, const void *const *properties,
    KaloHubPublishResult *result);
int KaloHubVideoPublish(KaloNode *source, const char *hubAddress, const void *const *properties,
    KaloHubPublishResult *result);
int KaloHubAudioSubscribe(
    const char *address, const void *const *properties, KaloHubSubscribeResult *result);
int KaloHubVideoSubscribe(
    const char *address, const void *const *properties, KaloHubSubscribeResult *result);
int KaloHubAudioUnpublish(const char *streamId);
int KaloHubVideoUnpublish(const char *streamId);
int KaloHubAudioUnsubscribe(const char *subscriptionId);
int KaloHubVideoUnsubscribe(const char *subscriptionId);
int KaloHubVideoChangeCaptureProperty(
    const char *streamId, const char *name, const void *value, size_t size);

/* What arrived for one subscription. */
typedef struct KaloHubStreamStatistics
{
    int64_t received; /* frames that arrived */
    int64_t decoded;
    int64_t replayed; /* dropped: counter accepted before, or older than the replay window */
    int64_t rejected; /* dropped: not decryptable, wrong inner header or kind */
    int64_t lost; /* frames missing between accepted counters */
} KaloHubStreamStatistics;
int KaloHubGetStatistics(const char *subscriptionId, KaloHubStreamStatistics *statistics);

/* ---- Version --------------------------------------------------------------------------------- */

const char *KaloGetVersionString(void);

#ifdef __cplusplus
}
#endif

#endif /* TOVRA_PLATFORM_KALO_H */
