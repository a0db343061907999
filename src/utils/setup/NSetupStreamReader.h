#pragma once
// Reads a setup file as a stream, straight into the registered parameters: no document tree is
// built, and the file goes through one small buffer, so a catalogue of tens of megabytes costs
// no more memory than its values. It finds the same elements the document reader finds (the
// first child element of each name, letter case ignored) and applies them by the same rules and
// in the same order, and only once the whole file was read: a file that turns out broken
// changes nothing.
//
// It reads the plain form of XML that setup files have (the declaration, elements, attributes,
// texts with the usual entities, comments, blanks). A file with anything else in it (a document
// type, CDATA, character references, another encoding, a fault of form), or one that cannot be
// opened, is left to the document reader, which then answers for it; so every file reads as the
// document reader reads it, and a broken file is reported with its reasons.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "src/utils/io/NXml.h"

class NParam;
class NSetupAddress;
class NSetupFile;
class NSetupGroup;

class NSetupStreamReader {
public:
    enum class Extent {
        Whole,
        // Only the parameters registered directly at the address, from the head of its element:
        // the reading stops at the first child element that is none of them (in a catalogue,
        // the first entry). The rest of the file is not looked at.
        Head,
    };

    // The buffer size is for tests, which read through tiny buffers to meet every token split
    // between two reads.
    explicit NSetupStreamReader(size_t bufferSize = 256 * 1024) : mBufferSize(bufferSize) {}
    ~NSetupStreamReader();
    NSetupStreamReader(const NSetupStreamReader&) = delete;
    NSetupStreamReader& operator=(const NSetupStreamReader&) = delete;

    // Applies the file at the path to the parameters registered at the address and below (the
    // groups of the address are made when missing, as a load makes them). Answers Ok when it
    // read the file, nothing when the file is left to the document reader. Not for use by two
    // threads at once (the setup system calls it under its lock).
    std::optional<NUtils::NXmlStatus> Read(const std::string& path, NSetupFile& file,
                                           const NSetupAddress& address, Extent extent);

private:
    enum class Step : uint8_t { Done, NeedMore, Unsupported, Stop };
    enum class FrameKind : uint8_t { Skip, Address, Group };

    // A registered parameter of the tree being read, in the order the document reader applies
    // them (a group's parameters, then its subgroups, depth first), with what the file holds for
    // it.
    struct Slot {
        NParam* param;
        uint32_t name;      // its name with letter case folded: an index of mNameSpans
        uint32_t textFrom;  // its element's first text, in mTexts
        uint32_t textLength;
        uint8_t state;  // kFree, kClaimed (its element is open), kFilled
        bool valid;
        bool empty;
        bool hasText;
    };
    // A registered group of the tree: its names (parameters and subgroups) are filed by hash in
    // mEntries[entryFrom, entryTo).
    struct PlanGroup {
        const NSetupGroup* group;
        uint32_t entryFrom;
        uint32_t entryTo;
        bool entered;  // its element was found: later elements of its name are not it
    };
    struct Entry {
        uint32_t hash;
        uint32_t code;  // kGroupBit set: a plan group, else a slot
    };
    // An open element.
    struct Frame {
        FrameKind kind;
        bool hasChild;   // it holds an element or a text (a blank text after one is dropped)
        bool taken;      // for Address: the next part of the address was found below it
        bool textTaken;  // the element's first text was seen
        bool valid;
        bool empty;
        uint32_t index;  // Address: the parts found so far; Group: the plan group
        uint32_t nameFrom;
        uint32_t nameLength;
        uint32_t claimFrom;  // its slots in mClaims
        uint32_t claimTo;
        uint32_t textFrom;
        uint32_t textLength;
    };

    // Takes the file a head read of the path kept open, when it is unchanged; else closes it.
    bool TakeHeld(const std::string& path);
    void CloseFile();
    void MakePlan(const NSetupFile& file, const NSetupAddress& address, const NSetupGroup& target);
    // The folded name of the index.
    std::string_view NameOf(uint32_t name) const;
    static void CountBelow(const NSetupGroup& group, size_t& params, size_t& groups);
    void AddPlanGroup(const NSetupGroup& group);
    // Fills the buffer from the file, keeping the bytes from `keep` on (moved to the front).
    // False at the end of the file.
    bool Refill(size_t& keep);
    Step ParseOne(size_t& at);
    Step ParseText(size_t& at);
    Step ParseStartTag(size_t& at);
    Step ParseEndTag(size_t& at);
    Step ParseDeclaration(size_t& at);
    // Files the element just opened under its parent; Stop when a head read is complete.
    Step OpenElement(std::string_view name, bool valid, bool empty, bool selfClosing);
    void CloseElement();
    void Apply();

    const std::vector<std::string>* mParts = nullptr;
    Extent mExtent = Extent::Whole;
    int mFd = -1;
    bool mEof = false;
    bool mFailed = false;  // a read error or a zero byte: the file is the document reader's
    bool mDeclared = false;
    bool mRootTaken = false;
    bool mSawElement = false;
    size_t mBufferSize;
    std::vector<char> mBuffer;
    size_t mEnd = 0;
    uint64_t mOffset = 0;   // the place in the file of the buffer's first byte
    std::string mHeldPath;  // the file kept open by a head read

    // What the plan below was made for.
    uint64_t mPlanFile = 0;  // the file's serial
    uint64_t mPlanShape = 0;
    uint64_t mPlanNames = 0;
    std::string mPlanAddress;
    std::vector<Slot> mSlots;
    std::vector<PlanGroup> mGroups;
    std::vector<Entry> mEntries;
    // The folded names of the parameters, each once: where it starts in mNames and how long it
    // is, and its index there by its hash.
    std::string mNames;
    std::vector<std::pair<uint32_t, uint32_t>> mNameSpans;
    std::unordered_multimap<uint32_t, uint32_t> mNameAt;
    std::string mTexts;
    // The text of one parameter while it is applied.
    std::string mText;
    std::vector<Frame> mFrames;
    std::string mFrameNames;
    std::vector<uint32_t> mClaims;
    std::string mFolded;
    // The settings the file gives more than once, by their elements' paths.
    std::vector<std::string> mTwice;
};
