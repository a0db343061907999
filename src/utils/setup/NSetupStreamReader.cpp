#include "src/utils/setup/NSetupStreamReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "src/utils/setup/NParam.h"
#include "src/utils/setup/NSetupAddress.h"
#include "src/utils/setup/NSetupGroup.h"
#include "src/utils/setup/NSetupParser.h"

namespace {

constexpr uint8_t kFree = 0;
constexpr uint8_t kClaimed = 1;
constexpr uint8_t kFilled = 2;
constexpr uint32_t kGroupBit = 0x80000000u;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsNameStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool IsNameChar(unsigned char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

char Fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

void FoldInto(std::string_view name, std::string& out) {
    out.resize(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        out[i] = Fold(name[i]);
    }
}

uint32_t Hash(std::string_view folded) {
    uint32_t h = 2166136261u;
    for (char c : folded) {
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return h;
}

// Decodes a text as the document reader does: the five named entities, and line ends made "\n".
// False for anything else after "&" (left to the document reader).
bool Decode(std::string_view text, std::string& out) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else if (c != '&') {
            out += c;
        } else {
            static constexpr struct {
                std::string_view name;
                char value;
            } kEntities[] = {
                {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
            const std::string_view rest = text.substr(i + 1);
            bool known = false;
            for (const auto& e : kEntities) {
                if (rest.substr(0, e.name.size()) == e.name) {
                    out += e.value;
                    i += e.name.size();
                    known = true;
                    break;
                }
            }
            if (!known) {
                return false;
            }
        }
    }
    return true;
}

// Whether the attribute value can be taken as it stands: the document reader would change
// blanks other than spaces and entities, and those are left to it.
bool IsPlainValue(std::string_view value) {
    return std::none_of(value.begin(), value.end(), [](char c) {
        return c == '&' || c == '<' || c == '\t' || c == '\r' || c == '\n';
    });
}

}  // namespace

std::optional<NUtils::NXmlStatus> NSetupStreamReader::Read(const std::string& path,
                                                           NSetupFile& file,
                                                           const NSetupAddress& address,
                                                           Extent extent) {
    // The groups of the address, made when missing, as a load of the document makes them.
    NSetupGroup* target = file.GetOrAddPath(address.GetParts());
    if (!TakeHeld(path)) {
        mFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (mFd < 0) {
            return std::nullopt;
        }
        struct stat info {};
        if (::fstat(mFd, &info) != 0 || !S_ISREG(info.st_mode)) {
            CloseFile();
            return std::nullopt;
        }
        mEnd = 0;
        mOffset = 0;
    }
    mParts = &address.GetParts();
    mExtent = extent;
    mEof = false;
    mFailed = false;
    mDeclared = false;
    mRootTaken = false;
    mSawElement = false;
    // The buffer the file goes through; it grows only for a single text or tag longer than it.
    if (mBuffer.size() < std::max<size_t>(mBufferSize, 1)) {
        mBuffer.resize(std::max<size_t>(mBufferSize, 1));
    }
    mFrames.clear();
    mFrameNames.clear();
    mClaims.clear();
    mTexts.clear();
    mTwice.clear();
    MakePlan(file, address, *target);

    bool read = false;
    bool stopped = false;
    size_t at = 0;
    bool checked = false;
    while (true) {
        if (!checked && mEnd > 0) {
            checked = true;
            // Another encoding than UTF-8 (or a byte order mark of one) is for the document
            // reader; a UTF-8 mark is passed over, as it does.
            const auto* bytes = reinterpret_cast<const unsigned char*>(mBuffer.data());
            if (bytes[0] == 0x00 || bytes[0] == 0xfe || bytes[0] == 0xff ||
                (mEnd > 1 && bytes[1] == 0x00)) {
                break;
            }
            if (mEnd >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf) {
                at = 3;
            }
        }
        Step step = Step::NeedMore;
        if (at < mEnd) {
            step = ParseOne(at);
        }
        if (step == Step::Done) {
            continue;
        }
        if (step == Step::Unsupported) {
            break;
        }
        if (step == Step::Stop) {
            read = true;
            stopped = true;
            break;
        }
        // More bytes are needed for the token at `at`.
        if (!Refill(at)) {
            if (mEof && !mFailed && at == mEnd && mFrames.empty() && mSawElement) {
                read = true;
            }
            break;
        }
    }
    // A head read that stopped within the first buffer keeps the file open with what it read:
    // the load of the whole file that follows takes both, and the file is read once.
    if (stopped && mOffset == 0) {
        mHeldPath = path;
    } else {
        CloseFile();
    }
    if (!read) {
        return std::nullopt;
    }
    Apply();
    NXmlSetupParser::WarnGivenTwice(path, mTwice);
    return NUtils::NXmlStatus::Ok;
}

NSetupStreamReader::~NSetupStreamReader() {
    CloseFile();
}

void NSetupStreamReader::CloseFile() {
    if (mFd >= 0) {
        ::close(mFd);
    }
    mFd = -1;
    mHeldPath.clear();
}

bool NSetupStreamReader::TakeHeld(const std::string& path) {
    if (mFd < 0 || mHeldPath != path) {
        CloseFile();
        return false;
    }
    // Only while the file at the path is still the one held, unchanged.
    struct stat held {
    }, now{};
    const bool same =
        ::fstat(mFd, &held) == 0 && ::stat(path.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
        held.st_ino == now.st_ino && held.st_size == now.st_size &&
        held.st_mtim.tv_sec == now.st_mtim.tv_sec && held.st_mtim.tv_nsec == now.st_mtim.tv_nsec &&
        held.st_ctim.tv_sec == now.st_ctim.tv_sec && held.st_ctim.tv_nsec == now.st_ctim.tv_nsec;
    mHeldPath.clear();
    if (!same) {
        CloseFile();
    }
    return same;
}

void NSetupStreamReader::MakePlan(const NSetupFile& file, const NSetupAddress& address,
                                  const NSetupGroup& target) {
    // The plan of the last load serves again while the tree and every name are as they were (a
    // file's root counts every change below it, and files are never removed).
    const uint64_t shape = file.GetShapeVersion();
    const uint64_t names = NParam::GetNamesGeneration();
    if (mPlanFile == file.GetSerial() && mPlanShape == shape && mPlanNames == names &&
        mPlanAddress == address.GetText()) {
        for (Slot& slot : mSlots) {
            slot.state = kFree;
        }
        for (PlanGroup& group : mGroups) {
            group.entered = false;
        }
        return;
    }
    mSlots.clear();
    mGroups.clear();
    mEntries.clear();
    mNames.clear();
    // Sized once: a catalogue's plan is large, and growing it step by step would copy it.
    size_t params = 0, groups = 0;
    CountBelow(target, params, groups);
    mSlots.reserve(params);
    mGroups.reserve(groups);
    mEntries.reserve(params + groups);
    mNameSpans.clear();
    mNameAt.clear();
    AddPlanGroup(target);
    mPlanFile = file.GetSerial();
    mPlanShape = shape;
    mPlanNames = names;
    mPlanAddress = address.GetText();
}

std::string_view NSetupStreamReader::NameOf(uint32_t name) const {
    const auto [from, length] = mNameSpans[name];
    return std::string_view(mNames).substr(from, length);
}

void NSetupStreamReader::CountBelow(const NSetupGroup& group, size_t& params, size_t& groups) {
    params += static_cast<size_t>(group.GetParamCount());
    groups += 1;
    for (int i = 0; i < group.GetGroupCount(); ++i) {
        CountBelow(*group.GetGroup(i), params, groups);
    }
}

void NSetupStreamReader::AddPlanGroup(const NSetupGroup& group) {
    const auto index = static_cast<uint32_t>(mGroups.size());
    mGroups.push_back({&group, 0, 0, false});
    // The parameters first: their slots come in the order the document reader applies them.
    const auto entryFrom = static_cast<uint32_t>(mEntries.size());
    for (int i = 0; i < group.GetParamCount(); ++i) {
        NParam* param = group.GetParam(i);
        const auto from = static_cast<uint32_t>(mNames.size());
        param->AppendFoldedName(mNames);
        const std::string_view folded = std::string_view(mNames).substr(from);
        const uint32_t hash = Hash(folded);
        // Each name is kept once: the records of a catalogue repeat a few hundred names.
        const auto [first, last] = mNameAt.equal_range(hash);
        auto same = first;
        while (same != last && NameOf(same->second) != folded) {
            ++same;
        }
        uint32_t name = 0;
        if (same != last) {
            name = same->second;
            mNames.resize(from);
        } else {
            name = static_cast<uint32_t>(mNameSpans.size());
            mNameSpans.emplace_back(from, static_cast<uint32_t>(folded.size()));
            mNameAt.emplace(hash, name);
        }
        mEntries.push_back({hash, static_cast<uint32_t>(mSlots.size())});
        mSlots.push_back({param, name, 0, 0, kFree, false, false, false});
    }
    // Subgroups are filed under their names; their own entries follow after this group's.
    const auto subFrom = static_cast<uint32_t>(mEntries.size());
    for (int i = 0; i < group.GetGroupCount(); ++i) {
        mEntries.push_back({0, 0});
    }
    const auto entryTo = static_cast<uint32_t>(mEntries.size());
    mGroups[index].entryFrom = entryFrom;
    mGroups[index].entryTo = entryTo;
    for (int i = 0; i < group.GetGroupCount(); ++i) {
        const NSetupGroup& sub = *group.GetGroup(i);
        FoldInto(sub.GetName(), mFolded);
        mEntries[subFrom + static_cast<uint32_t>(i)] = {
            Hash(mFolded), kGroupBit | static_cast<uint32_t>(mGroups.size())};
        AddPlanGroup(sub);
    }
    std::sort(mEntries.begin() + entryFrom, mEntries.begin() + entryTo,
              [](const Entry& a, const Entry& b) {
                  return a.hash != b.hash ? a.hash < b.hash : a.code < b.code;
              });
}

bool NSetupStreamReader::Refill(size_t& keep) {
    if (mEof) {
        return false;
    }
    const size_t kept = mEnd - keep;
    if (keep > 0) {
        std::memmove(mBuffer.data(), mBuffer.data() + keep, kept);
        mOffset += keep;
    } else if (kept == mBuffer.size()) {
        // One token fills the whole buffer.
        mBuffer.resize(mBuffer.size() * 2);
    }
    keep = 0;
    mEnd = kept;
    while (mEnd < mBuffer.size()) {
        const ssize_t got = ::read(mFd, mBuffer.data() + mEnd, mBuffer.size() - mEnd);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            // A read error is the document reader's to report.
            mEof = true;
            mFailed = got < 0;
            break;
        }
        // The document reader stops at a zero byte: such a file is its to read.
        if (std::memchr(mBuffer.data() + mEnd, 0, static_cast<size_t>(got)) != nullptr) {
            mEof = true;
            mFailed = true;
            return false;
        }
        mEnd += static_cast<size_t>(got);
        break;
    }
    return mEnd > kept;
}

NSetupStreamReader::Step NSetupStreamReader::ParseOne(size_t& at) {
    const char* p = mBuffer.data() + at;
    if (*p != '<') {
        return ParseText(at);
    }
    if (at + 1 >= mEnd) {
        return Step::NeedMore;
    }
    const char next = p[1];
    if (next == '/') {
        return ParseEndTag(at);
    }
    if (next == '?') {
        return ParseDeclaration(at);
    }
    if (next == '!') {
        if (at + 4 > mEnd) {
            return Step::NeedMore;
        }
        if (p[2] != '-' || p[3] != '-') {
            return Step::Unsupported;  // a document type or CDATA
        }
        const std::string_view rest(p + 4, mEnd - at - 4);
        const size_t close = rest.find("-->");
        if (close == std::string_view::npos) {
            return Step::NeedMore;
        }
        at += 4 + close + 3;
        return Step::Done;
    }
    return ParseStartTag(at);
}

NSetupStreamReader::Step NSetupStreamReader::ParseText(size_t& at) {
    const char* p = mBuffer.data() + at;
    const char* end = mBuffer.data() + mEnd;
    const auto* lt = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
    const bool blank = std::all_of(p, lt != nullptr ? lt : end, IsBlank);
    if (mFrames.empty()) {
        // Between the top-level nodes only blanks are read here.
        if (!blank) {
            return Step::Unsupported;
        }
        if (lt == nullptr) {
            at = mEnd;
            return mEof ? Step::Done : Step::NeedMore;
        }
        at = static_cast<size_t>(lt - mBuffer.data());
        return Step::Done;
    }
    // The text runs to the next tag; a blank one is kept only when it is all the element holds,
    // which needs the two bytes after it.
    if (lt == nullptr || lt + 1 >= end) {
        return Step::NeedMore;
    }
    Frame& frame = mFrames.back();
    if (blank && (lt[1] != '/' || frame.hasChild)) {
        at = static_cast<size_t>(lt - mBuffer.data());
        return Step::Done;
    }
    if (frame.claimFrom != frame.claimTo && !frame.textTaken) {
        const auto from = static_cast<uint32_t>(mTexts.size());
        if (!Decode(std::string_view(p, static_cast<size_t>(lt - p)), mTexts)) {
            return Step::Unsupported;
        }
        frame.textTaken = true;
        frame.textFrom = from;
        frame.textLength = static_cast<uint32_t>(mTexts.size()) - from;
    }
    frame.hasChild = true;
    at = static_cast<size_t>(lt - mBuffer.data());
    return Step::Done;
}

NSetupStreamReader::Step NSetupStreamReader::ParseStartTag(size_t& at) {
    const char* begin = mBuffer.data() + at;
    const char* end = mBuffer.data() + mEnd;
    const char* p = begin + 1;
    if (!IsNameStart(static_cast<unsigned char>(*p))) {
        return Step::Unsupported;
    }
    while (p < end && IsNameChar(static_cast<unsigned char>(*p))) {
        ++p;
    }
    if (p == end) {
        return Step::NeedMore;
    }
    const std::string_view name(begin + 1, static_cast<size_t>(p - begin - 1));
    std::string_view valid, empty;
    bool hasValid = false, hasEmpty = false;
    while (true) {
        const char* blanks = p;
        while (p < end && IsBlank(*p)) {
            ++p;
        }
        if (p == end) {
            return Step::NeedMore;
        }
        if (*p == '>' || *p == '/') {
            const bool selfClosing = *p == '/';
            if (selfClosing) {
                if (p + 1 == end) {
                    return Step::NeedMore;
                }
                if (p[1] != '>') {
                    return Step::Unsupported;
                }
                ++p;
            }
            at = static_cast<size_t>(p + 1 - mBuffer.data());
            return OpenElement(name, hasValid && valid == "yes", hasEmpty && empty == "yes",
                               selfClosing);
        }
        if (p == blanks || !IsNameStart(static_cast<unsigned char>(*p))) {
            return Step::Unsupported;
        }
        const char* attrName = p;
        while (p < end && IsNameChar(static_cast<unsigned char>(*p))) {
            ++p;
        }
        const std::string_view attr(attrName, static_cast<size_t>(p - attrName));
        while (p < end && IsBlank(*p)) {
            ++p;
        }
        if (p == end) {
            return Step::NeedMore;
        }
        if (*p != '=') {
            return Step::Unsupported;
        }
        ++p;
        while (p < end && IsBlank(*p)) {
            ++p;
        }
        if (p == end) {
            return Step::NeedMore;
        }
        const char quote = *p;
        if (quote != '"' && quote != '\'') {
            return Step::Unsupported;
        }
        ++p;
        const auto* close =
            static_cast<const char*>(std::memchr(p, quote, static_cast<size_t>(end - p)));
        if (close == nullptr || close + 1 == end) {
            return Step::NeedMore;
        }
        const std::string_view value(p, static_cast<size_t>(close - p));
        p = close + 1;
        if (!IsBlank(*p) && *p != '>' && *p != '/') {
            return Step::Unsupported;
        }
        // The first attribute of each name counts.
        // The first attribute of each name counts; the document reader would change blanks and
        // entities in these two, and such values are left to it.
        const bool isValid = !hasValid && NUtils::XmlNamesEqual(attr, "valid");
        const bool isEmpty = !hasEmpty && !isValid && NUtils::XmlNamesEqual(attr, "empty");
        if ((isValid || isEmpty) && !IsPlainValue(value)) {
            return Step::Unsupported;
        }
        if (isValid) {
            hasValid = true;
            valid = value;
        } else if (isEmpty) {
            hasEmpty = true;
            empty = value;
        }
    }
}

NSetupStreamReader::Step NSetupStreamReader::OpenElement(std::string_view name, bool valid,
                                                         bool empty, bool selfClosing) {
    mSawElement = true;
    Frame frame{};
    frame.kind = FrameKind::Skip;
    frame.valid = valid;
    frame.empty = empty;
    frame.claimFrom = frame.claimTo = static_cast<uint32_t>(mClaims.size());
    if (mFrames.empty()) {
        // The first top-level "root" is the file's root group, in a document with a declaration.
        if (!mRootTaken && NUtils::XmlNamesEqual(name, "root")) {
            mRootTaken = true;
            if (mDeclared) {
                frame.kind = mParts->empty() ? FrameKind::Group : FrameKind::Address;
                frame.index = 0;
            }
        }
    } else {
        Frame& parent = mFrames.back();
        parent.hasChild = true;
        if (parent.kind == FrameKind::Address) {
            if (!parent.taken && NUtils::XmlNamesEqual(name, (*mParts)[parent.index])) {
                parent.taken = true;
                frame.index = parent.index + 1;
                frame.kind = frame.index == mParts->size() ? FrameKind::Group : FrameKind::Address;
                frame.index = frame.kind == FrameKind::Group ? 0 : frame.index;
            }
        } else if (parent.kind == FrameKind::Group) {
            FoldInto(name, mFolded);
            const uint32_t hash = Hash(mFolded);
            const PlanGroup& group = mGroups[parent.index];
            auto it = std::lower_bound(mEntries.begin() + group.entryFrom,
                                       mEntries.begin() + group.entryTo, hash,
                                       [](const Entry& e, uint32_t h) { return e.hash < h; });
            bool isParam = false;
            for (; it != mEntries.begin() + group.entryTo && it->hash == hash; ++it) {
                if ((it->code & kGroupBit) != 0) {
                    PlanGroup& sub = mGroups[it->code & ~kGroupBit];
                    if (NUtils::XmlNamesEqual(name, sub.group->GetName())) {
                        if (!sub.entered && frame.kind == FrameKind::Skip) {
                            sub.entered = true;
                            frame.kind = FrameKind::Group;
                            frame.index = it->code & ~kGroupBit;
                        } else if (!sub.entered) {
                            // Two subgroups whose names differ only in letter case share
                            // one element; the document reader reads that.
                            return Step::Unsupported;
                        }
                    }
                    continue;
                }
                Slot& slot = mSlots[it->code];
                if (NameOf(slot.name) != mFolded) {
                    continue;
                }
                isParam = true;
                if (slot.state == kFree) {
                    slot.state = kClaimed;
                    mClaims.push_back(it->code);
                } else {
                    // Given again: the first element stays the one read.
                    std::string where;
                    for (const Frame& open : mFrames) {
                        where.append(mFrameNames, open.nameFrom, open.nameLength);
                        where += '/';
                    }
                    mTwice.push_back(where.append(name));
                }
            }
            if (mExtent == Extent::Head && parent.index == 0 && !isParam) {
                return Step::Stop;
            }
            frame.claimTo = static_cast<uint32_t>(mClaims.size());
        }
    }
    frame.nameFrom = static_cast<uint32_t>(mFrameNames.size());
    frame.nameLength = static_cast<uint32_t>(name.size());
    mFrameNames.append(name);
    mFrames.push_back(frame);
    if (selfClosing) {
        CloseElement();
    }
    return Step::Done;
}

void NSetupStreamReader::CloseElement() {
    const Frame& frame = mFrames.back();
    for (uint32_t i = frame.claimFrom; i < frame.claimTo; ++i) {
        Slot& slot = mSlots[mClaims[i]];
        slot.state = kFilled;
        slot.valid = frame.valid;
        slot.empty = frame.empty;
        slot.hasText = frame.textTaken;
        slot.textFrom = frame.textFrom;
        slot.textLength = frame.textLength;
    }
    mClaims.resize(frame.claimFrom);
    mFrameNames.resize(frame.nameFrom);
    mFrames.pop_back();
}

NSetupStreamReader::Step NSetupStreamReader::ParseEndTag(size_t& at) {
    if (mFrames.empty()) {
        return Step::Unsupported;
    }
    const Frame& frame = mFrames.back();
    const std::string_view open = std::string_view(mFrameNames).substr(frame.nameFrom);
    const char* p = mBuffer.data() + at + 2;
    const char* end = mBuffer.data() + mEnd;
    if (static_cast<size_t>(end - p) <= open.size()) {
        return Step::NeedMore;
    }
    if (std::string_view(p, open.size()) != open) {
        return Step::Unsupported;
    }
    p += open.size();
    while (p < end && IsBlank(*p)) {
        ++p;
    }
    if (p == end) {
        return Step::NeedMore;
    }
    if (*p != '>') {
        return Step::Unsupported;
    }
    at = static_cast<size_t>(p + 1 - mBuffer.data());
    CloseElement();
    return Step::Done;
}

NSetupStreamReader::Step NSetupStreamReader::ParseDeclaration(size_t& at) {
    // Only the declaration, once, before the elements.
    const char* begin = mBuffer.data() + at;
    const std::string_view rest(begin, mEnd - at);
    const size_t close = rest.find("?>");
    if (close == std::string_view::npos) {
        return Step::NeedMore;
    }
    if (!mFrames.empty() || mSawElement || mDeclared || close < 5 ||
        !NUtils::XmlNamesEqual(rest.substr(2, 3), "xml")) {
        return Step::Unsupported;
    }
    // Attributes "version" and "standalone" with plain values; an encoding is the document
    // reader's to take.
    std::string_view inside = rest.substr(5, close - 5);
    while (!inside.empty()) {
        const size_t name = inside.find_first_not_of(" \t\r\n");
        if (name == std::string_view::npos) {
            break;
        }
        if (name == 0) {
            return Step::Unsupported;
        }
        inside.remove_prefix(name);
        const size_t eq = inside.find('=');
        if (eq == std::string_view::npos) {
            return Step::Unsupported;
        }
        const std::string_view attr = inside.substr(0, eq);
        if (attr != "version" && attr != "standalone") {
            return Step::Unsupported;
        }
        inside.remove_prefix(eq + 1);
        if (inside.empty() || (inside[0] != '"' && inside[0] != '\'')) {
            return Step::Unsupported;
        }
        const size_t end = inside.find(inside[0], 1);
        if (end == std::string_view::npos || !IsPlainValue(inside.substr(1, end - 1))) {
            return Step::Unsupported;
        }
        inside.remove_prefix(end + 1);
        if (!inside.empty() && !IsBlank(inside[0])) {
            return Step::Unsupported;
        }
    }
    mDeclared = true;
    at += close + 2;
    return Step::Done;
}

void NSetupStreamReader::Apply() {
    for (const Slot& slot : mSlots) {
        if (slot.state != kFilled) {
            continue;
        }
        // A value saved as not valid because it lies outside the limits is read back (and stays
        // not valid), so that the next save still holds it.
        if (slot.empty || !slot.hasText) {
            slot.param->ApplyStored(slot.valid, slot.empty, nullptr);
            continue;
        }
        mText.assign(mTexts, slot.textFrom, slot.textLength);
        slot.param->ApplyStored(slot.valid, slot.empty, &mText);
    }
}
