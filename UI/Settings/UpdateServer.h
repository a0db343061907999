#pragma once
// Where the internet update finds the maker's update server and with which accounts: deployment
// values of "Tarvo.ini". The accounts default to the ones the maker's server has; a deployment
// replaces them there. The passwords are neither logged nor shown.

#include <cstdint>
#include <string>

struct TUpdateServer {
    static constexpr const char* kDefaultDownloadUser = "machineDownload";
    static constexpr const char* kDefaultUploadUser = "machineSetup";
    static constexpr const char* kDefaultDownloadPassword = "Qw3#pL8!zR5^mT2&kV9=";
    static constexpr const char* kDefaultUploadPassword = "Kp4mRt7Wq2Zx";

    // Host name or address; empty: no update server configured.
    std::string host;
    uint16_t port = 21;
    std::string downloadUser = kDefaultDownloadUser;
    std::string downloadPassword = kDefaultDownloadPassword;
    std::string uploadUser = kDefaultUploadUser;
    std::string uploadPassword = kDefaultUploadPassword;
    // The certificates the server's TLS certificate is checked against (PEM; empty: the
    // system's).
    std::string caFile;
    // Whether a server that offers no TLS may be spoken to in the clear, the accounts' passwords
    // and the uploaded backup readable on the way (default: such a server is refused).
    bool allowPlain = false;
};
