/*
 * Exercises the FTP client NFtpDirectory against a real FTP server that runs on loopback and
 * serves a temporary folder. A test puts files into the server's folder or the local one, runs
 * client calls, and then compares the bytes on the other side, the client's counters and error
 * code, and the text of the system log. The fixture builds folders and server anew for each test,
 * and a small observer collects the progress values the client announces. Tests that need TLS, a
 * bad certificate or a slow link start a second server on the same root folder, with a port of its
 * own. Connection settings such as the CA file or leave for plain FTP are made before Connect,
 * because the login depends on them.
 */
#include "src/utils/devices/NFtpDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "src/utils/core/NFile.h"
#include "src/utils/core/NLog.h"
#include "support/LocalFtpServer.h"
#include "support/LogFolder.h"
#include "support/TempDir.h"

using testsupport::LocalFtpServer;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

namespace {

// Records the progress the client reports after each block.
class NProgressRecorder : public NObserver {
public:
    // Registers itself for as long as it lives, so the client must outlive the recorder: the
    // destructor still calls Detach on it. Declaring the recorder after the client gives that
    // order.
    explicit NProgressRecorder(NFtpDirectory& ftp) : mFtp(ftp) { mFtp.Attach(this); }
    ~NProgressRecorder() { mFtp.Detach(this); }
    void Update(NObservable* /*source*/, NHint /*hint*/) override {
        // Sampled from the client at the moment of the notification, so the vector holds one value
        // per notification, in order.
        mPercents.push_back(mFtp.GetProgressPercent());
    }
    NFtpDirectory& mFtp;
    std::vector<double> mPercents;
};

// Test content that repeats every 23 bytes, 'a' to 'w'. 23 does not divide 2000, so a block that
// is lost, doubled or swapped shifts the pattern and shows up in a comparison: byte 2000 is 'a' +
// 22 = 'w', not 'a' as byte 0 is.
std::string Bytes(size_t count) {
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>('a' + i % 23);
    return bytes;
}

// Gives each test a root folder for the server, a local folder and a running server without TLS.
// Members are destroyed in reverse order, so the server goes before mDir, which holds the folder
// it serves.
class NFtpDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = LocalFtpServer::WhyUnavailable();
        // A machine that cannot run the server skips these tests instead of failing them. The skip
        // returns from here, so mServer stays null, and the test body does not run.
        if (!why.empty())
            GTEST_SKIP() << "No local FTP server: " << why;
        mServerRoot = mDir / "server";
        mLocal = mDir / "local";
        fs::create_directories(mServerRoot);
        fs::create_directories(mLocal);
        mServer = std::make_unique<LocalFtpServer>(mServerRoot, "update", "s3cret");
        ASSERT_TRUE(mServer->IsRunning()) << "the local FTP server did not start";
    }

    // Returns a client logged in to the fixture's server. The check is an EXPECT because the
    // ASSERT macros need a function that returns void; after a failed login the caller still gets
    // a client, one that is not connected.
    std::unique_ptr<NFtpDirectory> Connected() {
        // The local server speaks plain FTP: allowed here, as the setting allows it.
        auto ftp = std::make_unique<NFtpDirectory>("127.0.0.1", mServer->GetPort());
        ftp->AllowPlain(true);
        EXPECT_TRUE(ftp->Connect("update", "s3cret"));
        return ftp;
    }

    // Flushes before reading, since lines still buffered would be missing from the file. The text
    // holds what the test has logged so far, so a check that a line is absent has to come before
    // the step that logs it.
    std::string SysLog() {
        NLog::Instance().FlushAll();
        return ReadFile(NLog::GetCategoryPath(NLogCategory::Sys));
    }

    TempDir mDir;
    testsupport::LogFolder mLogs;
    std::string mServerRoot;
    std::string mLocal;
    std::unique_ptr<LocalFtpServer> mServer;
};

}  // namespace

TEST_F(NFtpDirectoryTest, DownloadsInBlocksOf2000BytesWithProgressAfterEach) {
    // A file size and the exact percentages expected, in order. A download notifies after each
    // block and once more at its end: 4500 bytes come as 2000, 4000 and 4500, about 44.4, 88.9 and
    // 100, and then 100 again. An empty file has no block, so it gives just the closing
    // notification, at 0.
    struct Case {
        size_t size;
        std::vector<double> percents;
    };
    const Case cases[] = {
        {2000, {100.0, 100.0}},
        {4500, {2000 * 100.0 / 4500, 4000 * 100.0 / 4500, 100.0, 100.0}},
        {0, {0.0}},
    };
    auto ftp = Connected();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string name = "file" + std::to_string(c.size) + ".bin";
        WriteFile(mServerRoot + "/" + name, Bytes(c.size));
        EXPECT_EQ(ftp->GetFileSize(name), static_cast<int64_t>(c.size));

        // Attached anew for each size, after the size query, so that it records this download
        // alone.
        NProgressRecorder progress(*ftp);
        {
            // The inner scope ends the writer before the file is read back below, so no data is
            // still held in it at the comparison.
            NFileWriter writer(mLocal + "/" + name, kFileBinary);
            writer.Open();
            EXPECT_TRUE(ftp->Download(name, writer));
        }
        EXPECT_EQ(progress.mPercents, c.percents);
        EXPECT_EQ(ReadFile(mLocal + "/" + name), Bytes(c.size));
        EXPECT_FALSE(ftp->IsDownloading());
    }
    // One connection serves all three sizes, and the empty file too leaves no error behind.
    EXPECT_EQ(ftp->GetErrorCode(), 0);
}

TEST_F(NFtpDirectoryTest, UploadsInBlocksWithProgressAfterEach) {
    // Uploads notify differently from downloads: once per block with no extra one at the end, so
    // 4500 bytes give 3 and 2000 bytes give 1. An empty file still gives one.
    struct Case {
        size_t size;
        size_t notifications;
    };
    auto ftp = Connected();
    for (const Case& c : {Case{4500, 3}, Case{0, 1}, Case{2000, 1}}) {
        SCOPED_TRACE(c.size);
        const std::string name = "up" + std::to_string(c.size) + ".bin";
        WriteFile(mLocal + "/" + name, Bytes(c.size));
        NProgressRecorder progress(*ftp);
        NFileReader reader(mLocal + "/" + name, kFileBinary);
        reader.Open();
        EXPECT_TRUE(ftp->Upload(reader, name));
        EXPECT_EQ(progress.mPercents.size(), c.notifications);
        EXPECT_EQ(ReadFile(mServerRoot + "/" + name), Bytes(c.size));
        // The counter starts again with each upload: were it a running total, the last case would
        // read 6500 instead of 2000.
        EXPECT_EQ(ftp->GetBytesUploaded(), static_cast<int64_t>(c.size));
    }
}

TEST_F(NFtpDirectoryTest, CreatesAndEntersRemoteFolders) {
    auto ftp = Connected();
    EXPECT_TRUE(ftp->CreateDirectory("backups"));
    EXPECT_TRUE(ftp->SetDirectory("backups"));
    EXPECT_TRUE(ftp->CreateDirectory("machine 7"));
    EXPECT_TRUE(ftp->SetDirectory("machine 7"));
    // The path is reported from the root with a slash at its end, and a space in a name passes
    // through unchanged.
    EXPECT_EQ(ftp->GetCurrentDirectory(), "/backups/machine 7/");
    EXPECT_TRUE(fs::is_directory(mServerRoot + "/backups/machine 7"));

    WriteFile(mLocal + "/b.zip", "zip");
    NFileReader reader(mLocal + "/b.zip", kFileBinary);
    reader.Open();
    EXPECT_TRUE(ftp->Upload(reader, "b.zip"));
    // A bare remote name is resolved against the directory entered last.
    EXPECT_EQ(ReadFile(mServerRoot + "/backups/machine 7/b.zip"), "zip");

    // A refused change must leave the remembered path alone, or later relative names would be
    // thought to lie in a folder the server never entered.
    EXPECT_FALSE(ftp->SetDirectory("missing"));
    EXPECT_EQ(ftp->GetCurrentDirectory(), "/backups/machine 7/");
    EXPECT_TRUE(ftp->SetDirectory(".."));
    EXPECT_EQ(ftp->GetCurrentDirectory(), "/backups/");
    EXPECT_TRUE(ftp->SetDirectory("/"));
    EXPECT_EQ(ftp->GetCurrentDirectory(), "/");
    // A command hidden in a name never reaches the server.
    EXPECT_FALSE(ftp->CreateDirectory("x\r\nDELE b.zip"));
}

TEST_F(NFtpDirectoryTest, ReportsConnectionAndFileFailures) {
    NFtpDirectory wrongPassword("127.0.0.1", mServer->GetPort());
    EXPECT_FALSE(wrongPassword.Connect("update", "guess"));
    EXPECT_EQ(wrongPassword.GetErrorCode(), NFtpDirectory::kErrorConnection);
    EXPECT_NE(SysLog().find("[ERR] NFtpDirectory: Unable to open ftp connection."),
              std::string::npos);

    auto ftp = Connected();
    EXPECT_EQ(ftp->GetProgressPercent(), 0.0);  // nothing transferred yet: no division by 0
    // -1 stands for a size that could not be had, which keeps a missing file apart from an empty
    // one, whose size is 0.
    EXPECT_EQ(ftp->GetFileSize("missing.bin"), -1);
    EXPECT_EQ(ftp->GetErrorCode(), NFtpDirectory::kErrorFile);
    EXPECT_NE(SysLog().find("NFtpDirectory: Unable to open file."), std::string::npos);

    NFileWriter writer(mLocal + "/missing.bin", kFileBinary);
    writer.Open();
    EXPECT_FALSE(ftp->Download("missing.bin", writer));
    EXPECT_EQ(ftp->GetProgressPercent(), 0.0);

    // Data that cannot be stored locally is a failed download, not a silent loss.
    WriteFile(mServerRoot + "/data.bin", Bytes(3000));
    // Open is not called on this writer, so the blocks arrive from the server but cannot be
    // stored.
    NFileWriter closed(mLocal + "/never-opened.bin", kFileBinary);
    EXPECT_FALSE(ftp->Download("data.bin", closed));
    EXPECT_NE(SysLog().find("Unable to write the download of data.bin"), std::string::npos);

    WriteFile(mLocal + "/big.bin", Bytes(9000));
    NFileReader reader(mLocal + "/big.bin", kFileBinary);
    reader.Open();
    EXPECT_FALSE(ftp->Upload(reader, "no-such-folder/big.bin"));
    EXPECT_EQ(ftp->GetErrorCode(), NFtpDirectory::kErrorFile);
}

TEST_F(NFtpDirectoryTest, UploadOfALocalFileThatDoesNotOpenFailsAndKeepsTheRemoteFile) {
    auto ftp = Connected();
    WriteFile(mServerRoot + "/keep.bin", "remote bytes");
    // No such local file exists. A store command makes the server replace the remote file, so the
    // client has to notice the failure before it sends one; the unchanged remote bytes below prove
    // that.
    NFileReader missing(mLocal + "/missing.bin", kFileBinary);
    EXPECT_FALSE(ftp->Upload(missing, "keep.bin"));
    EXPECT_EQ(ftp->GetErrorCode(), NFtpDirectory::kErrorFile);
    EXPECT_EQ(ReadFile(mServerRoot + "/keep.bin"), "remote bytes");
    EXPECT_NE(SysLog().find("Upload of keep.bin failed: unable to open the local file"),
              std::string::npos);
}

TEST_F(NFtpDirectoryTest, UploadThatBreaksOffIsRetriedABoundedNumberOfTimesThenFails) {
    auto ftp = Connected();
    WriteFile(mLocal + "/big.bin", Bytes(9000));
    NProgressRecorder progress(*ftp);
    NFileReader reader(mLocal + "/big.bin", kFileBinary);
    reader.Open();
    EXPECT_FALSE(ftp->Upload(reader, "fail.bin"));
    EXPECT_EQ(ftp->GetErrorCode(), NFtpDirectory::kErrorFile);
    // No attempt sends more than the file's five blocks.
    EXPECT_LE(progress.mPercents.size(), 5u * NFtpDirectory::kUploadAttempts);
    const std::string log = SysLog();
    // Each broken attempt is logged with its number, and the upload as a whole gets a line of its
    // own once the attempts are used up.
    EXPECT_NE(log.find("Upload of fail.bin broke off (attempt 3 of 3)"), std::string::npos);
    EXPECT_NE(log.find("Upload of fail.bin failed"), std::string::npos);
}

TEST_F(NFtpDirectoryTest, FetchesXmlFilesIntoAFreshFolderUnderSanitizedNames) {
    WriteFile(mServerRoot + "/versions.xml", "<versions/>");
    WriteFile(mServerRoot + "/NOTES.XML", "<notes/>");
    WriteFile(mServerRoot + "/readme.txt", "text");
    WriteFile(mServerRoot + "/..hidden.xml", "<h/>");
    // A link to a target that does not exist: its name ends in .xml, but its content cannot be
    // fetched.
    fs::create_symlink(mServerRoot + "/nowhere", mServerRoot + "/broken.xml");
    const std::string temp = mDir / "temp";
    fs::create_directories(temp);
    WriteFile(temp + "/versions.xml", "stale");

    auto ftp = Connected();
    ftp->SetTempFolder(temp);
    std::vector<std::string> names = ftp->FetchXmlFiles();
    // The order of a server's listing is not fixed, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());

    // The extension matches in either case, the text file is passed over, and the leading dots of
    // ..hidden.xml are gone from the local name. The broken file does not keep the other three
    // from arriving.
    EXPECT_EQ(names, (std::vector<std::string>{"NOTES.XML", "hidden.xml", "versions.xml"}));
    const std::string folder = ftp->GetFetchFolder();
    // The files land in a new folder directly below the temp folder, which is why the older
    // versions.xml in the temp folder itself is neither overwritten nor returned.
    EXPECT_EQ(fs::path(folder).parent_path(), fs::path(temp));
    EXPECT_EQ(ReadFile(folder + "/versions.xml"), "<versions/>");
    EXPECT_EQ(ReadFile(folder + "/hidden.xml"), "<h/>");
    EXPECT_FALSE(fs::exists(folder + "/broken.xml"));
    EXPECT_EQ(ReadFile(temp + "/versions.xml"), "stale");       // never mistaken for a fetched file
    EXPECT_EQ(ftp->GetErrorCode(), NFtpDirectory::kErrorFile);  // from the broken file
}

// Ten version files: one above the bound of a file, eight of exactly the bound and one small one,
// together above the bound of all: the large one and the one that passes the total are left out.
TEST_F(NFtpDirectoryTest, FetchedXmlFilesAreBoundedEachAndAllTogether) {
    const auto bound = static_cast<size_t>(NFtpDirectory::kMaxXmlFileBytes);
    WriteFile(mServerRoot + "/huge.xml", std::string(bound + 1, ' '));
    for (int i = 0; i < 8; ++i)
        WriteFile(mServerRoot + "/full" + std::to_string(i) + ".xml", std::string(bound, ' '));
    WriteFile(mServerRoot + "/small.xml", "<versions/>");
    // Unlike in the test above, this folder is not created beforehand; the fetch has to cope with
    // that.
    const std::string temp = mDir / "temp";
    auto ftp = Connected();
    ftp->SetTempFolder(temp);
    const std::vector<std::string> names = ftp->FetchXmlFiles();
    // Nine files pass the bound for one file, and one of them no longer fits the total. Which one
    // depends on the listing: if small.xml comes last it is left out, otherwise the last full file
    // is. Hence the count is checked and not the names.
    EXPECT_EQ(names.size(), 8u);
    EXPECT_EQ(std::count(names.begin(), names.end(), "huge.xml"), 0);
    // Adds up what lies on disk rather than the returned names, so the remains of a file that was
    // left out would count as well.
    int64_t total = 0;
    for (const auto& entry : fs::directory_iterator(ftp->GetFetchFolder()))
        total += static_cast<int64_t>(entry.file_size());
    EXPECT_LE(total, NFtpDirectory::kMaxFetchBytes);
    EXPECT_EQ(ftp->GetErrorCode(), NFtpDirectory::kErrorFile);
    EXPECT_NE(SysLog().find("Left out the fetched file huge.xml of"), std::string::npos);
}

// A server that offers no TLS (or whose offer an attacker stripped) gets no password unless
// plain FTP is allowed, and then each login says so.
TEST_F(NFtpDirectoryTest, APlainServerIsRefusedUnlessPlainFtpIsAllowed) {
    NFtpDirectory refused("127.0.0.1", mServer->GetPort());
    EXPECT_FALSE(refused.Connect("update", "s3cret"));
    EXPECT_EQ(refused.GetErrorCode(), NFtpDirectory::kErrorConnection);
    EXPECT_NE(SysLog().find("offers no TLS; refused"), std::string::npos);
    // Has to run before Connected() below, which allows plain FTP and so logs this very text.
    EXPECT_EQ(SysLog().find("Plain FTP allowed"), std::string::npos);
    // The failure names the setting that allows plain FTP.
    EXPECT_NE(refused.GetFailure().find("plain FTP is not allowed (the setting "
                                        "UpdateServerPlainFtp=1 in Tarvo.ini allows it)"),
              std::string::npos)
        << refused.GetFailure();
    const auto allowed = Connected();
    EXPECT_TRUE(allowed->IsConnected());
    EXPECT_NE(SysLog().find("Plain FTP allowed by the settings: without TLS on 127.0.0.1:" +
                            std::to_string(mServer->GetPort())),
              std::string::npos);
}

// Does without the fixture, so it runs even where no local FTP server is available.
TEST(NFtpDirectory, ConnectingToAClosedPortFailsWithTheConnectionError) {
    // Port 1 on loopback has no listener here.
    NFtpDirectory ftp("127.0.0.1", 1);
    EXPECT_FALSE(ftp.Connect("u", "p"));
    EXPECT_EQ(ftp.GetErrorCode(), NFtpDirectory::kErrorConnection);
    // Fetching without a connection yields an empty list.
    EXPECT_TRUE(ftp.FetchXmlFiles().empty());
}

// A server that speaks only TLS: the client logs in over TLS and checks the server's
// certificate, so it logs in only when it trusts that certificate; the commands then go over the
// protected connection. (Files too go over TLS, but the test server's protected data connections
// do not work with this client, so no transfer is tried here.)
TEST_F(NFtpDirectoryTest, LogsInOverTlsWhenTheServerOffersIt) {
    const std::string tls = mDir / "tls";
    fs::create_directories(tls);
    // Runs beside the fixture's plain server on the same root folder. Nothing in this test writes
    // ca.pem, so the file is in the tls folder only once this server has started.
    LocalFtpServer server(mServerRoot, std::vector<std::string>{"update", "s3cret"}, tls);
    ASSERT_TRUE(server.IsRunning()) << "the TLS FTP server did not start (python3-openssl is "
                                       "missing: run scripts/setup.sh)";

    // This client is given no CA file, so it has no ground to trust the certificate, and the login
    // fails although the password is right.
    NFtpDirectory untrusted("127.0.0.1", server.GetPort());
    EXPECT_FALSE(untrusted.Connect("update", "s3cret"));
    EXPECT_EQ(untrusted.GetErrorCode(), NFtpDirectory::kErrorConnection);
    EXPECT_NE(untrusted.GetFailure().find("certificate of the FTP server 127.0.0.1:" +
                                          std::to_string(server.GetPort()) + " is not trusted"),
              std::string::npos)
        << untrusted.GetFailure();
    // The text handed to the caller and the logged one are the same.
    EXPECT_NE(SysLog().find(untrusted.GetFailure()), std::string::npos);

    NFtpDirectory ftp("127.0.0.1", server.GetPort());
    ftp.SetCaFile(tls + "/ca.pem");
    ASSERT_TRUE(ftp.Connect("update", "s3cret"));
    EXPECT_TRUE(ftp.CreateDirectory("secure"));
    EXPECT_TRUE(ftp.SetDirectory("secure"));
    EXPECT_TRUE(fs::is_directory(mServerRoot + "/secure"));
    // Refusals too come back over the protected connection and are recognized as such.
    EXPECT_FALSE(ftp.SetDirectory("missing"));
}

// A trusted CA's certificate that has expired, or that is made out to another name, is refused,
// and the failure says which.
TEST_F(NFtpDirectoryTest, ACertificateExpiredOrForAnotherNameIsRefusedNamingWhy) {
    // Pairs the kind of certificate the server is told to present with the words the failure must
    // contain.
    const struct {
        const char* kind;
        const char* said;
    } cases[] = {{"expired", "has expired"}, {"other-name", "is made out to another name"}};
    for (const auto& c : cases) {
        // A folder for each kind, so that one server's ca.pem is not taken for the other's.
        const std::string tls = mDir / (std::string("tls-") + c.kind);
        fs::create_directories(tls);
        LocalFtpServer server(mServerRoot, std::vector<std::string>{"update", "s3cret"}, tls,
                              {"--certificate", c.kind});
        ASSERT_TRUE(server.IsRunning()) << c.kind;
        NFtpDirectory ftp("127.0.0.1", server.GetPort());
        // The CA is trusted in both cases, which leaves the date or the name as the reason for the
        // refusal.
        ftp.SetCaFile(tls + "/ca.pem");
        EXPECT_FALSE(ftp.Connect("update", "s3cret")) << c.kind;
        EXPECT_EQ(ftp.GetErrorCode(), NFtpDirectory::kErrorConnection);
        EXPECT_NE(ftp.GetFailure().find(c.said), std::string::npos) << ftp.GetFailure();
        EXPECT_NE(SysLog().find(ftp.GetFailure()), std::string::npos) << c.kind;
    }
}

// A server that trickles a file holds the download no longer than the file's size warrants, and
// Cancel from another thread ends a transfer under way.
TEST_F(NFtpDirectoryTest, ATricklingDownloadIsBoundedByItsSizeAndCancelEndsIt) {
    LocalFtpServer server(mServerRoot, std::vector<std::string>{"update", "s3cret"}, "",
                          {"--throttle", "50"});
    ASSERT_TRUE(server.IsRunning());
    WriteFile(mServerRoot + "/version.xml", Bytes(20000));
    {
        NFtpDirectory ftp("127.0.0.1", server.GetPort());
        ftp.AllowPlain(true);
        // A second of base time and 10000 bytes a second: 20000 bytes may take 3 s, at 50
        // bytes a second they would take 400 s.
        ftp.SetTransferBounds(1000, 10000);
        ASSERT_TRUE(ftp.Connect("update", "s3cret"));
        NFileWriter writer(mLocal + "/version.xml", kFileBinary);
        writer.Open();
        EXPECT_FALSE(ftp.Download("version.xml", writer));
        EXPECT_EQ(ftp.GetErrorCode(), NFtpDirectory::kErrorFile);
        EXPECT_NE(ftp.GetFailure().find("took too long"), std::string::npos) << ftp.GetFailure();
        // The download was cut short and did not merely finish late: in 3 s at 50 bytes a second
        // about 150 bytes arrive.
        EXPECT_LT(ftp.GetBytesDownloaded(), 20000);
    }
    // A new client with its own bounds, since the short ones set above could end the transfer
    // before Cancel does.
    NFtpDirectory ftp("127.0.0.1", server.GetPort());
    ftp.AllowPlain(true);
    ASSERT_TRUE(ftp.Connect("update", "s3cret"));
    NProgressRecorder progress(ftp);
    // Atomic because this thread polls it while the other one sets it. The plain bool below is
    // read after the join, which makes the write visible. It starts as true, so the check passes
    // only if Download really returned false.
    std::atomic<bool> done{false};
    bool downloaded = true;
    std::thread transfer([&] {
        NFileWriter writer(mLocal + "/cancelled.xml", kFileBinary);
        writer.Open();
        downloaded = ftp.Download("version.xml", writer);
        done = true;
    });
    // Cancelled once the transfer is under way.
    while (!ftp.IsDownloading() && !done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ftp.Cancel();
    // Must come before the checks and before the locals the thread uses by reference go away;
    // destroying a thread that was not joined would end the program.
    transfer.join();
    EXPECT_FALSE(downloaded);
    EXPECT_TRUE(ftp.IsCancelled());
    EXPECT_EQ(ftp.GetFailure(), "Cancelled.");
    EXPECT_LT(ftp.GetBytesDownloaded(), 20000);
}
