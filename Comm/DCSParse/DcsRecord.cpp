/*
 * Hands parsed records from one thread to another in arrival order. Each call holds the one lock
 * for its whole length, but an IsEmpty or Count answer can be stale by the next call, so a taker
 * learns that nothing is left from PopFront's null.
 */
#include "Comm/DCSParse/DcsRecord.h"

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
