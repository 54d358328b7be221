// libFuzzer target over the relay's packet handling: records from four connections, their
// closes, in any order. Tokens and stream keys the relay handed out can be named by index, so
// that the hub paths are reached.

#include "platform/kalo/KaloHubWire.h"
#include "proto/protocol.pb.h"
#include "support/relay/RelayCore.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace kalo::hubwire;

namespace {

void learn(RelayCore &core, std::vector<std::string> &tokens, std::vector<std::string> &keys)
{
    for (const auto &out : core.takeOutputs()) {
        if (out.channel == 0 && out.id == Proto::CONNECTION_RESPONSE) {
            Proto::ConnectionResponse response;
            if (response.ParseFromArray(out.payload.constData(), out.payload.size())
                && response.has_hub_addr()) {
                const std::string &a = response.hub_addr();
                tokens.push_back(a.substr(a.rfind('/') + 1));
            }
        } else if (out.channel == kControlChannel && out.id == Published) {
            Reader r(out.payload);
            r.u32();
            r.u8();
            const std::string id = r.text();
            if (r.complete() && id.size() >= size_t(kKeySize))
                keys.push_back(id.substr(id.size() - kKeySize));
        }
    }
    core.takeCloses();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    RelayCore core(4433);
    core.admitEvent("event-1");
    for (int c = 0; c < 4; ++c)
        core.opened(c);
    std::vector<std::string> tokens, keys;
    size_t at = 0;
    while (at + 6 <= size) {
        const int connection = data[at] & 3;
        const bool close = data[at] & 0x80;
        const int channel = data[at + 1];
        const int id = (data[at + 2] << 8) | data[at + 3];
        const size_t length = std::min<size_t>((data[at + 4] << 8) | data[at + 5], size - at - 6);
        QByteArray payload(reinterpret_cast<const char *>(data + at + 6), int(length));
        at += 6 + length;
        if (close) {
            core.closed(connection);
            core.opened(connection);
            continue;
        }
        // One byte names a token (Hello) or, after '*', a stream key (frames and key texts).
        if (channel == kControlChannel && id == Hello && payload.size() == 1 && !tokens.empty())
            payload = Writer().text(tokens[uint8_t(payload[0]) % tokens.size()]).bytes();
        if (payload.size() >= 2 && payload[0] == '*' && !keys.empty()) {
            const std::string &key = keys[uint8_t(payload[1]) % keys.size()];
            payload.replace(0, 2,
                channel == kMediaChannel ? QByteArray::fromStdString(key)
                                         : Writer().text(key).bytes());
        }
        core.received(connection, id, channel, payload);
        learn(core, tokens, keys);
    }
    return 0;
}
