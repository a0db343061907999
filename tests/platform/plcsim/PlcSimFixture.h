#pragma once
// A plcsim started for one test, with a PVI client that has created the object tree and the
// seventeen variables as the server does, and helpers to wait on PLC time and run programs.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/simtime/SimTime.h"
#include "support/PlcSimProcess.h"
#include "support/PviTestClient.h"

namespace plcsimtest {

// Field offsets of an axis record in BRAchsenInfo.
struct AxisOffsets {
    static constexpr int kSize = 79;
    static constexpr int kPresent = 0;
    static constexpr int kName = 1;
    static constexpr int kMode = 8;
    static constexpr int kIstPos = 12;
    static constexpr int kSollPos = 20;
    static constexpr int kTriggerPos = 28;
    static constexpr int kRestweg = 36;
    static constexpr int kInPos = 44;
    static constexpr int kOverride = 45;
    static constexpr int kHoming = 49;
    static constexpr int kReferenced = 50;
    static constexpr int kRefSwitch = 51;
    static constexpr int kRefPkt = 52;
    static constexpr int kRpm = 60;
    static constexpr int kVelocityMode = 75;
};

inline double F64At(const std::vector<uint8_t>& data, size_t offset) {
    double value = 0.0;
    if (offset + 8 <= data.size())
        std::memcpy(&value, data.data() + offset, 8);
    return value;
}

inline int32_t I32At(const std::vector<uint8_t>& data, size_t offset) {
    int32_t value = 0;
    if (offset + 4 <= data.size())
        std::memcpy(&value, data.data() + offset, 4);
    return value;
}

class PlcSimTest : public testing::Test {
protected:
    // Starts plcsim and connects; fails the test when it cannot.
    void Start(double timeScale, double ncTimeFactor = 1.0, std::vector<std::string> extra = {}) {
        testsupport::PlcSimOptions options = testsupport::PlcSimAt(timeScale, ncTimeFactor);
        options.extraArgs = std::move(extra);
        plc = std::make_unique<testsupport::PlcSimProcess>(options);
        ASSERT_TRUE(plc->IsRunning()) << plc->Failure();
        ASSERT_TRUE(client.Loaded());
        ASSERT_EQ(client.Initialize(plc->InitText()), 0);
        ASSERT_TRUE(client.WaitForEvent(242, 30000));
        ASSERT_TRUE(client.ConnectTree());
        ASSERT_TRUE(client.CreateAllVariables());
        // Running once the CPU answers its status.
        ASSERT_TRUE(WaitPlc([&] { return CpuStatus() == "ST=WarmStart"; }, 5000));
    }

    double Scale() const { return plc->TimeScale(); }

    // Polls until the predicate holds. The limit is what the state needs in PLC ms; the wait
    // allows ten times that in real time at the scale, and 10 s more, so that a loaded machine
    // only makes it longer: a wait decides whether a state comes, never how fast.
    bool WaitPlc(const std::function<bool()>& predicate, double plcMs) {
        const auto deadline =
            std::chrono::steady_clock::now() +
            std::chrono::microseconds(static_cast<long>(plcMs * 10000 / Scale()) + 10000000);
        while (std::chrono::steady_clock::now() < deadline) {
            if (predicate())
                return true;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return predicate();
    }
    // Lets PLC time pass: the rig's one time, which holds while plcsim's task falls behind, so
    // the PLC has run its tasks for that span when this returns, however loaded the machine.
    void SleepPlc(double plcMs) {
        simtime::SleepUntil(simtime::NowMicros() + static_cast<int64_t>(plcMs * 1000));
    }

    std::string CpuStatus() {
        const auto answer = client.Read(client.Cpu(), 12);
        if (answer.error != 0)
            return "error " + std::to_string(answer.error);
        return std::string(reinterpret_cast<const char*>(answer.data.data()));
    }

    int Request(int32_t code, int32_t p1 = 0, double p2 = 0.0, const std::string& p3 = "",
                int32_t p4 = 0, double p5 = 0.0) {
        return client.SendRequest(code, p1, p2, p3, p4, p5);
    }
    int32_t Info(int index) { return client.ReadI32("BRInfo", index); }
    int32_t Status(int code) { return client.RequestStatus(code).first; }
    int32_t Result(int code) { return client.RequestStatus(code).second; }
    bool Input(int index) {
        const auto data = client.ReadVariable("BRInput");
        return static_cast<size_t>(index) < data.size() && data[static_cast<size_t>(index)] != 0;
    }
    std::vector<uint8_t> AxisRecord(int axis) {
        const auto data = client.ReadVariable("BRAchsenInfo");
        const size_t at = static_cast<size_t>(axis) * AxisOffsets::kSize;
        if (data.size() < at + AxisOffsets::kSize)
            return {};
        return std::vector<uint8_t>(data.begin() + at, data.begin() + at + AxisOffsets::kSize);
    }
    double IstPos(int axis) { return F64At(AxisRecord(axis), AxisOffsets::kIstPos); }

    void DrivesOn() {
        ASSERT_EQ(Request(22, 1), 0);
        ASSERT_TRUE(WaitPlc([&] { return Info(1) == 1; }, 1000));
    }
    void CloseDoor() {
        ASSERT_EQ(Request(52, 1), 0);
        ASSERT_TRUE(WaitPlc([&] { return Result(52) == 1; }, 3000));
    }

    void WriteProgram(const std::string& name, const std::string& text) {
        std::ofstream out(plc->NcDir() + "/" + name + ".cnc", std::ios::binary | std::ios::trunc);
        out << text;
    }
    // Deselect, select, start, as the server does; answers false when a step did not come.
    bool StartProgram(const std::string& name) {
        if (Request(3, 1) != 0 || !WaitPlc([&] { return Info(11) == 0; }, 3000))
            return false;
        if (Request(2, 1, 0.0, name) != 0 || !WaitPlc([&] { return Info(11) == 1; }, 10000))
            return false;
        return Request(4, 1) == 0;
    }
    // Runs a program to its end; answers the final CNC state (3 finished, 5 aborted, else
    // what it was when the limit passed).
    int RunProgram(const std::string& name, double limitPlcMs) {
        if (!StartProgram(name))
            return -1;
        int state = -1;
        WaitPlc(
            [&] {
                state = Info(11);
                return state == 3 || state == 5;
            },
            limitPlcMs);
        return state;
    }
    // The text of the error in BRError, for assertion messages.
    std::string LastError() {
        const auto error = client.ReadVariable("BRError");
        if (error.size() < 264)
            return "no error record";
        return std::to_string(I32At(error, 0)) + ": " +
               std::string(reinterpret_cast<const char*>(error.data() + 9));
    }
    // The PLC time (ms, plcsim's own clock) at which the last logged request of this code was
    // taken; -1 when none is logged.
    double LoggedAt(int code) {
        const std::string log = plc->Control("<Log since=\"0\"/>");
        const std::string needle = " code=\"" + std::to_string(code) + "\"";
        double at = -1.0;
        for (size_t entry = log.find("<Req "); entry != std::string::npos;
             entry = log.find("<Req ", entry + 1)) {
            const size_t end = log.find("/>", entry);
            const std::string text = log.substr(entry, end - entry);
            const size_t t = text.find(" t=\"");
            if (text.find(needle) != std::string::npos && t != std::string::npos)
                at = std::strtod(text.c_str() + t + 4, nullptr);
        }
        return at;
    }
    std::string ReadNcFile(const std::string& name) {
        std::ifstream in(plc->NcDir() + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::unique_ptr<testsupport::PlcSimProcess> plc;
    testsupport::PviTestClient client;
};

}  // namespace plcsimtest
