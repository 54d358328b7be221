#pragma once

// Conversions between the wire-schema messages and QByteArray, and the schemas' registration.
// Only a forward declaration of the runtime here: the generated headers are heavy, so include
// "proto/MessageBody.pb.h" and friends from .cpp files only.

#include <QtCore/QByteArray>

namespace google {
namespace protobuf {
class MessageLite;
}
}

namespace TovraWire {

// Whole-input limit of a parse (64 MiB). The runtime's own limit is larger; peers and stored
// bodies never come near this, so anything bigger is refused rather than allocated.
constexpr int kMaxParseBytes = 64 * 1024 * 1024;

// Serializes without checking required fields: building never depends on that check, only
// parsing does. False only when the runtime cannot serialize at all; *bytes is then empty.
bool toByteArray(const google::protobuf::MessageLite &message, QByteArray *bytes);

// Clears *message, then parses the whole of bytes into it. False for malformed input, input
// over kMaxParseBytes, nesting deeper than 100 or a missing required field; *message then holds
// whatever was read before the error.
bool fromByteArray(const QByteArray &bytes, google::protobuf::MessageLite *message);

// Checks the linked protobuf runtime against the headers the code was generated for and makes
// sure the three schema files sit in the generated descriptor pool. Call once at start-up,
// before any message is built; false when a schema is missing from the pool.
bool registerSchemas();

} // namespace TovraWire
