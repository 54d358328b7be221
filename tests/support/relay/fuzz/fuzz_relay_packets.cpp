// libFuzzer target over the relay's packet handling: records from four connections, their
// closes, in any order. Tokens and stream keys the relay handed out can be named by index, so
// that the hub paths are reached. Every liveness probe must be answered on its own connection.
// Run with TOVRA_FUZZ_SEED_DIR=<dir> and -runs=0, it writes its seeds there.

#include "fuzz/FuzzSupport.h"
#include "platform/kalo/KaloHubWire.h"
#include "platform/kalo/KaloRecords.h"
#include "proto/protocol.pb.h"
#include "support/relay/RelayCore.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace kalo::hubwire;

namespace {

// One input record: connection (bit 7: a close instead), channel, id (16 bits), payload length
// (16 bits), payload.
std::string inputRecord(int connection, int channel, int id, const std::string &payload)
{
    std::string out;
    out += char(connection);
    out += char(channel);
    out += char(id >> 8);
    out += char(id & 0xff);
    out += char(payload.size() >> 8);
    out += char(payload.size() & 0xff);
    return out + payload;
}

void writeSeeds(const std::string &dir)
{
    Proto::ConnectionRequest request;
    request.set_uid("u1");
    request.set_name("u1");
    request.set_userid("u1");
    request.set_eventid("event-1");
    const std::string connect
        = inputRecord(0, 0, Proto::CONNECTION_REQUEST, request.SerializeAsString());
    const std::string probe = inputRecord(1, kalo::kLinkChannel, kalo::kLinkProbe, std::string());
    const std::string seeds[] = {
        // A probe before anything else, and one after a signalling connection's request.
        probe,
        connect + inputRecord(0, kalo::kLinkChannel, kalo::kLinkProbe, std::string()),
        // A reply where none was asked for, and a probe with a payload.
        inputRecord(2, kalo::kLinkChannel, kalo::kLinkProbeReply, std::string()),
        inputRecord(3, kalo::kLinkChannel, kalo::kLinkProbe, std::string("x")),
        // A hub connection by the first token the relay hands out, probed.
        connect + inputRecord(1, kControlChannel, Hello, std::string(1, '\0')) + probe,
    };
    int n = 0;
    for (const std::string &seed : seeds)
        tovrafuzz::writeSeed(dir, "seed-" + std::to_string(n++), seed.data(), seed.size());
}

// Under test: each probe taken by received() is answered on its connection.
void checkProbeAnswered(const std::vector<RelayCore::Output> &outputs, int connection)
{
    for (const auto &out : outputs) {
        if (out.connection == connection && out.channel == kalo::kLinkChannel
            && out.id == kalo::kLinkProbeReply && out.payload.isEmpty())
            return;
    }
    tovrafuzz::broken("a liveness probe went unanswered");
}

void learn(RelayCore &core, const std::vector<RelayCore::Output> &outputs,
    std::vector<std::string> &tokens, std::vector<std::string> &keys)
{
    for (const auto &out : outputs) {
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

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const std::string dir = tovrafuzz::seedDir();
    if (!dir.empty())
        writeSeeds(dir);
    return 0;
}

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
        const std::vector<RelayCore::Output> outputs = core.takeOutputs();
        if (channel == kalo::kLinkChannel && id == kalo::kLinkProbe)
            checkProbeAnswered(outputs, connection);
        learn(core, outputs, tokens, keys);
    }
    return 0;
}
