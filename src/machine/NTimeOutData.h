#pragma once
// The timing record of one timed motion of a part, in milliseconds: the expected minimum and
// maximum (for the diagnostics screen's timing display only), the time-out that a wait for the
// motion may last, and the duration measured by the last timing test.

#include <cstdint>

class NTimeOutData {
public:
    NTimeOutData() = default;
    NTimeOutData(int32_t minimum, int32_t maximum, int32_t timeOut)
        : mMinimum(minimum), mMaximum(maximum), mTimeOut(timeOut) {}
    virtual ~NTimeOutData() = default;
    NTimeOutData(const NTimeOutData&) = default;
    NTimeOutData& operator=(const NTimeOutData&) = default;

    int32_t GetMinimum() const { return mMinimum; }
    int32_t GetMaximum() const { return mMaximum; }
    int32_t GetTimeOut() const { return mTimeOut; }
    int32_t GetMeasured() const { return mMeasured; }
    void SetMinimum(int32_t ms) { mMinimum = ms; }
    void SetMaximum(int32_t ms) { mMaximum = ms; }
    void SetTimeOut(int32_t ms) { mTimeOut = ms; }
    void SetMeasured(int32_t ms) { mMeasured = ms; }

private:
    int32_t mMinimum = 0;
    int32_t mMaximum = 0;
    int32_t mTimeOut = 0;
    int32_t mMeasured = 0;
};
