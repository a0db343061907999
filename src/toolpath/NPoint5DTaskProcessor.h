#pragma once
// The contract of every step of a phase's tool-path calculation: a task processor that turns the
// points published by its predecessor into its own output list of NPoint5D, with one item per
// point (or one item for the whole work), and that writes its output as CSV rows for the
// diagnostic dump. This base only drives: it maps the task driver of NTaskProcessor onto the
// processor's Begin, ProcessItem and Finish and keeps the output list, the item count, the
// phase's parameters and the CSV columns. The geometry of each processor is a plain function of
// its own that the processor class calls.
//
// Item count: 1 from construction (so that the driver calls item 0, which triggers Begin), the
// number of items from Begin, the number of output points from Finish. A processor whose Begin
// finds no items still gets one empty item, so that its Finish runs and the chain goes on.
//
// Failures: a processor throws (NToolPathException for its own errors). The error is kept with
// the processor, which the task driver then moves to its aborted state; NPhaseCalculationSystem
// turns it into the run's error.
//
// Threads: a processor is used by one thread, the planning thread, once.

#include <cstdint>
#include <optional>
#include <string>

#include "src/toolpath/NDebugDump.h"
#include "src/utils/geometry/NListOfPoint.h"
#include "src/utils/tasks/NTaskProcessor.h"

class NSpiralParameters;

// CSV column bits of the base row.
namespace NCsvColumn {
inline constexpr uint32_t kX = 0x01;
inline constexpr uint32_t kY = 0x02;
inline constexpr uint32_t kZ = 0x04;
inline constexpr uint32_t kRadius = 0x08;
inline constexpr uint32_t kAngle = 0x10;
inline constexpr uint32_t kBaseX = 0x20;
inline constexpr uint32_t kBaseY = 0x40;
inline constexpr uint32_t kAll = 0x7F;
}  // namespace NCsvColumn

class NPoint5DTaskProcessor : public NTaskProcessor {
public:
    // The parameters are the phase's (not owned); null for processors that need none.
    explicit NPoint5DTaskProcessor(const NSpiralParameters* params);
    ~NPoint5DTaskProcessor() override;

    // Take the input and set the item count.
    void Begin() override {}
    // Compute one item.
    virtual void ProcessItem(uint32_t item) { (void)item; }
    // Post-process, publish, set the item count to the number of output points.
    virtual void Finish() {}
    virtual bool IsItemReady(uint32_t item) {
        (void)item;
        return false;
    }
    std::string GetName() const override { return std::string(); }
    virtual uint32_t GetItemCount() const { return mItemCount; }

    // One CSV line of the output without its line end: for row 0 the header and a line end
    // first. Empty for a row past the output.
    std::string WriteCsvRow(uint32_t row) const;
    // The header line without its line end, and the values of one output row.
    virtual std::string GetCsvHeader() const;
    virtual std::string GetCsvValues(uint32_t row) const;

    NListOfPoint5D& GetOutput() { return mOutput; }
    const NListOfPoint5D& GetOutput() const { return mOutput; }
    const NSpiralParameters* GetSpiralParameters() const { return mParams; }
    uint32_t GetCsvColumns() const { return mCsvColumns; }

    // The error that stopped the processor (0 and empty while none).
    int32_t GetErrorNumber() const { return mErrorNumber; }
    const std::string& GetErrorText() const { return mErrorText; }
    // Keeps the error of an exception thrown by this processor.
    void RecordError(int32_t number, const std::string& text);

    // Where the processor may write diagnostic files of its own; switched off unless its
    // calculation system gives it its own.
    const NDebugDump& GetDebugDump() const { return mDebugDump; }
    void SetDebugDump(const NDebugDump& dump) { mDebugDump = dump; }

    // The task driver's side.
    void ProcessTask(uint32_t task) final;
    void End() final { Finish(); }
    bool CanProcessTask(uint32_t task) final;
    std::string GetTaskRow(std::optional<uint32_t> task) const final;
    uint32_t GetTaskCount() const final;

protected:
    void SetItemCount(uint32_t count) { mItemCount = count; }
    void SetCsvColumns(uint32_t columns) { mCsvColumns = columns; }

private:
    const NSpiralParameters* mParams;
    NListOfPoint5D mOutput;
    uint32_t mCsvColumns = NCsvColumn::kX | NCsvColumn::kY | NCsvColumn::kZ;
    uint32_t mItemCount = 1;
    int32_t mErrorNumber = 0;
    std::string mErrorText;
    NDebugDump mDebugDump{false, NFolders::kTemp};
};

// The number as a text stream prints a double by default: six significant digits, C locale.
std::string FormatCsvNumber(double value);
