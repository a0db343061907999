#pragma once
// The request another program of the operator's may send to have Tarvo shut the edger down: a
// Unix socket "run/shutdown.sock" in the data folder, in a folder only the user may enter, the
// socket itself mode 0600. A connecting peer is served only when it runs as the same user
// (SO_PEERCRED); every other is refused and logged. A request is the line "SHUTDOWN"; it is
// acted on once.

#include <atomic>
#include <functional>
#include <string>

#include "src/utils/core/NLog.h"
#include "src/utils/core/NThread.h"

class TShutdownListener : public NThread {
public:
    static constexpr const char* kFolder = "run";
    static constexpr const char* kSocketName = "shutdown.sock";
    static constexpr const char* kRequest = "SHUTDOWN\n";

    // `request` runs on the listener's thread at the first accepted request; it hands the
    // shutdown on to the GUI thread.
    TShutdownListener(std::string dataFolder, std::function<void()> request);
    ~TShutdownListener() override;

    // Makes the folder and the socket and starts listening; false when the socket cannot be
    // made (logged).
    bool Start();
    std::string SocketPath() const;
    bool WasRequested() const { return mRequested.load(); }

    // The client: sends the request to the program of that data folder; true when it was taken.
    static bool SendRequest(const std::string& dataFolder);

protected:
    void Run() override;
    void Wake() override;

private:
    void Serve(int client);

    std::string mDataFolder;
    std::function<void()> mRequest;
    int mListen = -1;
    int mWakePipe[2] = {-1, -1};
    std::atomic<bool> mRequested{false};
    NLogSource mLog{"ShutdownListener"};
};
