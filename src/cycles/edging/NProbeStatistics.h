#pragma once
// The running statistics of the probing repeatability test: for each probe (front and back) and
// each of the first kPoints probe points, the value of the last loop, the running mean and
// standard deviation, and the largest and smallest value seen, plus per probe the reference (the
// first loop's closing value), the largest deviation of the last loop, the largest loop closure
// and the largest range of any point. Every loop is first drift-corrected so that it closes on
// itself, then shifted onto the first loop by the difference of their closing values.
//
// Threads: the edging cycle's thread adds loops (and may show the trace boxes while it does);
// the screens read a copy with GetSnapshot from any thread, also while a loop is being added.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class BnrRawProbeData;
class NMachineProbeData;
class NMessageService;

class NProbeStatistics {
public:
    // Probe points per probe kept in the tables; a longer loop is taken in up to this point.
    static constexpr int kPoints = 255;
    static constexpr double kStartMaximum = -100000000.0;
    static constexpr double kStartMinimum = 100000000.0;

    struct NSide {
        std::array<double, kPoints> current{};
        std::array<double, kPoints> mean{};
        std::array<double, kPoints> deviation{};
        std::array<double, kPoints> maximum{};
        std::array<double, kPoints> minimum{};
        double reference = 0.0;
        double largestDeviation = 0.0;
        double largestClosure = 0.0;
        double largestRange = 0.0;
    };
    struct NSnapshot {
        NSide front;
        NSide back;
        int32_t count = 0;
    };
    // The figures the job screen shows of a repeatability test, per probe: the largest range of
    // any point, the largest standard deviation of the last loop, and the largest loop closure
    // (the first point against the loop's closing point, before the drift correction). The upper
    // probe reads the back of the lens, the lower probe the front.
    struct NResults {
        struct NProbe {
            double range = 0.0;
            double deviation = 0.0;
            double closure = 0.0;
        };
        NProbe upper;
        NProbe lower;
        int32_t count = 0;
    };

    // Boxes of the trace go through the message service (none: no trace is shown).
    explicit NProbeStatistics(NMessageService* messages = nullptr);

    // Every table and value back to its start.
    void Clear();
    // Starts a new count of loops (the tables stay as they are).
    void ResetCount();
    // Takes one probing loop into the statistics: drift-corrects both records (they are changed)
    // and updates the back, then the front tables. Records shorter than a loop are refused with
    // the phase's error before anything changes (NCycleException 6007).
    void AddLoop(const BnrRawProbeData& raw, NMachineProbeData& front, NMachineProbeData& back);

    double RecursiveMean(double previousMean, double value, int n);
    double RecursiveStandardDeviation(double previousMean, double previousDeviation, double value,
                                      int n);

    // When set, each step of the mean and deviation is shown in a Yes/No box; No ends the trace.
    void SetTrace(bool trace) { mTrace.store(trace); }
    bool IsTracing() const { return mTrace.load(); }

    int32_t GetCount() const;
    NSnapshot GetSnapshot() const;
    // The results of the loops taken in so far, from any thread.
    NResults GetResults() const;
    NMessageService* GetMessageService() const { return mMessages; }

private:
    void AddSide(NSide& side, NMachineProbeData& data, int points, int n);
    void Publish();
    void Trace(const char* caption, const std::string& text);

    NMessageService* mMessages;
    std::atomic<bool> mTrace{false};
    // The tables as the adding thread works on them; only that thread touches them.
    NSnapshot mWork;
    // guards mPublished, the copy readers get
    mutable std::mutex mLock;
    NSnapshot mPublished;
};
