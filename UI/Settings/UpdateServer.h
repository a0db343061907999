#pragma once
// Where the internet update finds the maker's update server and with which accounts: deployment
// values of "Tarvo.ini", never built into the program. The passwords have no default and are
// neither logged nor shown.

#include <cstdint>
#include <string>

struct TUpdateServer {
    static constexpr const char* kDefaultDownloadUser = "machineDownload";
    static constexpr const char* kDefaultUploadUser = "machineSetup";

    // Host name or address; empty: no update server configured.
    std::string host;
    uint16_t port = 21;
    std::string downloadUser = kDefaultDownloadUser;
    std::string downloadPassword;
    std::string uploadUser = kDefaultUploadUser;
    std::string uploadPassword;
    // The certificates the server's TLS certificate is checked against (PEM; empty: the
    // system's).
    std::string caFile;
};
