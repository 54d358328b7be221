// Arbitrary bytes as a message body, a switchboard frame and a device-to-device record, read the
// way the program reads them. Besides memory errors it checks what readers rely on: whatever
// parsed can be copied, printed and written, what is written reads back, and writing is stable.

#include "proto/DeviceToDevice.pb.h"
#include "proto/MessageBody.pb.h"
#include "proto/Switchboard.pb.h"
#include "proto/WireCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

template <typename T> void readAndRewrite(const QByteArray &bytes)
{
    T message;
    if (!TovraWire::fromByteArray(bytes, &message))
        return;
    (void)message.ShortDebugString();

    const T copy(message);
    QByteArray once;
    if (!TovraWire::toByteArray(copy, &once))
        abort();
    T again;
    if (!TovraWire::fromByteArray(once, &again))
        abort();
    QByteArray twice;
    if (!TovraWire::toByteArray(again, &twice) || twice != once)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (!TovraWire::registerSchemas())
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > size_t(TovraWire::kMaxParseBytes))
        return 0;
    const QByteArray bytes
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    readAndRewrite<MessageBody>(bytes);
    readAndRewrite<SwitchboardMessage>(bytes);
    readAndRewrite<DeviceToDevice>(bytes);
    return 0;
}
