#pragma once
// The program's FTP client: one object holds one connection with one server and offers what the
// internet update needs: log in, change or create a remote folder, learn a file's size, download
// or upload one file in 2000-byte blocks while reporting progress to its observers, and fetch
// every XML file of the current remote folder. Everything goes over TLS: a server without it is
// refused unless plain FTP is allowed (AllowPlain), which is then logged at each login. Every
// step has a time-out (the connection, each answer of the server, a transfer that stops moving,
// and each request's whole time, bounded by what it carries), Cancel ends the request under way
// from any thread, and Disconnect never waits for the server. GetFailure names the last failure's
// cause (a certificate not trusted, expired or made out to another name; plain FTP refused).
// Failures are quiet: answers, an error number for the error handler and a log line.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/utils/core/NObserver.h"

class NFileReader;
class NFileWriter;

class NFtpDirectory : public NObservable {
public:
    // Numbers of the message catalogue.
    static constexpr int32_t kErrorConnection = 70000;
    static constexpr int32_t kErrorFile = 70002;
    static constexpr size_t kBlockSize = 2000;
    static constexpr uint16_t kDefaultPort = 21;
    // How often an upload whose transfer broke off is started again before it fails.
    static constexpr int kUploadAttempts = 3;
    // The largest file FetchXmlFiles takes, and the most it takes of all files together.
    static constexpr int64_t kMaxXmlFileBytes = int64_t{1} << 20;
    static constexpr int64_t kMaxFetchBytes = int64_t{8} << 20;
    // A request's whole time is bounded by what it carries: a base time for the connection and
    // the answers, and a second for every kMinBytesPerSecond bytes, so a server that trickles
    // bytes holds no transfer longer than its size warrants (a 1 MiB version file about two
    // minutes at most).
    static constexpr long kTransferBaseMs = 60000;
    static constexpr int64_t kMinBytesPerSecond = 16 * 1024;

    explicit NFtpDirectory(const std::string& server, uint16_t port = kDefaultPort);
    ~NFtpDirectory() override;

    NFtpDirectory(const NFtpDirectory&) = delete;
    NFtpDirectory& operator=(const NFtpDirectory&) = delete;

    // The certificates a server's TLS certificate is checked against (a PEM file; empty: the
    // system's).
    void SetCaFile(const std::string& path) { mCaFile = path; }
    // Whether a server that offers no TLS is spoken to in the clear (default: refused). Set
    // before Connect; each login then logs that plain FTP is allowed.
    void AllowPlain(bool allow) { mAllowPlain = allow; }
    // Bounds each request's whole time: `baseMs`, and a second more for every
    // `minBytesPerSecond` bytes it may carry (the file's size, a listing's bound).
    void SetTransferBounds(long baseMs, int64_t minBytesPerSecond);
    // Ends the request under way (within a second) and every later one; safe from any thread.
    void Cancel() { mCancelled.store(true); }
    bool IsCancelled() const { return mCancelled.load(); }
    // Why the last request failed, in a sentence (empty: none failed yet), and its kind.
    std::string GetFailure() const { return mFailure; }
    enum class TFailure {
        None,
        Other,
        Cancelled,
        TimedOut,
        PlainRefused,
        CertificateUntrusted,
        CertificateExpired,
        CertificateOtherName,
    };
    TFailure GetFailureKind() const { return mFailureKind; }
    // Logs in (active mode). On failure logs "Unable to open ftp connection." and sets 70000.
    bool Connect(const std::string& user, const std::string& password);
    // Changes the current remote folder: a relative path goes down from the current one, a
    // path starting with "/" from the login folder, ".." goes up. False when it does not exist.
    bool SetDirectory(const std::string& path);
    // Creates a remote folder, relative to the current one.
    bool CreateDirectory(const std::string& path);
    // The size in bytes, or -1 (and the error number 70002) when the file does not open.
    int64_t GetFileSize(const std::string& remoteName);
    // Downloads into the writer; observers hear of every 2000-byte block and of the final empty
    // one. False when the file does not open, the transfer breaks off or the writer fails.
    bool Download(const std::string& remoteName, NFileWriter& writer);
    // Uploads the reader's file; observers hear of every block (one empty block for an empty
    // file). A transfer that breaks off is tried again up to kUploadAttempts times in all, then
    // answers false with the error number 70002, as does a local file that does not open.
    bool Upload(NFileReader& reader, const std::string& remoteName);
    // Downloads every "*.xml" file of the current remote folder into a fresh folder of its own
    // under the temporary folder, each under a sanitized name; answers the names of the files
    // that arrived whole (the folder is GetFetchFolder). A file larger than kMaxXmlFileBytes, or
    // than what is left of kMaxFetchBytes, is left out (70002) and logged.
    std::vector<std::string> FetchXmlFiles();
    std::string GetFetchFolder() const { return mFetchFolder; }
    // Where fetched folders are made: the data folder's "temp" unless set.
    void SetTempFolder(const std::string& folder) { mTempFolder = folder; }

    // Progress of the current or last transfer in percent; 0 while the size is unknown or 0.
    double GetProgressPercent() const;
    int32_t GetErrorCode() const { return mErrorCode.load(); }
    int64_t GetFileSizeOfTransfer() const { return mFileSize.load(); }
    int64_t GetBytesDownloaded() const { return mBytesDownloaded.load(); }
    int64_t GetBytesUploaded() const { return mBytesUploaded.load(); }
    bool IsDownloading() const { return mDownloading.load(); }
    bool IsConnected() const { return mConnected; }
    // The remote folder the next operation works in, relative to the login folder.
    std::string GetCurrentDirectory() const;

    void Disconnect();

private:
    struct NCurl;

    std::string FolderUrl(const std::vector<std::string>& folders) const;
    std::string FileUrl(const std::string& remoteName) const;
    bool Perform(const std::string& what);
    // The options of a request to `url`, bounded as a request without data, cancellable.
    void PrepareRequest(const std::string& url);
    // Bounds the prepared request's whole time by the bytes it may carry.
    void Bound(int64_t bytes);
    // The failure's sentence, its kind set in mFailureKind.
    std::string Explain(int code);
    static int OnProgress(void* user, int64_t downTotal, int64_t down, int64_t upTotal, int64_t up);
    void ReportOpenFailure();
    void ReportTransferFailure(const std::string& what);
    void NotifyBlock();
    void OnBlock(size_t bytes, bool download);
    // The transfer callbacks; user is the NCurl of the object.
    static size_t OnDownloadData(char* data, size_t size, size_t count, void* user);
    static size_t OnUploadData(char* buffer, size_t size, size_t count, void* user);
    static size_t OnListingData(char* data, size_t size, size_t count, void* user);

    std::string mServer;
    uint16_t mPort;
    std::string mUser;
    std::string mPassword;
    std::string mCaFile;
    bool mAllowPlain = false;
    long mBaseMs = kTransferBaseMs;
    int64_t mMinRate = kMinBytesPerSecond;
    std::atomic<bool> mCancelled{false};
    std::string mFailure;
    TFailure mFailureKind = TFailure::None;
    std::unique_ptr<NCurl> mCurl;
    bool mConnected = false;
    std::vector<std::string> mFolders;
    std::string mTempFolder;
    std::string mFetchFolder;

    std::atomic<int64_t> mFileSize{0};
    std::atomic<bool> mDownloading{false};
    std::atomic<int64_t> mBytesDownloaded{0};
    std::atomic<int64_t> mBytesUploaded{0};
    std::atomic<int32_t> mErrorCode{0};
};
