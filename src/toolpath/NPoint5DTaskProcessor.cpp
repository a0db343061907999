/*
 * Steps a processor through its items on behalf of the task driver and prints its output points as
 * CSV. ProcessTask hands a valid task number on to ProcessItem as the item number; an exception
 * from there is recorded under the processor's name and thrown again, so the driver still sees it.
 * Caption row and value rows test the same column mask in the same bit order, which keeps them
 * aligned.
 */
#include "src/toolpath/NPoint5DTaskProcessor.h"

#include "src/toolpath/NToolPathErrors.h"
#include "src/utils/core/NFormat.h"

std::string FormatCsvNumber(double value) {
    return NUtils::FormatC("%g", value);
}

NPoint5DTaskProcessor::NPoint5DTaskProcessor(const NSpiralParameters* params) : mParams(params) {}

NPoint5DTaskProcessor::~NPoint5DTaskProcessor() = default;

std::string NPoint5DTaskProcessor::WriteCsvRow(uint32_t row) const {
    std::string values = GetCsvValues(row);
    if (row == 0) {
        return GetCsvHeader() + "\n" + values;
    }
    return values;
}

std::string NPoint5DTaskProcessor::GetCsvHeader() const {
    static const char* const kCaptions[] = {"X,",     "Y,",      "Z,",     "Radius,",
                                            "Angle,", "Base X,", "Base Y,"};
    std::string header;
    for (uint32_t bit = 0; bit < 7; ++bit) {
        // Mask 0x05 picks bits 0 and 2, the captions X and Z.
        if (mCsvColumns & (1U << bit)) {
            header += kCaptions[bit];
        }
    }
    return header;
}

std::string NPoint5DTaskProcessor::GetCsvValues(uint32_t row) const {
    if (row >= mOutput.GetCount()) {
        return std::string();
    }
    const NPoint5D& p = mOutput.GetPoint(row);
    const double values[] = {
        p.GetX(),     p.GetY(),    p.GetZ(), p.GetRadius(), p.GetAngle().GetRadians(),
        p.GetBaseX(), p.GetBaseY()};
    std::string text;
    for (uint32_t bit = 0; bit < 7; ++bit) {
        if (mCsvColumns & (1U << bit)) {
            text += FormatCsvNumber(values[bit]) + ",";
        }
    }
    return text;
}

void NPoint5DTaskProcessor::RecordError(int32_t number, const std::string& text) {
    // The first error wins: later calls leave number and text alone, so a follow-up failure cannot
    // hide the cause.
    if (mErrorNumber == 0) {
        mErrorNumber = number;
        mErrorText = text;
    }
}

void NPoint5DTaskProcessor::ProcessTask(uint32_t task) {
    // The empty item of a processor without items does nothing.
    if (task >= GetItemCount()) {
        return;
    }
    try {
        ProcessItem(task);
    } catch (const NException& e) {
        RecordError(e.GetNumber(), GetName() + ": " + e.what());
        throw;
    } catch (const std::exception& e) {
        RecordError(NToolPathError::kCalculationFailed, GetName() + ": " + e.what());
        throw;
    }
}

bool NPoint5DTaskProcessor::CanProcessTask(uint32_t task) {
    return task >= GetItemCount() || IsItemReady(task);
}

std::string NPoint5DTaskProcessor::GetTaskRow(std::optional<uint32_t> task) const {
    return task ? GetCsvValues(*task) : GetCsvHeader();
}

uint32_t NPoint5DTaskProcessor::GetTaskCount() const {
    const uint32_t count = GetItemCount();
    // With no items, one task is still reported while processing; CanProcessTask accepts it
    // because 0 >= 0, and ProcessTask returns at once.
    if (count == 0 && GetState() == kProcessing) {
        return 1;
    }
    return count;
}
