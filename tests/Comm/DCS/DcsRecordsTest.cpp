/*
 * Checks the texts and addresses the link works with, without a session with a host. The plain
 * tests call free functions on given data: choosing the program's own address, finding the
 * broadcast address and building the announcement. The DcsRequest tests need a link and check the
 * requests, the definition block and the traced log. Expected records are written out byte by
 * byte, with the CRC computed over the same lines, which pins the bytes it covers. The last test
 * calls the program-wide entry points while no context or link is installed.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Comm/DCS/DcsHostLink.h"
#include "Comm/DCS/DcsLinkTestSupport.h"
#include "Comm/DCS/DcsTransport.h"
#include "Comm/DCSParse/DcsParser.h"

using namespace dcstest;

TEST(DcsAddresses, OwnAddressIsTheFirstOffTheControlNetwork) {
    const std::vector<DcsOwnAddress> own = {{"192.168.100.5", "255.255.255.0"},
                                            {"10.0.0.7", "255.255.255.0"}};
    struct Case {
        std::string control, given, expected;
        bool found;
    } cases[] = {
        {"192.168.100.10", "", "10.0.0.7", true},
        {"", "", "192.168.100.5", true},
        // Whole addresses decide, not their first characters.
        {"192.168.1.10", "", "192.168.100.5", true},
        {"10.0.0.1", "", "192.168.100.5", true},
        {"", "192.168.100.5", "10.0.0.7", true},
        {"", "10.0.0.7", "", false},
    };
    for (const Case& c : cases) {
        std::string address = c.given;
        EXPECT_EQ(DcsFindOwnAddress(address, own, c.control), c.found) << c.control;
        EXPECT_EQ(address, c.expected) << c.control << " / " << c.given;
    }
}

TEST(DcsAddresses, AnnouncementGoesToTheSubnetBroadcast) {
    const std::vector<DcsOwnAddress> own = {{"10.0.0.7", "255.255.255.0"}};
    EXPECT_EQ(DcsReadAdapterAddress("10.0.0.7", own), "10.0.0.255");
    EXPECT_EQ(DcsReadAdapterAddress("10.0.0.8", own), "255.255.255.255");
}

TEST(DcsRecords, AnnouncementIsByteExact) {
    // The serial number passed below is 1234.7 and goes out as 1234: the fraction is cut, since
    // rounding would give 1235. The CRC covers the lines and the closing 0x1E, but not the leading
    // 0x1C.
    const std::string lines =
        "REQ=CON\r\nIP=10.0.0.7\r\nPORT=50010\r\nDEV=EDG\r\nVEN=ZEK\r\nMODEL=CORVAN\r\nSN="
        "1234\r\n\x1e";
    EXPECT_EQ(DcsBuildAnnouncement("10.0.0.7", 50010, 1234.7F),
              "\x1c" + lines + "CRC=" + std::to_string(DcsCrc16(lines.data(), lines.size())) +
                  "\r\n\x1d");
}

class DcsRequest : public DcsLinkTest {};

TEST_F(DcsRequest, IdentityRequestIsByteExact) {
    mSettings.HostPort = 0;
    // A maximum of 2 makes the request offer two TRCFMT lines, format 2 before format 1.
    mSettings.HostMaxTRCFMT = 2;
    Apply();
    Link().StartHostLink();
    std::string expected;
    const std::string request = Link().BuildRequest("123", expected);
    const std::string lines =
        "REQ=EDG\r\nJOB=\"123\"\r\nDEV=EDG\r\nVEN=ZEK\r\nMODEL=CORVAN\r\nSN=\"1234\"\r\n"
        "OMAV=3.06\r\nTRCFMT=2;400;E;B\r\nTRCFMT=1;400;E;B\r\nDRLFMT=C\r\n\x1e";
    EXPECT_EQ(request, "\x1c" + lines + "CRC=" +
                           std::to_string(DcsCrc16(lines.data(), lines.size())) + "\r\n\x1d");
    EXPECT_EQ(expected, "EDG");
}

TEST_F(DcsRequest, NumberedAndBareRequestsCarryNoIdentity) {
    mSettings.HostPort = 0;
    mSettings.HostInitLevel = 1;
    Apply();
    Link().StartHostLink();
    // It starts as "x" to show that BuildRequest empties it when the request has no REQ line.
    std::string expected = "x";
    // Twelve characters are 0x1C, the seven of JOB="9", CR LF, 0x1E and the C of CRC. The literal
    // is split because "\x1eC" would be read as one longer hex escape.
    EXPECT_EQ(Link().BuildRequest("9", expected).substr(0, 12),
              "\x1cJOB=\"9\"\r\n\x1e"
              "C");
    EXPECT_EQ(expected, "");
}

TEST_F(DcsRequest, DefinitionBlockSplitsLabelsIntoShortLines) {
    const std::string block = Link().WriteDeviceDefinition();
    std::vector<std::string> lines;
    size_t start = 0;
    // Text after the last CR LF would not be collected, so the check on the closing ENDDEF line
    // also needs that line to be properly ended.
    for (size_t end; (end = block.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(block.substr(start, end - start));
    ASSERT_GE(lines.size(), 3U);
    EXPECT_EQ(lines.front(), "DEF=CORVAN");
    EXPECT_EQ(lines.back(), "ENDDEF=CORVAN");
    std::string joined;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        EXPECT_EQ(lines[i].rfind("D=", 0), 0U);
        EXPECT_LE(lines[i].size(), 60U) << lines[i];
        joined += (joined.empty() ? "" : ";") + lines[i].substr(2);
    }
    EXPECT_EQ(joined.substr(0, 27), "BCOCIN;BCOCUP;BCSGIN;BCSGUP");
    EXPECT_EQ(joined.substr(joined.size() - 8), "SPH;FUPC");
    // 69 separators mean 70 labels. A label cut in two at a line end would add one to the count, a
    // lost label would take one away.
    EXPECT_EQ(std::count(joined.begin(), joined.end(), ';'), 69);
}

TEST_F(DcsRequest, TraceShowsFramingAndLineEnds) {
    mSettings.HostPort = 0;
    Apply();
    Link().StartHostLink();
    std::string expected;
    DcsTraceRecord(mContext, "10:20:30", "TX", Link().BuildRequest("7", expected));
    const std::string log = LogText();
    size_t at = 0;
    for (const char* fragment :
         {">>TX Packet Data 10:20:30<<", "DCS: <START>\n", "DCS: REQ=EDG<CR><LF>\n",
          "DCS: JOB=\"7\"<CR><LF>\n", "DCS: DRLFMT=C<CR><LF>\n", "DCS: <CRC>\n",
          "DCS: CRC=", "<CR><LF>\n", "DCS: <END>\n"}) {
        // Each search starts at the previous match, so the fragments must appear in this order.
        // The CRC digits are not spelled out; the fragment after "DCS: CRC=" just finds the end of
        // a line.
        const size_t found = log.find(fragment, at);
        ASSERT_NE(found, std::string::npos) << fragment << "\n" << log;
        at = found;
    }
}

TEST(DcsProgramEntryPoints, FailAndSayWhyBeforeTheHostLinkIsSetUp) {
    // The start-up installs the program's context and link; until then the entry points the
    // screens call change nothing and answer a failure.
    ASSERT_EQ(DcsProgramContext(), nullptr);
    ASSERT_EQ(DcsProgramLink(), nullptr);
    // This test has no fixture, so it sets up a log folder for itself before the first call that
    // logs.
    testsupport::LogFolder logs;
    std::string record = Framed("JOB=1\r\n");
    EXPECT_EQ(DcsParseReply(record, "", false), 0);
    // A started link serves 004 from its built-in records, yet here even that number fails.
    EXPECT_EQ(DcsRequestJob(std::string("004"), 0, false), 0);
    int code = 0;
    EXPECT_EQ(DcsSendRecord(record, &code), DcsBytes::NAK);
    EXPECT_EQ(code, DcsFailure::NoAck);
    EXPECT_EQ(DcsWriteCrc(record, record), 0U);
    std::vector<std::string> labels;
    // With nothing set up the labels are filled with the defaults, and reading them must not
    // create the options file.
    DcsReadParseOptions(labels);
    EXPECT_EQ(labels, DcsDefaultAutoInitLabels());
    EXPECT_FALSE(std::filesystem::exists("setup/optionsdcs.ini"));
    NLog::Instance().FlushAll();
    const std::string log = testsupport::ReadFile(NLog::GetCategoryPath(NLogCategory::Dcs));
    for (const char* entry : {"DcsParseReply", "DcsRequestJob", "DcsSendRecord"})
        EXPECT_NE(log.find(std::string(entry) + " called before the host link was set up"),
                  std::string::npos)
            << log;
}
