#include "Comm/DCSParse/DcsRecord.h"

DcsRecordQueue& DcsRecordQueue::Instance() {
    static DcsRecordQueue queue;
    return queue;
}

void DcsRecordQueue::PushBack(std::unique_ptr<DCSInStruct> record) {
    std::lock_guard<std::mutex> guard(mLock);
    mRecords.push_back(std::move(record));
}

bool DcsRecordQueue::CopyBack(DCSInStruct& out) const {
    std::lock_guard<std::mutex> guard(mLock);
    if (mRecords.empty())
        return false;
    out = *mRecords.back();
    return true;
}

bool DcsRecordQueue::PeekBack(int32_t& status, DcsInt& requestNumber) const {
    std::lock_guard<std::mutex> guard(mLock);
    if (mRecords.empty())
        return false;
    status = mRecords.back()->Status;
    requestNumber = mRecords.back()->RequestNumber;
    return true;
}

void DcsRecordQueue::SetBackJob(const std::string& job) {
    std::lock_guard<std::mutex> guard(mLock);
    if (mRecords.empty())
        return;
    mRecords.back()->Job.value = job;
    mRecords.back()->Job.present = true;
}

std::unique_ptr<DCSInStruct> DcsRecordQueue::PopFront() {
    std::lock_guard<std::mutex> guard(mLock);
    if (mRecords.empty())
        return nullptr;
    std::unique_ptr<DCSInStruct> front = std::move(mRecords.front());
    mRecords.pop_front();
    return front;
}

bool DcsRecordQueue::IsEmpty() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mRecords.empty();
}

size_t DcsRecordQueue::Count() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mRecords.size();
}

void DcsRecordQueue::Clear() {
    std::lock_guard<std::mutex> guard(mLock);
    mRecords.clear();
}
