// The PVI link as plcsim's connection code receives it: the input is the byte stream a client
// sends on one connection, served by plcsim's connection handler over a socket pair against a
// fresh PLC. Whatever the client sends, plcsim answers in whole frames of the link, each
// decoding as its kind; every answer carries the sequence number of a request the client sent,
// and an event names an object the connection created.

#include <sys/socket.h>

#include <cstdint>
#include <set>
#include <string>
#include <thread>

#include "fuzz/FuzzPviLink.h"
#include "fuzz/FuzzSupport.h"
#include "platform/plcsim/LinkServers.h"
#include "platform/plcsim/PlcModel.h"
#include "platform/pvi/wire/PviProtocol.h"

namespace {

namespace p = wire::pvi;

// plcsim's PVI server with its connection handler reachable.
class ServerUnderTest : public plcsim::PviServer {
public:
    using plcsim::PviServer::PviServer;
    void ServeOn(int fd) {
        Connection connection;
        connection.fd = fd;
        connection.id = 1;
        Serve(connection);
    }
};

// The sequence numbers of the frames the client sent, as far as they are whole frames.
std::set<uint32_t> SentSeqs(const uint8_t* data, size_t size) {
    wire::FrameAssembler assembler;
    assembler.Feed(data, size);
    std::set<uint32_t> seqs;
    wire::Frame frame;
    while (assembler.Next(frame) == wire::FrameAssembler::Result::kFrame)
        seqs.insert(frame.seq);
    return seqs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const plcsim::PlcClock clock(1.0);
    plcsim::PlcOptions options;
    options.ncDir = fuzzsupport::PathIn("temp");
    options.testControl = true;
    plcsim::PlcModel model(options, clock);
    ServerUnderTest server(model, clock, options.config.Duration("link-hello"),
                           options.config.Duration("link-idle"));

    fuzzlink::SocketPair pair;
    fuzzlink::Drain answers(pair.ours);
    std::thread serving([&] {
        server.ServeOn(pair.theirs);
        ::shutdown(pair.theirs, SHUT_RDWR);
    });
    wire::SendAll(pair.ours, data, size);
    ::shutdown(pair.ours, SHUT_WR);
    serving.join();

    const std::set<uint32_t> seqs = SentSeqs(data, size);
    std::set<uint32_t> created;
    std::string why;
    for (const wire::Frame& frame : fuzzlink::FramesOf(answers.Bytes())) {
        switch (frame.kind) {
            case p::kHelloAck: {
                p::HelloAck m;
                fuzzsupport::Check(p::Decode(frame.payload, m, why), "HELLO_ACK decodes");
                fuzzsupport::Check(seqs.count(frame.seq) != 0, "HELLO_ACK answers a HELLO");
                break;
            }
            case p::kAnswer: {
                p::Answer m;
                fuzzsupport::Check(p::Decode(frame.payload, m, why), "an ANSWER decodes");
                fuzzsupport::Check(seqs.count(frame.seq) != 0, "an ANSWER answers a request");
                if (m.handle != 0)
                    created.insert(m.handle);
                break;
            }
            case p::kEvent: {
                p::Event m;
                fuzzsupport::Check(p::Decode(frame.payload, m, why), "an EVENT decodes");
                fuzzsupport::Check(created.count(m.handle) != 0,
                                   "an EVENT names an object the connection created");
                break;
            }
            case p::kPong:
                fuzzsupport::Check(frame.payload.empty() && seqs.count(frame.seq) != 0,
                                   "a PONG is empty and answers a PING");
                break;
            case p::kBye: {
                p::Bye m;
                fuzzsupport::Check(p::Decode(frame.payload, m, why), "a BYE decodes");
                break;
            }
            default:
                fuzzsupport::Check(false, "plcsim sends only the kinds of its side");
        }
    }
    return 0;
}
