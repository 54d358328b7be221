#include "proto/WireCodec.h"

#include "proto/DeviceToDevice.pb.h"
#include "proto/MessageBody.pb.h"
#include "proto/Switchboard.pb.h"

#include <google/protobuf/descriptor.h>
#include <string>

namespace TovraWire {

bool toByteArray(const google::protobuf::MessageLite &message, QByteArray *bytes)
{
    bytes->clear();
    std::string out;
    if (!message.SerializePartialToString(&out)) // fails only past 2 GiB
        return false;
    *bytes = QByteArray(out.data(), static_cast<int>(out.size()));
    return true;
}

bool fromByteArray(const QByteArray &bytes, google::protobuf::MessageLite *message)
{
    if (bytes.size() > kMaxParseBytes) {
        message->Clear();
        return false;
    }
    return message->ParseFromArray(bytes.constData(), bytes.size());
}

bool registerSchemas()
{
    GOOGLE_PROTOBUF_VERIFY_VERSION;
    // Naming each file's descriptor keeps its object file, and with it the static registration,
    // in a binary that would otherwise not link it.
    const google::protobuf::DescriptorPool *pool
        = google::protobuf::DescriptorPool::generated_pool();
    return MessageBody::descriptor()->file() == pool->FindFileByName("MessageBody.proto")
        && SwitchboardMessage::descriptor()->file() == pool->FindFileByName("Switchboard.proto")
        && DeviceToDevice::descriptor()->file() == pool->FindFileByName("DeviceToDevice.proto");
}

} // namespace TovraWire
