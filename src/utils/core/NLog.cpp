#include "src/utils/core/NLog.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <new>
#include <queue>

#include "src/utils/core/NFile.h"
#include "src/utils/core/NFolders.h"
#include "src/utils/core/NFormat.h"

namespace {

const char* const kCategoryNames[NLogCategory::Count] = {
    "init",     "cycle",       "params",     "comm",       "sys",   "dcs",
    "tpl",      "ui",          "automation", "throughput", "tools", "blockless",
    "registry", "test screen", "robot",      "parts",      "io"};

// guards gFolder
std::mutex& FolderLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
std::string& Folder() {
    static auto* folder = new std::string(NFolders::kLogs);
    return *folder;
}

void ShutdownAtExit() {
    NLog::Instance().Shutdown();
}

NSystemTime LocalTime(const struct timeval& tv) {
    struct tm local {};
    const time_t seconds = tv.tv_sec;
    ::localtime_r(&seconds, &local);
    NSystemTime t;
    t.mYear = static_cast<uint32_t>(local.tm_year + 1900);
    t.mMonth = static_cast<uint32_t>(local.tm_mon + 1);
    t.mDayOfWeek = static_cast<uint32_t>(local.tm_wday);
    t.mDay = static_cast<uint32_t>(local.tm_mday);
    t.mHour = static_cast<uint32_t>(local.tm_hour);
    t.mMinute = static_cast<uint32_t>(local.tm_min);
    t.mSecond = static_cast<uint32_t>(local.tm_sec);
    t.mMillisecond = static_cast<uint32_t>(tv.tv_usec / 1000);
    return t;
}

}  // namespace

NSystemTime NSystemTime::Current() {
    struct timeval tv {};
    ::gettimeofday(&tv, nullptr);
    return LocalTime(tv);
}

std::string NSystemTime::Format() const {
    return NUtils::FormatC("%02u/%02u/%04u %02u:%02u:%02u.%03u", mMonth, mDay, mYear, mHour,
                           mMinute, mSecond, mMillisecond);
}

namespace {

// The memory of a queue buffer, mapped with its pages in place: a writer that moves into a
// buffer never stops for the system to supply its pages one by one.
struct MappedBytes {
    void operator()(char* bytes) const { ::munmap(bytes, NLog::kQueueBufferBytes); }
    static char* Map() {
        void* bytes = ::mmap(nullptr, NLog::kQueueBufferBytes, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (bytes == MAP_FAILED) {
            throw std::bad_alloc();
        }
        return static_cast<char*>(bytes);
    }
};

// A buffer of a thread's queue of lines.
struct QueueBuffer {
    std::unique_ptr<char[], MappedBytes> bytes{MappedBytes::Map()};
    // the bytes of lines written in full; stored by the owner, read by the flush
    std::atomic<size_t> committed{0};
    // set by the owner when it moves on to the next buffer
    std::atomic<QueueBuffer*> next{nullptr};
};

// Buffers that queues gave up, kept for the next queue that needs one: memory the system has
// already handed over is much cheaper to write into than new memory.
class BufferPool {
public:
    static BufferPool& Instance() {
        static auto* pool = new BufferPool;  // never destroyed: threads may end after exit
        return *pool;
    }
    QueueBuffer* Take() {
        {
            std::lock_guard<std::mutex> guard(mLock);
            if (!mFree.empty()) {
                QueueBuffer* buffer = mFree.back();
                mFree.pop_back();
                return buffer;
            }
        }
        return new QueueBuffer;
    }
    // Makes buffers until `count` are ready, for threads that outrun the log thread to take
    // rather than make their own. Called by the log thread.
    void KeepReady(size_t count) {
        for (;;) {
            {
                std::lock_guard<std::mutex> guard(mLock);
                if (mFree.size() >= count) {
                    return;
                }
            }
            auto* buffer = new QueueBuffer;
            std::lock_guard<std::mutex> guard(mLock);
            mFree.push_back(buffer);
        }
    }
    void Give(QueueBuffer* buffer) {
        buffer->committed.store(0, std::memory_order_relaxed);
        buffer->next.store(nullptr, std::memory_order_relaxed);
        {
            std::lock_guard<std::mutex> guard(mLock);
            if (mFree.size() < kKept) {
                mFree.push_back(buffer);
                return;
            }
        }
        delete buffer;
    }

private:
    static constexpr size_t kKept = 32;
    // guards mFree
    std::mutex mLock;
    std::vector<QueueBuffer*> mFree;
};

}  // namespace

// One thread's queue of lines: a chain of buffers that the owning thread fills one after the
// other and the flush (one at a time, under the flush lock) empties from the front, handing each
// emptied buffer back for the owner to fill again. A line is a 16-byte header (its number, its
// category and its length) followed by its text, padded to 16 bytes.
class NLog::NLineQueue {
public:
    static constexpr size_t kHeaderBytes = 16;

    NLineQueue() : mWriting(BufferPool::Instance().Take()), mReading(mWriting) {
        for (size_t i = 0; i < kSpareBuffers; ++i) {
            mSpare.push_back(BufferPool::Instance().Take());
        }
    }
    ~NLineQueue() {
        for (Buffer* b = mReading; b != nullptr;) {
            Buffer* next = b->next.load();
            BufferPool::Instance().Give(b);
            b = next;
        }
        for (Buffer* b : mSpare) {
            BufferPool::Instance().Give(b);
        }
    }
    NLineQueue(const NLineQueue&) = delete;
    NLineQueue& operator=(const NLineQueue&) = delete;

    static size_t RecordBytes(size_t length) { return (kHeaderBytes + length + 15) & ~size_t{15}; }
    static bool Fits(size_t length) { return RecordBytes(length) <= kQueueBufferBytes; }

    // Called by the owning thread only, for a line that Fits. Answers true when the line began
    // a new buffer.
    bool Append(std::atomic<uint64_t>& nextSequence, int category, std::string_view line) {
        const size_t bytes = RecordBytes(line.size());
        Buffer* buffer = mWriting;
        size_t used = buffer->committed.load(std::memory_order_relaxed);
        const bool fresh = kQueueBufferBytes - used < bytes;
        if (fresh) {
            Buffer* next = TakeSpare();
            // The flush moves past a buffer once it sees the next one: every line of this one
            // is committed by then.
            buffer->next.store(next);
            mWriting = buffer = next;
            used = 0;
        }
        // Numbered as the line becomes visible, so that a flush that sees a number sees every
        // line numbered before it whose caller had returned.
        const Header header{nextSequence.fetch_add(1), static_cast<uint32_t>(category),
                            static_cast<uint32_t>(line.size())};
        char* at = buffer->bytes.get() + used;
        std::memcpy(at, &header, sizeof header);
        std::memcpy(at + kHeaderBytes, line.data(), line.size());
        buffer->committed.store(used + bytes);
        return fresh;
    }

    // The flush's side: the lines numbered below the limit, from where the last flush stopped.
    void TakeLines(uint64_t limit, std::vector<NQueuedLine>& lines) {
        Buffer* buffer = mReading;
        size_t offset = mReadOffset;
        for (;;) {
            const size_t committed = buffer->committed.load();
            while (offset < committed) {
                Header header{};
                std::memcpy(&header, buffer->bytes.get() + offset, sizeof header);
                if (header.sequence >= limit) {
                    mTakenBuffer = buffer;
                    mTakenOffset = offset;
                    return;
                }
                lines.push_back(
                    {header.sequence, static_cast<int>(header.category),
                     std::string_view(buffer->bytes.get() + offset + kHeaderBytes, header.length)});
                offset += RecordBytes(header.length);
            }
            Buffer* next = buffer->next.load();
            if (next == nullptr) {
                break;
            }
            if (offset < buffer->committed.load()) {
                continue;  // lines committed before the owner moved on
            }
            buffer = next;
            offset = 0;
        }
        mTakenBuffer = buffer;
        mTakenOffset = offset;
    }

    // After the lines taken were copied: the buffers emptied go back to the owner.
    void ReleaseTaken() {
        while (mReading != mTakenBuffer) {
            Buffer* next = mReading->next.load();
            GiveBack(mReading);
            mReading = next;
        }
        mReadOffset = mTakenOffset;
    }

    bool IsEmpty() const {
        return mReading->next.load() == nullptr && mReadOffset == mReading->committed.load();
    }

    // Set when the owning thread ends; the queue goes once it is empty.
    std::atomic<bool> mOrphaned{false};

private:
    struct Header {
        uint64_t sequence;
        uint32_t category;
        uint32_t length;
    };
    static_assert(sizeof(Header) == kHeaderBytes);

    using Buffer = QueueBuffer;

    Buffer* TakeSpare() {
        Buffer* buffer = nullptr;
        {
            std::lock_guard<std::mutex> guard(mSpareLock);
            if (!mSpare.empty()) {
                buffer = mSpare.back();
                mSpare.pop_back();
            }
        }
        // The log thread lags behind: another buffer rather than a wait.
        return buffer != nullptr ? buffer : BufferPool::Instance().Take();
    }

    void GiveBack(Buffer* buffer) {
        {
            std::lock_guard<std::mutex> guard(mSpareLock);
            if (mSpare.size() < kSpareBuffers) {
                buffer->committed.store(0, std::memory_order_relaxed);
                buffer->next.store(nullptr, std::memory_order_relaxed);
                mSpare.push_back(buffer);
                return;
            }
        }
        // One beyond what the thread keeps, taken while the log thread lagged.
        BufferPool::Instance().Give(buffer);
    }

    // The owner's buffer.
    Buffer* mWriting;
    // The flush's place: the first buffer not yet handed back and the offset of the first line
    // not yet written; and where the lines taken by the running flush end.
    Buffer* mReading;
    size_t mReadOffset = 0;
    Buffer* mTakenBuffer = nullptr;
    size_t mTakenOffset = 0;
    // guards mSpare (the emptied buffers ready for the owner)
    std::mutex mSpareLock;
    std::vector<Buffer*> mSpare;
};

namespace {

// The calling thread's queue. A plain pointer, readable at any moment of the thread's end; the
// owner below clears it when the thread's own objects are destroyed.
thread_local NLog::NLineQueue* tQueue = nullptr;
thread_local bool tQueueGone = false;

struct QueueOwner {
    std::shared_ptr<NLog::NLineQueue> queue;
    ~QueueOwner() {
        if (queue) {
            queue->mOrphaned.store(true);
        }
        tQueue = nullptr;
        tQueueGone = true;
    }
};
thread_local QueueOwner tQueueOwner;

// The text of the current second ("MM/DD/YYYY hh:mm:ss."), kept per thread: the local time is
// worked out once a second, not for every line.
struct SecondText {
    int64_t second = -1;
    char text[32] = {};
    size_t length = 0;
};
thread_local SecondText tSecond;

// Appends text to a fixed buffer, cutting what does not fit.
class LineBuilder {
public:
    // The first `used` bytes of the buffer are already written.
    LineBuilder(char* buffer, size_t size, size_t used)
        : mBuffer(buffer), mSize(size), mLength(used) {}
    void Add(std::string_view text) {
        const size_t n = std::min(text.size(), mSize - mLength);
        std::memcpy(mBuffer + mLength, text.data(), n);
        mLength += n;
        mFits = mFits && n == text.size();
    }
    bool Fits() const { return mFits; }
    std::string_view Text() const { return std::string_view(mBuffer, mLength); }

private:
    char* mBuffer;
    size_t mSize;
    size_t mLength;
    bool mFits = true;
};

// The part of a line after the time: " tag source: message\n".
template <typename Out>
void AddLineBody(Out& out, int level, std::string_view source, std::string_view message) {
    out.Add(" ");
    out.Add(NLog::GetLevelTag(level));
    out.Add(" ");
    out.Add(source);
    out.Add(": ");
    out.Add(message.substr(0, NLog::kMaxMessageLength));
    out.Add("\n");
}

struct StringBuilder {
    std::string& text;
    void Add(std::string_view piece) { text.append(piece); }
};

}  // namespace

NLog::NLog() : NThread(2, "Log system"), mFileText(NLogCategory::Count) {}

NLog& NLog::Instance() {
    static NLog* log = [] {
        auto* created = new NLog;  // never destroyed: other static objects log in their exit
        created->Resume();
        std::atexit(ShutdownAtExit);
        return created;
    }();
    return *log;
}

const char* NLog::GetLevelTag(int level) {
    if (level <= 0) {
        return "(unknown category): ";
    }
    switch (level) {
        case 1:
            return "[ERR]";
        case 2:
            return "[WRN]";
        case 3:
        case 4:
            return "[USR]";
        case 5:
        case 6:
            return "[SWD]";
        default:
            return "[DBG]";
    }
}

std::string NLog::FormatLine(const NSystemTime& time, int level, const std::string& source,
                             const std::string& message) {
    std::string line = time.Format();
    StringBuilder out{line};
    AddLineBody(out, level, source, message);
    return line;
}

void NLog::Write(const NLogSource& source, int category, int level, const char* format, ...) {
    if (level > kMaxLevel || category < 0 || category >= NLogCategory::Count || format == nullptr) {
        return;
    }
    char message[kMaxMessageLength + 1];
    va_list args;
    va_start(args, format);
    const int length = NUtils::FormatCV(message, sizeof message, format, args);
    va_end(args);
    // The message ends at its first null character, as a C string does.
    const std::string_view text(message, length < 0 ? 0 : std::strlen(message));

    struct timeval now {};
    ::gettimeofday(&now, nullptr);
    SecondText& second = tSecond;
    if (second.second != now.tv_sec) {
        std::string formatted = LocalTime(now).Format();
        formatted.resize(formatted.size() - 3);  // without the milliseconds
        second.length = std::min(formatted.size(), sizeof second.text);
        std::memcpy(second.text, formatted.data(), second.length);
        second.second = now.tv_sec;
    }
    const auto ms = static_cast<unsigned>(now.tv_usec / 1000);
    const char milliseconds[3] = {static_cast<char>('0' + ms / 100),
                                  static_cast<char>('0' + ms / 10 % 10),
                                  static_cast<char>('0' + ms % 10)};

    char buffer[4096];
    const size_t prefix = std::min(second.length, sizeof second.text);
    std::memcpy(buffer, second.text, prefix);
    std::memcpy(buffer + prefix, milliseconds, sizeof milliseconds);
    LineBuilder line(buffer, sizeof buffer, prefix + sizeof milliseconds);
    AddLineBody(line, level, source.GetName(), text);
    if (line.Fits()) {
        Instance().Queue(category, line.Text());
        return;
    }
    // A source name too long for the buffer: the line is built on the heap instead.
    std::string longLine(second.text, second.length);
    longLine.append(milliseconds, 3);
    StringBuilder out{longLine};
    AddLineBody(out, level, source.GetName(), text);
    Instance().Queue(category, longLine);
}

NLog::NLineQueue* NLog::QueueOfThisThread() {
    if (tQueue != nullptr || tQueueGone) {
        return tQueue;
    }
    auto queue = std::make_shared<NLineQueue>();
    {
        std::lock_guard<std::mutex> guard(mQueuesLock);
        mQueues.push_back(queue);
    }
    tQueue = queue.get();
    tQueueOwner.queue = std::move(queue);
    return tQueue;
}

void NLog::Queue(int category, std::string_view line) {
    NLineQueue* queue = QueueOfThisThread();
    if (queue == nullptr || !NLineQueue::Fits(line.size())) {
        mOverflow.Push(mNextSequence, category, line);
        WakeEarly();
    } else if (queue->Append(mNextSequence, category, line)) {
        WakeEarly();
    }
    if (mSynchronous.load()) {
        FlushAll();
    }
}

void NLog::NOverflow::Push(std::atomic<uint64_t>& nextSequence, int category,
                           std::string_view line) {
    std::lock_guard<std::mutex> guard(mLock);
    // Numbered under the lock: a flush that takes the list sees every line numbered before.
    mLines.push_back({nextSequence.fetch_add(1), {category, std::string(line)}});
}

void NLog::NOverflow::Take(uint64_t limit, std::vector<NLine>& taken) {
    std::lock_guard<std::mutex> guard(mLock);
    const auto later = std::find_if(mLines.begin(), mLines.end(),
                                    [limit](const NLine& l) { return l.sequence >= limit; });
    taken.assign(std::make_move_iterator(mLines.begin()), std::make_move_iterator(later));
    mLines.erase(mLines.begin(), later);
}

void NLog::WakeEarly() {
    if (!mWakePending.exchange(true)) {
        mWakeSignal.Release();
    }
}

void NLog::Run() {
    ::mkdir(GetFolder().c_str(), 0777);
    for (;;) {
        FlushAll();
        if (mStopping.load() || IsStopRequested()) {
            break;
        }
        mWakeSignal.WaitFor(kFlushPeriodMs);
    }
    FlushAll();
}

void NLog::Wake() {
    mWakeSignal.Release();
}

void NLog::Shutdown() {
    if (mSynchronous.exchange(true)) {
        return;
    }
    mStopping.store(true);
    Wake();
    WaitForEnd();
    FlushAll();
}

void NLog::FlushAll() {
    std::lock_guard<std::mutex> flushGuard(mFlushLock);
    mWakePending.store(false);
    // Only lines numbered below this limit are taken: any line numbered before it whose caller
    // had returned is queued by now, so no later line of that caller can overtake it.
    const uint64_t limit = mNextSequence.load();

    std::vector<std::shared_ptr<NLineQueue>> queues;
    {
        std::lock_guard<std::mutex> guard(mQueuesLock);
        queues = mQueues;
    }
    // The sources of lines, each in the order of the numbers: every thread's queue, and the
    // lines kept one by one.
    const size_t count = queues.size() + 1;
    mSources.resize(std::max(mSources.size(), count));
    size_t total = 0;
    for (size_t q = 0; q < queues.size(); ++q) {
        queues[q]->TakeLines(limit, mSources[q]);
        total += mSources[q].size();
    }
    mOverflow.Take(limit, mOverflowTaken);
    for (const NOverflow::NLine& l : mOverflowTaken) {
        mSources[queues.size()].push_back({l.sequence, l.record.category, l.record.line});
    }
    total += mOverflowTaken.size();

    if (total > 0) {
        // Merged by number into the text of each category.
        using Cursor = std::pair<uint64_t, size_t>;  // the next number of a source, the source
        std::vector<size_t> next(count, 0);
        std::priority_queue<Cursor, std::vector<Cursor>, std::greater<>> order;
        for (size_t k = 0; k < count; ++k) {
            if (!mSources[k].empty()) {
                order.push({mSources[k][0].sequence, k});
            }
        }
        while (!order.empty()) {
            const size_t k = order.top().second;
            order.pop();
            const NQueuedLine& l = mSources[k][next[k]];
            std::string& text = mFileText[static_cast<size_t>(l.category)];
            if (text.size() + l.text.size() > kFileChunkBytes && !text.empty()) {
                // A burst reaches the file in pieces: the text kept between flushes stays
                // small and its memory is never given back and asked for again.
                WriteCategory(l.category, text);
                text.clear();
            }
            if (text.capacity() < kFileChunkBytes) {
                text.reserve(kFileChunkBytes);
            }
            text.append(l.text);
            if (++next[k] < mSources[k].size()) {
                order.push({mSources[k][next[k]].sequence, k});
            }
        }
    }
    for (size_t k = 0; k < count; ++k) {
        mSources[k].clear();
    }
    mOverflowTaken.clear();
    // The text is copied out: the writers may fill the emptied buffers again.
    for (const auto& queue : queues) {
        queue->ReleaseTaken();
    }
    {
        std::lock_guard<std::mutex> guard(mQueuesLock);
        std::erase_if(mQueues, [](const std::shared_ptr<NLineQueue>& queue) {
            return queue->mOrphaned.load() && queue->IsEmpty();
        });
    }
    if (total == 0) {
        return;
    }
    ::mkdir(GetFolder().c_str(), 0777);
    for (int category = 0; category < NLogCategory::Count; ++category) {
        std::string& text = mFileText[static_cast<size_t>(category)];
        WriteCategory(category, text);
        text.clear();
    }
    BufferPool::Instance().KeepReady(kReadyBuffers);
}

void NLog::WriteCategory(int category, const std::string& text) {
    const std::string path = GetCategoryPath(category);
    // Every category's file is looked at, to learn its size, and made when missing.
    struct stat info {};
    const bool exists = ::stat(path.c_str(), &info) == 0;
    if (exists && NFileWriter(path, kFileAppend).GetSizeKB() > GetRollOverLimitKB(category)) {
        const std::string older = GetOlderGenerationPath(category);
        std::remove(older.c_str());
        if (std::rename(path.c_str(), older.c_str()) != 0) {
            // The file cannot be moved aside: start it anew rather than let it grow for ever.
            std::fprintf(stderr, "NLog: cannot roll %s over; starting it anew\n", path.c_str());
            std::remove(path.c_str());
        }
    } else if (exists && text.empty()) {
        return;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        return;
    }
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;  // the log reports nothing: what could not be written is lost
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

void NLog::DeleteCategoryFile(int category) {
    if (category >= 0 && category < NLogCategory::Count) {
        std::remove(GetCategoryPath(category).c_str());
    }
}

void NLog::SetFolder(const std::string& folder) {
    std::lock_guard<std::mutex> guard(FolderLock());
    Folder() = folder;
}

std::string NLog::GetFolder() {
    std::lock_guard<std::mutex> guard(FolderLock());
    return Folder();
}

const char* NLog::GetCategoryName(int category) {
    if (category < 0 || category >= NLogCategory::Count) {
        return "";
    }
    return kCategoryNames[category];
}

std::string NLog::GetCategoryPath(int category) {
    return GetFolder() + "/" + GetCategoryName(category) + ".log";
}

std::string NLog::GetOlderGenerationPath(int category) {
    return GetFolder() + "/" + GetCategoryName(category) + "0.log";
}

int64_t NLog::GetRollOverLimitKB(int category) {
    return category == NLogCategory::Tools ? 60 : 512;
}
