#pragma once

// Shared by the wire-schema tests: one place that knows the three top-level schemas, so data
// tables can name a schema in a column and check every one of them with the same code.

#include "proto/DeviceToDevice.pb.h"
#include "proto/MessageBody.pb.h"
#include "proto/Switchboard.pb.h"

#include <QtCore/QByteArray>
#include <QtCore/QMetaType>

#include <memory>
#include <string>

enum class WireSchema { Body, Frame, DeviceRecord };
Q_DECLARE_METATYPE(WireSchema)

inline std::unique_ptr<google::protobuf::Message> newWireMessage(WireSchema schema)
{
    switch (schema) {
    case WireSchema::Body:
        return std::make_unique<MessageBody>();
    case WireSchema::Frame:
        return std::make_unique<SwitchboardMessage>();
    case WireSchema::DeviceRecord:
        return std::make_unique<DeviceToDevice>();
    }
    return nullptr;
}

inline bool parseWire(google::protobuf::MessageLite &message, const QByteArray &bytes)
{
    return message.ParseFromArray(bytes.constData(), bytes.size());
}

inline QByteArray serializeWire(const google::protobuf::MessageLite &message)
{
    std::string out;
    if (!message.SerializePartialToString(&out))
        return QByteArrayLiteral("<serialize failed>");
    return QByteArray(out.data(), static_cast<int>(out.size()));
}

// Field number of the member that the named oneof holds, 0 when none: the generated case enums
// of the three schemas, read through one reflection path.
inline int oneofCase(const google::protobuf::Message &message, const char *oneof = "content")
{
    const google::protobuf::OneofDescriptor *d = message.GetDescriptor()->FindOneofByName(oneof);
    if (!d)
        return -1;
    const google::protobuf::FieldDescriptor *f
        = message.GetReflection()->GetOneofFieldDescriptor(message, d);
    return f ? f->number() : 0;
}

inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}
