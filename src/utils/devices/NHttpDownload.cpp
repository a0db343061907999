#include "src/utils/devices/NHttpDownload.h"

#include <curl/curl.h>

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "src/utils/core/NClock.h"

namespace NUtils {

namespace {

std::once_flag gCurlInit;

struct TTransfer {
    const NHttpProgress* progress = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    int64_t lastReport = 0;
    bool canceled = false;
};

int OnProgress(void* data, curl_off_t expected, curl_off_t received, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<TTransfer*>(data);
    if (transfer->cancel != nullptr && transfer->cancel->load()) {
        transfer->canceled = true;
        return 1;
    }
    const int64_t now = NClock::GetMicroseconds();
    if (*transfer->progress && now - transfer->lastReport >= int64_t(kProgressMs) * 1000) {
        transfer->lastReport = now;
        (*transfer->progress)(static_cast<uint64_t>(received), static_cast<uint64_t>(expected));
    }
    return 0;
}

size_t OnData(char* bytes, size_t size, size_t count, void* file) {
    return std::fwrite(bytes, size, count, static_cast<FILE*>(file)) * size;
}

}  // namespace

NHttpResult HttpDownload(const std::string& url, const std::string& path,
                         const NHttpProgress& progress, const std::atomic<bool>* cancel) {
    NHttpResult result;
    const std::string partial = path + ".partial";
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    FILE* file = std::fopen(partial.c_str(), "wbe");
    if (file == nullptr) {
        result.error = "Cannot write " + partial;
        return result;
    }
    std::call_once(gCurlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* curl = curl_easy_init();
    TTransfer transfer{&progress, cancel, 0, false};
    char message[CURL_ERROR_SIZE] = {};
    CURLcode code = CURLE_FAILED_INIT;
    if (curl != nullptr) {
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
        // A stalled transfer (under one byte a second for a minute) fails.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnData);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
        code = curl_easy_perform(curl);
    }
    curl_off_t expected = -1;
    curl_off_t received = 0;
    if (curl != nullptr) {
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
        curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &received);
        curl_easy_cleanup(curl);
    }
    const bool written = std::fclose(file) == 0;
    if (code == CURLE_OK && expected >= 0 && received != expected) {
        code = CURLE_PARTIAL_FILE;
        std::snprintf(message, sizeof message, "received %lld of %lld bytes",
                      static_cast<long long>(received), static_cast<long long>(expected));
    }
    if (code == CURLE_OK && written) {
        if (progress) {
            progress(static_cast<uint64_t>(received), static_cast<uint64_t>(received));
        }
        std::filesystem::rename(partial, path, ec);
        if (!ec) {
            result.outcome = NHttpOutcome::Done;
            return result;
        }
        result.error = "Cannot name " + path + ": " + ec.message();
    } else if (transfer.canceled) {
        result.outcome = NHttpOutcome::Canceled;
        result.error = "Canceled";
    } else {
        result.error = message[0] != '\0' ? message : curl_easy_strerror(code);
    }
    std::filesystem::remove(partial, ec);
    return result;
}

}  // namespace NUtils
