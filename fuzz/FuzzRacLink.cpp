// racsim's automation link: the input is the byte stream a client sends on one connection,
// served by racsim's connection handler over a socket pair against a fresh cell. racsim answers
// in whole frames of the link, each decoding as its kind; a HELLO_ACK or PONG answers a frame
// the client sent, and a notification carries an identifier the client asked to watch with.

#include <sys/socket.h>

#include <cstdint>
#include <set>
#include <string>
#include <thread>

#include "fuzz/FuzzPviLink.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rac/RacModel.h"
#include "platform/rac/RacProtocol.h"
#include "platform/rac/RacServer.h"

namespace {

// racsim's automation server with its connection handler reachable.
class ServerUnderTest : public racsim::AutomationServer {
public:
    using racsim::AutomationServer::AutomationServer;
    void ServeOn(int fd) {
        Connection connection;
        connection.fd = fd;
        connection.id = 1;
        Serve(connection);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::DataFolder();
    static const wire::SimClock clock(1000.0);
    racsim::RacOptions options;
    options.timeScale = clock.Scale();
    options.mainState = "READY";
    racsim::RacModel model(options, clock);

    // What the client sent: the sequence numbers of its frames and the identifiers it watches with.
    std::set<uint32_t> seqs;
    std::set<uint32_t> watchIds;
    {
        wire::FrameAssembler assembler;
        assembler.Feed(data, size);
        wire::Frame frame;
        while (assembler.Next(frame) == wire::FrameAssembler::Result::kFrame) {
            seqs.insert(frame.seq);
            rac::Watch watch;
            std::string why;
            if (frame.kind == rac::kWatch && rac::Decode(frame.payload, watch, why))
                watchIds.insert(watch.id);
        }
    }
    {
        ServerUnderTest server(model);
        fuzzlink::SocketPair pair;
        fuzzlink::Drain answers(pair.ours);
        std::thread serving([&] {
            server.ServeOn(pair.theirs);
            ::shutdown(pair.theirs, SHUT_RDWR);
        });
        wire::SendAll(pair.ours, data, size);
        ::shutdown(pair.ours, SHUT_WR);
        serving.join();

        std::string why;
        for (const wire::Frame& frame : fuzzlink::FramesOf(answers.Bytes())) {
            switch (frame.kind) {
                case rac::kHelloAck: {
                    rac::Hello m;
                    fuzzsupport::Check(rac::Decode(frame.payload, m, why), "HELLO_ACK decodes");
                    fuzzsupport::Check(seqs.count(frame.seq) != 0, "HELLO_ACK answers a HELLO");
                    break;
                }
                case rac::kPong:
                    fuzzsupport::Check(frame.payload.empty() && seqs.count(frame.seq) != 0,
                                       "a PONG is empty and answers a PING");
                    break;
                case rac::kNotify: {
                    rac::Notify m;
                    fuzzsupport::Check(rac::Decode(frame.payload, m, why), "a NOTIFY decodes");
                    fuzzsupport::Check(watchIds.count(m.id) != 0,
                                       "a NOTIFY carries an identifier the client watches with");
                    break;
                }
                default:
                    fuzzsupport::Check(false, "racsim sends only the kinds of its side");
            }
        }
    }
    model.StopScenarios();
    return 0;
}
