/*
 * Talks to one FTP server through a single libcurl handle: it enters and creates folders, reads
 * sizes, and sends and fetches files. Each request builds its URL from mFolders, lets
 * PrepareRequest clear and set the shared options, adds its own and then blocks until libcurl is
 * done. Connect must succeed first, since the other requests test mConnected. File data passes
 * through static callbacks that reach the reader, the writer and the owner through NCurl, and each
 * block is counted and told to observers. As all requests share one handle, they must not overlap;
 * mCancelled is the flag that ends one while it runs.
 */
#include "src/utils/devices/NFtpDirectory.h"

#include <curl/curl.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "src/utils/core/NFile.h"
#include "src/utils/core/NFolders.h"
#include "src/utils/core/NLog.h"
#include "src/utils/io/NPathSanitizer.h"

namespace fs = std::filesystem;

namespace {

const NLogSource kLogSource("NFtpDirectory");

// Give up on a server that does not answer or stalls, rather than hang the caller: the
// connection (with its TLS handshake), every answer to a command and every transfer that stops
// moving have a time-out of their own.
constexpr long kConnectTimeoutMs = 10000;
constexpr long kResponseSeconds = 60;
constexpr long kStallSeconds = 30;
// The bound of a download whose size the server does not say and that has no limit of its own.
constexpr int64_t kUnknownSizeBytes = int64_t{1} << 30;
// A listing longer than this is refused before it grows further.
constexpr size_t kMaxListingBytes = 1024 * 1024;

// What a request without a body of its own answers (the size and dates FTP reports as headers)
// is not wanted.
size_t Discard(char* /*data*/, size_t size, size_t count, void* /*user*/) {
    // libcurl takes any other number than the full count as a write error and ends the request.
    return size * count;
}

// A name goes into a line of the FTP control connection, where a line break would end the command
// and begin another.
bool HasControl(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Without the cast a signed char from 0x80 up, as in UTF-8 names, would be negative and
        // count as a control character.
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Empty parts are dropped: "/a//b/" gives "a" and "b", and an empty path or "/" gives no
    // parts. After the last part start is one past the size, which ends the loop.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool EndsWithXml(const std::string& name) {
    if (name.size() < 4)
        return false;
    // The last four characters are compared in lower case, so "A.XML" passes as well as "a.xml".
    std::string tail = name.substr(name.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".xml";
}

}  // namespace

// What the static callbacks need: libcurl hands them a pointer to this struct, and mOwner leads
// back to the counters and observers. A null mHandle means that no request can be made.
struct NFtpDirectory::NCurl {
    CURL* mHandle = nullptr;
    char mError[CURL_ERROR_SIZE] = {};

    // The download in progress: bytes waiting to complete a block, the target, write health.
    std::string mPending;
    // Belongs to the caller of Download and is set only while the transfer runs.
    NFileWriter* mWriter = nullptr;
    bool mWriteFailed = false;
    // The most bytes the download may bring (negative: no limit), and whether it brought more.
    int64_t mLimit = -1;
    bool mTooLarge = false;
    // The upload in progress.
    NFileReader* mReader = nullptr;
    bool mUploadDone = false;
    // Tells a local read failure from an ending caused by the server or by a cancel.
    bool mReadFailed = false;
    // A listing.
    std::string mListing;
    NFtpDirectory* mOwner = nullptr;
};

namespace {
// Shared by all objects of the class, as libcurl's global set-up is done once for the process.
std::once_flag gCurlInit;
}  // namespace

NFtpDirectory::NFtpDirectory(const std::string& server, uint16_t port)
    : mServer(server), mPort(port), mCurl(std::make_unique<NCurl>()), mTempFolder(NFolders::kTemp) {
    std::call_once(gCurlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    mCurl->mOwner = this;
    // On failure the object still exists, but Connect finds the null handle and answers false.
    mCurl->mHandle = curl_easy_init();
    if (mCurl->mHandle == nullptr) {
        NLog::Write(kLogSource, NLogCategory::Ui, 1, "Unable to open internet connection.");
        mErrorCode.store(kErrorConnection);
    }
}

NFtpDirectory::~NFtpDirectory() {
    Disconnect();
}

void NFtpDirectory::Disconnect() {
    if (mCurl->mHandle != nullptr) {
        // The session ends without waiting for the server's answer to QUIT: its read side shut,
        // the goodbye is sent and the answer is not waited for, so a server that stalls keeps
        // no caller waiting.
        curl_socket_t control = CURL_SOCKET_BAD;
        if (mConnected &&
            curl_easy_getinfo(mCurl->mHandle, CURLINFO_ACTIVESOCKET, &control) == CURLE_OK &&
            control != CURL_SOCKET_BAD) {
            ::shutdown(control, SHUT_RD);
        }
        curl_easy_cleanup(mCurl->mHandle);
        // The null handle makes a second call, such as the destructor's after an explicit
        // Disconnect, skip the clean-up. Connect answers false while it is null.
        mCurl->mHandle = nullptr;
    }
    mConnected = false;
}

std::string NFtpDirectory::GetCurrentDirectory() const {
    // The root is "/", and the folders "a" and "b" give "/a/b/": the path ends with a slash in
    // both cases.
    std::string path = "/";
    for (const std::string& folder : mFolders)
        path += folder + "/";
    return path;
}

std::string NFtpDirectory::FolderUrl(const std::vector<std::string>& folders) const {
    std::string url = "ftp://" + mServer + ":" + std::to_string(mPort) + "/";
    // Each folder is escaped by itself, so the slashes between them stay separators: "my files"
    // becomes "my%20files/". The closing slash makes libcurl treat the URL as a folder, not a
    // file.
    for (const std::string& folder : folders) {
        char* escaped =
            curl_easy_escape(mCurl->mHandle, folder.c_str(), static_cast<int>(folder.size()));
        url += escaped != nullptr ? escaped : "";
        url += "/";
        curl_free(escaped);
    }
    return url;
}

std::string NFtpDirectory::FileUrl(const std::string& remoteName) const {
    // The name may hold folders, counted from the current one: with "a" current, "b/c.xml" leads
    // to "a/b/c.xml". A leading slash is dropped by the split, so it does not lead back to the
    // root.
    std::vector<std::string> parts = SplitPath(remoteName);
    // The empty text tells the callers that the name has no usable part; they report it as a file
    // that cannot be opened.
    if (parts.empty())
        return std::string();
    const std::string file = parts.back();
    parts.pop_back();
    std::vector<std::string> folders = mFolders;
    folders.insert(folders.end(), parts.begin(), parts.end());
    char* escaped = curl_easy_escape(mCurl->mHandle, file.c_str(), static_cast<int>(file.size()));
    std::string url = FolderUrl(folders) + (escaped != nullptr ? escaped : "");
    curl_free(escaped);
    return url;
}

// Sets the options every request shares after clearing those of the last one; the connection
// itself stays open between requests.
static void Prepare(CURL* curl, char* errorBuffer, const std::string& caFile, bool allowPlain,
                    const std::string& url, const std::string& user, const std::string& password) {
    // Without this, CURLOPT_NOBODY from a size request would stay set and the download after it
    // would bring no data.
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    // Explain prefers this buffer when it is not empty, so text left by an earlier request must
    // not remain.
    errorBuffer[0] = '\0';
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Both functions are replaced by Discard until a request sets its own; libcurl's default would
    // write a body to standard output.
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Discard);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
    // The accounts' passwords and the files go over TLS (AUTH TLS, the server's certificate
    // verified): a server that offers no TLS, or an attacker who strips the offer, is refused.
    // Only where plain FTP is allowed is a server without TLS spoken to in the clear.
    curl_easy_setopt(curl, CURLOPT_USE_SSL,
                     static_cast<long>(allowPlain ? CURLUSESSL_TRY : CURLUSESSL_ALL));
    if (!caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    // Active mode, as the update servers expect.
    curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
    // Keeps libcurl from using signals for its time-outs, which does not go together with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    // In active mode the server opens the data connection to this side; this bounds the wait for
    // it.
    curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, kResponseSeconds);
    // Works together with the next option: a transfer that stays below one byte a second for
    // kStallSeconds is ended.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
}

void NFtpDirectory::PrepareRequest(const std::string& url) {
    Prepare(mCurl->mHandle, mCurl->mError, mCaFile, mAllowPlain, url, mUser, mPassword);
    // Sets the base time alone, enough for requests without a file body. Transfers call Bound
    // again with their size after this method, as the reset in Prepare clears what was set before.
    Bound(0);
    // Progress is off by default in libcurl, and OnProgress, which carries the cancel, would then
    // not be called.
    curl_easy_setopt(mCurl->mHandle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(mCurl->mHandle, CURLOPT_XFERINFOFUNCTION, &NFtpDirectory::OnProgress);
    curl_easy_setopt(mCurl->mHandle, CURLOPT_XFERINFODATA, this);
}

void NFtpDirectory::Bound(int64_t bytes) {
    // The size is divided before it is multiplied, so the allowance grows in whole seconds: 2500
    // bytes at 1000 bytes a second add 2000 ms. The two max calls keep a negative size from
    // shortening the time and a rate of 0 from dividing by zero.
    const int64_t ms =
        mBaseMs + std::max<int64_t>(0, bytes) / std::max<int64_t>(1, mMinRate) * 1000;
    curl_easy_setopt(mCurl->mHandle, CURLOPT_TIMEOUT_MS, static_cast<long>(ms));
}

// Takes effect with the next call of Bound, not for a request already running. libcurl reads a
// time-out of 0 as no limit, so the base has to be above 0.
void NFtpDirectory::SetTransferBounds(long baseMs, int64_t minBytesPerSecond) {
    mBaseMs = baseMs;
    mMinRate = minBytesPerSecond;
}

int NFtpDirectory::OnProgress(void* user, curl_off_t /*downTotal*/, curl_off_t /*down*/,
                              curl_off_t /*upTotal*/, curl_off_t /*up*/) {
    // Called at least once a second while a request runs, data or not: a non-zero answer ends it.
    return static_cast<NFtpDirectory*>(user)->mCancelled.load() ? 1 : 0;
}

// Turns a libcurl result into a sentence and sets mFailureKind with it. It reads the error buffer
// and the handle's last verify result, so it must run before the next request replaces them.
std::string NFtpDirectory::Explain(int code) {
    const auto result = static_cast<CURLcode>(code);
    const std::string where = mServer + ":" + std::to_string(mPort);
    const std::string detail =
        mCurl->mError[0] != '\0' ? mCurl->mError : curl_easy_strerror(result);
    mFailureKind = TFailure::Other;
    // The result alone is not enough: OnUploadData ends a transfer with the same code when the
    // local file cannot be read.
    if (result == CURLE_ABORTED_BY_CALLBACK && mCancelled.load()) {
        mFailureKind = TFailure::Cancelled;
        return "Cancelled.";
    }
    if (result == CURLE_USE_SSL_FAILED) {
        mFailureKind = TFailure::PlainRefused;
        return "The FTP server " + where +
               " offers no TLS, and plain FTP is not allowed (the setting UpdateServerPlainFtp=1 "
               "in Tarvo.ini allows it).";
    }
    if (result == CURLE_PEER_FAILED_VERIFICATION) {
        long verify = 0;
        curl_easy_getinfo(mCurl->mHandle, CURLINFO_SSL_VERIFYRESULT, &verify);
        // The wording comes from the TLS library, so it is searched in lower case, and the text
        // serves where the number gives no answer.
        std::string lower = detail;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // OpenSSL's verify results: 9 not yet valid, 10 expired.
        std::string what;
        if (verify == 10 || lower.find("expired") != std::string::npos) {
            mFailureKind = TFailure::CertificateExpired;
            what = "has expired";
        } else if (verify == 9 || lower.find("not yet valid") != std::string::npos) {
            // A certificate that is not valid yet shares the kind of an expired one; only the
            // sentence tells them apart.
            mFailureKind = TFailure::CertificateExpired;
            what = "is not valid yet";
        } else if (lower.find("subject name") != std::string::npos ||
                   lower.find("does not match") != std::string::npos ||
                   lower.find("hostname") != std::string::npos) {
            mFailureKind = TFailure::CertificateOtherName;
            what = "is made out to another name than " + mServer;
        } else {
            // What remains after the dates and the name have been ruled out.
            mFailureKind = TFailure::CertificateUntrusted;
            what = std::string("is not trusted (signed by no certificate of ") +
                   (mCaFile.empty() ? std::string("the system's") : mCaFile) +
                   "; the setting UpdateServerCaFile names the certificates to trust)";
        }
        return "The TLS certificate of the FTP server " + where + " " + what + ": " + detail + ".";
    }
    if (result == CURLE_OPERATION_TIMEDOUT) {
        mFailureKind = TFailure::TimedOut;
        return "The FTP server " + where + " took too long: " + detail + ".";
    }
    return "The FTP server " + where + ": " + detail + ".";
}

// On success mFailure keeps its earlier text, so the answer, not the text, tells whether the
// request worked. Callers that need the result code itself run curl_easy_perform directly.
bool NFtpDirectory::Perform(const std::string& /*what*/) {
    const CURLcode result = curl_easy_perform(mCurl->mHandle);
    if (result != CURLE_OK) {
        mFailure = Explain(result);
    }
    return result == CURLE_OK;
}

bool NFtpDirectory::Connect(const std::string& user, const std::string& password) {
    if (mCurl->mHandle == nullptr) {
        mErrorCode.store(kErrorConnection);
        return false;
    }
    // Kept for later, as each request clears the handle's options and has to give the login again.
    mUser = user;
    mPassword = password;
    mFolders.clear();
    PrepareRequest(FolderUrl(mFolders));
    // With no body wanted and a folder URL, the request just logs in and enters the folder.
    curl_easy_setopt(mCurl->mHandle, CURLOPT_NOBODY, 1L);
    if (mAllowPlain) {
        NLog::Write(kLogSource, NLogCategory::Sys, 1,
                    "Plain FTP allowed by the settings: without TLS on %s:%u the login and the "
                    "files go in the clear.",
                    mServer.c_str(), static_cast<unsigned>(mPort));
    }
    mFailure.clear();
    mFailureKind = TFailure::None;
    const CURLcode result = curl_easy_perform(mCurl->mHandle);
    // A later Connect that fails also clears the flag, so the other requests refuse to run after
    // it.
    mConnected = result == CURLE_OK;
    if (!mConnected) {
        mFailure = Explain(result);
        NLog::Write(kLogSource, NLogCategory::Sys, 1, "Unable to open ftp connection.");
        if (result == CURLE_USE_SSL_FAILED) {
            NLog::Write(kLogSource, NLogCategory::Sys, 1,
                        "The FTP server %s:%u offers no TLS; refused (plain FTP is not allowed).",
                        mServer.c_str(), static_cast<unsigned>(mPort));
        }
        NLog::Write(kLogSource, NLogCategory::Sys, 1, "%s", mFailure.c_str());
        mErrorCode.store(kErrorConnection);
    }
    return mConnected;
}

bool NFtpDirectory::SetDirectory(const std::string& path) {
    if (!mConnected || HasControl(path))
        return false;
    // Works on a copy: a path with a leading slash starts at the root, any other at the current
    // folder. From "/a/b/", "../c" gives "/a/c/" and "/x" gives "/x/".
    std::vector<std::string> folders =
        path.rfind('/', 0) == 0 ? std::vector<std::string>() : mFolders;
    for (const std::string& part : SplitPath(path)) {
        if (part == ".")
            continue;
        if (part == "..") {
            // At the root ".." has nothing to remove and is ignored.
            if (!folders.empty())
                folders.pop_back();
            continue;
        }
        folders.push_back(part);
    }
    PrepareRequest(FolderUrl(folders));
    curl_easy_setopt(mCurl->mHandle, CURLOPT_NOBODY, 1L);
    if (!Perform("set directory"))
        return false;
    // Taken over only after the server has entered the folder, so a refused path leaves the
    // current folder as it was.
    mFolders = std::move(folders);
    return true;
}

bool NFtpDirectory::CreateDirectory(const std::string& path) {
    // The path goes into the command as it is, without URL escaping, so the test for control
    // characters is what keeps it to one command line.
    if (!mConnected || path.empty() || HasControl(path))
        return false;
    // Sent after the client has entered the current folder, so a relative path starts there.
    const std::string command = "MKD " + path;
    curl_slist* commands = curl_slist_append(nullptr, command.c_str());
    PrepareRequest(FolderUrl(mFolders));
    curl_easy_setopt(mCurl->mHandle, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(mCurl->mHandle, CURLOPT_POSTQUOTE, commands);
    const bool ok = Perform("create directory");
    // The handle keeps only a pointer to the list, so it is taken away before the list is freed.
    curl_easy_setopt(mCurl->mHandle, CURLOPT_POSTQUOTE, nullptr);
    curl_slist_free_all(commands);
    return ok;
}

void NFtpDirectory::ReportOpenFailure() {
    NLog::Write(kLogSource, NLogCategory::Sys, 1, "Unable to open file.");
    mErrorCode.store(kErrorFile);
}

void NFtpDirectory::ReportTransferFailure(const std::string& what) {
    NLog::Write(kLogSource, NLogCategory::Sys, 1, "%s", what.c_str());
    mErrorCode.store(kErrorFile);
}

// Each failure gives -1, is logged and sets mErrorCode; 0 is a valid size, that of an empty file.
int64_t NFtpDirectory::GetFileSize(const std::string& remoteName) {
    const std::string url = FileUrl(remoteName);
    if (!mConnected || url.empty() || HasControl(remoteName)) {
        ReportOpenFailure();
        return -1;
    }
    PrepareRequest(url);
    curl_easy_setopt(mCurl->mHandle, CURLOPT_NOBODY, 1L);
    // libcurl reports -1 when the server did not tell the size, so that case counts as a failure
    // too.
    curl_off_t size = -1;
    if (!Perform("size") ||
        curl_easy_getinfo(mCurl->mHandle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size) != CURLE_OK ||
        size < 0) {
        ReportOpenFailure();
        return -1;
    }
    return static_cast<int64_t>(size);
}

void NFtpDirectory::NotifyBlock() {
    // For most blocks this runs inside a libcurl callback, so an observer must not start another
    // request on this object.
    SetChanged(true, 0);
    NotifyAll();
}

// Hands complete 2000-byte blocks to the writer, one notification each.
size_t NFtpDirectory::OnDownloadData(char* data, size_t size, size_t count, void* user) {
    auto* curl = static_cast<NCurl*>(user);
    // Tested before the bytes are stored, so nothing beyond the limit reaches the writer. With a
    // limit of 5000, 4000 written and 500 pending, 500 more bytes fit exactly, while 600 make 1100
    // against the 1000 left and end the transfer.
    if (curl->mLimit >= 0 && static_cast<int64_t>(curl->mPending.size() + size * count) >
                                 curl->mLimit - curl->mOwner->mBytesDownloaded.load()) {
        curl->mTooLarge = true;
        return 0;  // ends the transfer
    }
    curl->mPending.append(data, size * count);
    // libcurl's pieces have any size: with a block of 2000, two pieces of 1500 bytes give one
    // block and leave 1000 pending. Download writes what is left at the end.
    while (curl->mPending.size() >= NFtpDirectory::kBlockSize) {
        if (!curl->mWriter->Write(curl->mPending.data(), NFtpDirectory::kBlockSize)) {
            curl->mWriteFailed = true;
            return 0;  // ends the transfer
        }
        curl->mPending.erase(0, NFtpDirectory::kBlockSize);
        curl->mOwner->OnBlock(NFtpDirectory::kBlockSize, true);
    }
    return size * count;
}

size_t NFtpDirectory::OnUploadData(char* buffer, size_t size, size_t count, void* user) {
    auto* curl = static_cast<NCurl*>(user);
    // An answer of 0 is the end of the data for libcurl.
    if (curl->mUploadDone)
        return 0;
    const size_t room = size * count;
    // Counted against the size taken at the start, so bytes added to the file meanwhile are not
    // sent.
    const int64_t remaining = curl->mOwner->mFileSize.load() - curl->mOwner->mBytesUploaded.load();
    const size_t wanted = std::min(
        {NFtpDirectory::kBlockSize, room, static_cast<size_t>(std::max<int64_t>(0, remaining))});
    // With room enough and a block of 2000, a file of 4500 bytes goes out as 2000, 2000 and 500.
    // An empty file wants 0 bytes, skips the read and ends at once.
    const size_t read = wanted > 0 ? curl->mReader->Read(buffer, wanted) : 0;
    if (read < wanted) {
        // The file shrank or cannot be read: the remote copy would be short.
        curl->mReadFailed = true;
        // Ends the transfer as an error; an answer of 0 here would pass for a regular end of the
        // file.
        return CURL_READFUNC_ABORT;
    }
    // Counts bytes as they are handed to libcurl, which may be before the server has received
    // them.
    curl->mOwner->OnBlock(read, false);
    if (curl->mOwner->mBytesUploaded.load() >= curl->mOwner->mFileSize.load()) {
        curl->mUploadDone = true;
    }
    return read;
}

size_t NFtpDirectory::OnListingData(char* data, size_t size, size_t count, void* user) {
    auto* curl = static_cast<NCurl*>(user);
    // Answering less than was offered makes libcurl end the request with an error, so
    // FetchXmlFiles drops the whole listing instead of using a part of it. Exactly
    // kMaxListingBytes still pass.
    if (curl->mListing.size() + size * count > kMaxListingBytes)
        return 0;
    curl->mListing.append(data, size * count);
    return size * count;
}

void NFtpDirectory::OnBlock(size_t bytes, bool download) {
    if (download) {
        mBytesDownloaded.fetch_add(static_cast<int64_t>(bytes));
    } else {
        mBytesUploaded.fetch_add(static_cast<int64_t>(bytes));
    }
    // Comes after the count, so an observer that asks for the progress sees this block included.
    NotifyBlock();
}

bool NFtpDirectory::Download(const std::string& remoteName, NFileWriter& writer) {
    mBytesDownloaded.store(0);
    // Asked before the download is prepared, because it is a request of its own that resets the
    // handle. An answer of -1 does not stop the download; the time bound below then uses another
    // size.
    mFileSize.store(GetFileSize(remoteName));
    const std::string url = FileUrl(remoteName);
    if (!mConnected || url.empty() || HasControl(remoteName)) {
        ReportOpenFailure();
        return false;
    }
    mCurl->mPending.clear();
    mCurl->mWriter = &writer;
    mCurl->mWriteFailed = false;
    mCurl->mTooLarge = false;
    PrepareRequest(url);
    curl_easy_setopt(mCurl->mHandle, CURLOPT_WRITEFUNCTION, &NFtpDirectory::OnDownloadData);
    curl_easy_setopt(mCurl->mHandle, CURLOPT_WRITEDATA, mCurl.get());
    // The whole transfer bounded by the most it may bring.
    const int64_t size = mFileSize.load();
    // The smaller of size and limit when both are known, otherwise the one that is known. A limit
    // of 100 with a size of 300 gives 100; with neither, kUnknownSizeBytes stands in.
    const int64_t most = mCurl->mLimit >= 0
                             ? (size >= 0 ? std::min(size, mCurl->mLimit) : mCurl->mLimit)
                             : (size >= 0 ? size : kUnknownSizeBytes);
    Bound(most);
    mDownloading.store(true);
    const CURLcode result = curl_easy_perform(mCurl->mHandle);
    bool ok = result == CURLE_OK;
    // The callback writes whole blocks only, so the rest of a file that is no multiple of the
    // block size is still pending here. After a failed transfer it is dropped.
    if (ok && !mCurl->mPending.empty()) {
        // The last, short block.
        ok = writer.Write(mCurl->mPending.data(), mCurl->mPending.size());
        if (!ok)
            mCurl->mWriteFailed = true;
        if (ok)
            OnBlock(mCurl->mPending.size(), true);
    }
    if (ok)
        NotifyBlock();  // the read that delivered nothing
    mCurl->mPending.clear();
    // The writer belongs to the caller and may be gone after the return.
    mCurl->mWriter = nullptr;
    mDownloading.store(false);
    if (ok)
        return true;
    // The flags are tested before the result, because libcurl reports both cases as the same write
    // error, and only the flags tell a file that is too large from a failed write.
    if (mCurl->mTooLarge) {
        ReportTransferFailure("Download of " + remoteName + " stopped: it is larger than " +
                              std::to_string(mCurl->mLimit) + " bytes");
    } else if (mCurl->mWriteFailed) {
        ReportTransferFailure("Unable to write the download of " + remoteName + " to " +
                              writer.GetPath());
    } else if (mBytesDownloaded.load() == 0 &&
               (result == CURLE_REMOTE_FILE_NOT_FOUND || result == CURLE_FTP_COULDNT_RETR_FILE ||
                result == CURLE_REMOTE_ACCESS_DENIED)) {
        // Refused before a block was counted: the file is missing or access is denied, which is
        // reported as an open failure and not as a broken transfer.
        ReportOpenFailure();
    } else {
        mFailure = Explain(result);
        ReportTransferFailure("Download of " + remoteName + " failed: " + mFailure);
    }
    return false;
}

bool NFtpDirectory::Upload(NFileReader& reader, const std::string& remoteName) {
    mFileSize.store(reader.GetSize());
    mBytesUploaded.store(0);
    const std::string url = FileUrl(remoteName);
    if (!mConnected || url.empty() || HasControl(remoteName)) {
        ReportOpenFailure();
        return false;
    }
    // A reader opened here is left open when the method returns.
    if (!reader.IsOpen())
        reader.Open();
    if (!reader.IsOpen()) {
        // A missing local file reads as empty: sending it would replace the remote file with
        // nothing and report success.
        ReportTransferFailure("Upload of " + remoteName +
                              " failed: unable to open the local file " + reader.GetPath());
        return false;
    }
    CURLcode result = CURLE_OK;
    for (int attempt = 1; attempt <= kUploadAttempts; ++attempt) {
        // Each attempt sends the whole file again from its start, so the reader and the counter go
        // back together; observers may see the progress fall to 0.
        reader.SetPosition(0);
        mBytesUploaded.store(0);
        mCurl->mReader = &reader;
        mCurl->mUploadDone = false;
        mCurl->mReadFailed = false;
        PrepareRequest(url);
        curl_easy_setopt(mCurl->mHandle, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(mCurl->mHandle, CURLOPT_READFUNCTION, &NFtpDirectory::OnUploadData);
        curl_easy_setopt(mCurl->mHandle, CURLOPT_READDATA, mCurl.get());
        curl_easy_setopt(mCurl->mHandle, CURLOPT_INFILESIZE_LARGE,
                         static_cast<curl_off_t>(mFileSize.load()));
        Bound(mFileSize.load());
        result = curl_easy_perform(mCurl->mHandle);
        mCurl->mReader = nullptr;
        if (result == CURLE_OK)
            return true;
        mFailure = Explain(result);
        // A cancel would end the next attempt as well, so no further one is made.
        if (mCancelled.load())
            break;
        if (mBytesUploaded.load() == 0 &&
            (result == CURLE_UPLOAD_FAILED || result == CURLE_REMOTE_ACCESS_DENIED ||
             result == CURLE_REMOTE_FILE_NOT_FOUND) &&
            !mCurl->mReadFailed) {
            // The server refused the file itself: trying again changes nothing.
            ReportOpenFailure();
            return false;
        }
        // The fault lies with the local file, so another attempt is not made and the report below
        // names that cause.
        if (mCurl->mReadFailed)
            break;
        NLog::Write(kLogSource, NLogCategory::Sys, 1, "Upload of %s broke off (attempt %d of %d)",
                    remoteName.c_str(), attempt, kUploadAttempts);
    }
    // Reached after a cancel, a failed read or the last attempt; the text is that of the last
    // attempt made.
    ReportTransferFailure(
        "Upload of " + remoteName + " failed: " +
        (mCurl->mReadFailed
             ? std::string("the local file could not be read")
             : std::string(mCurl->mError[0] != '\0' ? mCurl->mError : curl_easy_strerror(result))));
    return false;
}

std::vector<std::string> NFtpDirectory::FetchXmlFiles() {
    std::vector<std::string> fetched;
    if (!mConnected)
        return fetched;
    mCurl->mListing.clear();
    PrepareRequest(FolderUrl(mFolders));
    // Asks for bare names instead of the long listing, whose layout differs between servers.
    curl_easy_setopt(mCurl->mHandle, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(mCurl->mHandle, CURLOPT_WRITEFUNCTION, &NFtpDirectory::OnListingData);
    curl_easy_setopt(mCurl->mHandle, CURLOPT_WRITEDATA, mCurl.get());
    Bound(static_cast<int64_t>(kMaxListingBytes));
    if (!Perform("list")) {
        ReportTransferFailure("Unable to list " + GetCurrentDirectory() + ": " + mFailure);
        return fetched;
    }
    std::vector<std::string> names;
    size_t start = 0;
    // Moved out of NCurl, so the names are cut from a text that the requests below do not touch.
    const std::string listing = std::move(mCurl->mListing);
    while (start < listing.size()) {
        size_t end = listing.find('\n', start);
        if (end == std::string::npos)
            end = listing.size();
        std::string name = listing.substr(start, end - start);
        // FTP lines end with a carriage return and a line feed, so "a.xml\r" must lose its last
        // character to pass the test of the ending.
        if (!name.empty() && name.back() == '\r')
            name.pop_back();
        // Some servers list paths: the file's name is the last part.
        const size_t slash = name.rfind('/');
        if (slash != std::string::npos)
            name.erase(0, slash + 1);
        if (EndsWithXml(name))
            names.push_back(name);
        start = end + 1;
    }
    if (names.empty())
        return fetched;

    // A folder of our own, so no stale file of an earlier fetch can pass for a fresh one.
    std::error_code ec;
    fs::create_directories(mTempFolder, ec);
    std::string pattern = (fs::path(mTempFolder) / "ftp-XXXXXX").string();
    // mkdtemp creates the folder and replaces the six X in place, so pattern holds the real path
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        ReportTransferFailure("Unable to create a folder for fetched files in " + mTempFolder);
        return fetched;
    }
    // The names answered are relative to this folder, which stays in place after the return.
    mFetchFolder = pattern;
    // Version files are small: each is bounded, and so are all of them together.
    int64_t budget = kMaxFetchBytes;
    for (const std::string& name : names) {
        if (mCancelled.load())
            break;
        std::string error;
        // Two names are in use from here on: the server is asked for the name it listed, while the
        // sanitized one is used on disk and in the answer.
        const std::optional<std::string> local = NUtils::TrySanitizeFileName(name, &error);
        if (!local || HasControl(name)) {
            ReportTransferFailure("Refused a fetched file name: " +
                                  (local ? std::string("control characters") : error));
            continue;
        }
        const std::string path = (fs::path(mFetchFolder) / *local).string();
        // Different remote names can become the same local name, and writing again would replace a
        // file already in the answer.
        if (fs::exists(path, ec)) {
            ReportTransferFailure("Two fetched files share the name " + *local +
                                  "; kept the first");
            continue;
        }
        const int64_t size = GetFileSize(name);
        if (size < 0)
            continue;  // reported
        // A file too large for the remaining budget is left out, but the loop goes on, as a
        // smaller one after it may still fit.
        if (size > kMaxXmlFileBytes || size > budget) {
            ReportTransferFailure("Left out the fetched file " + name + " of " +
                                  std::to_string(size) + " bytes: a version file holds at most " +
                                  std::to_string(kMaxXmlFileBytes) + " bytes, all of them " +
                                  std::to_string(kMaxFetchBytes));
            continue;
        }
        bool ok;
        {
            NFileWriter writer(path, kFileBinary);
            writer.Open();
            // The size may change: the transfer stops at the file's bound.
            mCurl->mLimit = std::min<int64_t>(kMaxXmlFileBytes, budget);
            ok = writer.IsOpen() && Download(name, writer);
            // Back to no limit, so that a later Download by another caller is not held to this
            // bound.
            mCurl->mLimit = -1;
            // A file counts as fetched only after the flush has worked, as data may still wait in
            // the writer until then.
            if (ok)
                ok = writer.Flush();
        }
        // The bytes of a download that broke off count too, so repeated failures also use up the
        // budget.
        budget -= mBytesDownloaded.load();
        if (ok) {
            fetched.push_back(*local);
        } else {
            // A partial file must not stay beside the complete ones; removing it also frees its
            // name for a later file.
            fs::remove(path, ec);
            // Set here as well, because a failed open or flush of the writer does not pass through
            // ReportTransferFailure.
            mErrorCode.store(kErrorFile);
        }
    }
    return fetched;
}

double NFtpDirectory::GetProgressPercent() const {
    const int64_t size = mFileSize.load();
    // Covers both -1, a size the server did not tell, and 0, which would otherwise divide by zero.
    if (size <= 0)
        return 0.0;
    const int64_t bytes = mDownloading.load() ? mBytesDownloaded.load() : mBytesUploaded.load();
    // The multiplication is done in double, so large sizes do not overflow: 2000 of 8000 bytes
    // give 25.0.
    return static_cast<double>(bytes) * 100.0 / static_cast<double>(size);
}
