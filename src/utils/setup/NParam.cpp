/*
 * Holds named values of several kinds together with their valid, empty and changed state, and
 * converts them to and from text and streams. A typical setter stores the value under mLock, marks
 * the change, releases the lock and only then logs and announces, so observers can call back into
 * the parameter. Methods ending in Locked expect the caller to hold mLock already. Numbers share
 * one template that checks limits, with NNumberKind supplying what differs between integers and
 * reals. Names come from a table shared by the parameters, and a change count lets a save clear
 * the changed flag without losing an edit made meanwhile.
 */
#include "src/utils/setup/NParam.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "src/utils/core/NFormat.h"
#include "src/utils/core/NNumberText.h"

namespace {

constexpr int kChangeLogLevel = 2;
constexpr double kRealChangeThreshold = 1e-6;

// Grows with every naming, even when the name is the same, so a holder of collected names can
// compare numbers to see whether they may be out of date. Relaxed order is enough because the
// names themselves are read under each parameter's lock.
std::atomic<uint64_t> gNamesGeneration{0};

// Beyond this many different names a parameter keeps its name to itself, so that names read
// from outside cannot grow the shared table without end.
constexpr size_t kMaxSharedNames = 65536;

}  // namespace

// The shared ones are never changed or freed.
struct NParamNameText {
    explicit NParamNameText(std::string_view name) : text(name) {
        // The lower-case form is made once per entry, so comparing names later costs no
        // conversion. "Tool_X" gives "tool_x"; bytes outside A to Z, including those of non-ASCII
        // letters, are copied as they are.
        folded.reserve(text.size());
        for (char c : text) {
            folded += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }

    const std::string text;
    // ASCII letters made lower case.
    std::string folded;
};

namespace {

// Every name given to a parameter, once: the records of a catalogue repeat the same few hundred
// names hundreds of times. Entries are never changed or removed, so a parameter reads its own
// without this lock.
class NNameTable {
public:
    static NNameTable& Instance() {
        static NNameTable* table = new NNameTable();  // never destroyed: parameters outlive it
        return *table;
    }

    // The shared entry of the name; null when the table is full.
    const NParamNameText* Find(std::string_view text) {
        // Held over both the search and the insertion, so two threads asking for the same new name
        // get one entry.
        std::lock_guard<std::mutex> guard(mLock);
        auto it = mNames.find(text);
        if (it != mNames.end()) {
            return it->second.get();
        }
        // A full table still answers for the names it has; only new ones get null, and
        // NParamNameRef::Set then makes a private entry.
        if (mNames.size() >= kMaxSharedNames) {
            return nullptr;
        }
        auto entry = std::make_unique<const NParamNameText>(text);
        const NParamNameText* found = entry.get();
        // The key must view the entry's text, not the caller's, which may be gone after this call.
        // The entry lives on the heap, so the view stays good when the pointer moves into the map
        // or the map rehashes.
        mNames.emplace(std::string_view(found->text), std::move(entry));
        return found;
    }

private:
    // guards mNames
    std::mutex mLock;
    // Keyed by a view of the entry's own text.
    std::unordered_map<std::string_view, std::unique_ptr<const NParamNameText>> mNames;
};

}  // namespace

// ---- NParamNameRef ----

NParamNameRef::NParamNameRef() {
    // Looked up once and kept, so creating further unnamed parameters does not take the table's
    // lock.
    static const NParamNameText* const unnamed = NNameTable::Instance().Find("(none)");
    mEntry = unnamed;
}

NParamNameRef::~NParamNameRef() {
    // Only a private entry is deleted; a shared one belongs to the table and may serve other
    // parameters.
    if (mOwn) {
        delete mEntry;
    }
}

void NParamNameRef::Set(const std::string& name) {
    const NParamNameText* shared = NNameTable::Instance().Find(name);
    if (mOwn) {
        delete mEntry;
    }
    // mOwn and mEntry must change together: mOwn is true exactly when the entry was allocated
    // here, and that decides who frees it.
    mOwn = shared == nullptr;
    mEntry = shared != nullptr ? shared : new NParamNameText(name);
}

// ---- NParam ----

NParam::NParam(int32_t type) : mType(type) {}

// Answers a copy, because a private name entry can be deleted by the next SetName as soon as the
// lock is released.
std::string NParam::GetName() const {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    return mName.Get().text;
}

void NParam::SetName(const std::string& name) {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    SetNameLocked(name);
}

void NParam::SetNameLocked(const std::string& name) {
    // The table's lock is taken inside the parameter's, never the other way round.
    mName.Set(name);
    gNamesGeneration.fetch_add(1, std::memory_order_relaxed);
}

// Adds to what the string already holds, so a caller can build one key from several names.
void NParam::AppendFoldedName(std::string& out) const {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    out += mName.Get().folded;
}

uint64_t NParam::GetNamesGeneration() {
    return gNamesGeneration.load(std::memory_order_relaxed);
}

int32_t NParam::GetType() const {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    return mType;
}

bool NParam::IsEmpty() const {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    return mEmpty;
}

void NParam::SetEmpty(bool empty) {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    mEmpty = empty;
    // This works one way: becoming empty can take validity away, but becoming non-empty does not
    // give it back.
    if (empty && mEmptyMeansInvalid) {
        mValid = false;
    }
}

bool NParam::IsChanged() const {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    return mChanged;
}

void NParam::SetChanged(bool changed) {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    if (changed) {
        // Setting the flag also counts as a new change, while clearing it below leaves the count
        // alone.
        MarkChangedLocked();
    } else {
        mChanged = false;
    }
}

void NParam::SetValid(bool valid) {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    mValid = valid;
}

// Both flags change under one lock, so no reader sees one new and one old. Emptiness wins where it
// means invalid: valid and empty together then end as not valid.
void NParam::SetValidAndEmpty(bool valid, bool empty) {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    mValid = valid;
    mEmpty = empty;
    if (empty && mEmptyMeansInvalid) {
        mValid = false;
    }
}

void NParam::ApplyStored(bool valid, bool empty, const std::string* text) {
    SetValidAndEmpty(valid, empty);
    // Setting the text may work out validity anew. A value stored as not valid is therefore taken
    // only when it lies outside the limits and so stays not valid; one within them would wrongly
    // become valid, and its text is passed over.
    if (!empty && text != nullptr && (valid || IsOutsideLimits(*text))) {
        SetFromText(*text, false, 0, true);
    }
}

uint64_t NParam::GetChangeCount() const {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    return mChangeCount;
}

void NParam::GetStoredForm(NParamStoredForm& form) const {
    {
        std::lock_guard<NUtils::NSmallMutex> guard(mLock);
        // The count is read before the text. If a setter runs in between, the form holds an old
        // count with a new text, ClearChangedIf does not match, and the parameter stays marked.
        // Read the other way round, a change could be cleared without having been saved.
        form.changed = mChanged;
        form.changeCount = mChangeCount;
    }
    // These getters each take mLock themselves, so the block above has to release it first.
    form.name = GetName();
    form.valid = IsValid();
    form.empty = IsEmpty();
    form.text = ToText();
    // A form may be used for one parameter after another; clearing keeps the limits of a previous
    // number from staying in it.
    form.min.clear();
    form.max.clear();
}

// A kind without limits has nothing to be outside of; the limited numbers override this.
bool NParam::IsOutsideLimits(const std::string& /*text*/) const {
    return false;
}

// Clears the flag only if nothing changed since the count was taken. If a save took count 7 and a
// setter then made it 8, the flag stays and the next save picks up the newer value.
void NParam::ClearChangedIf(uint64_t changeCount) {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    if (mChangeCount == changeCount) {
        mChanged = false;
    }
}

// The caller holds mLock. The count grows even when the flag is already up, as that is how
// ClearChangedIf notices a second change.
void NParam::MarkChangedLocked() {
    mChanged = true;
    ++mChangeCount;
}

// Called without mLock, since observers may read the parameter. The hint goes with the
// notification flag, which is raised even when notify is false; NotifyObservers is given 0
// whatever the hint.
void NParam::Announce(NHint hint, bool notify) {
    NObservable::SetChanged(true, hint);
    if (notify) {
        NotifyObservers(this, 0);
    }
}

// This order is the stream format, and ReadCommonLocked repeats it. Derived kinds put their own
// fields after it, so a field added here shifts everything behind it.
void NParam::WriteCommonLocked(NUtils::NIoStream& stream) const {
    stream.WriteInt(mType);
    stream.WriteBool(mValid);
    stream.WriteBool(mEmpty);
    stream.WriteBool(mEmptyMeansInvalid);
    stream.WriteString(mName.Get().text);
}

// Replaces the flags with the stored ones and neither marks a change nor announces anything.
// Taking a new name does move the names generation on.
void NParam::ReadCommonLocked(NUtils::NIoStream& stream) {
    mType = stream.ReadInt();
    mValid = stream.ReadBool();
    mEmpty = stream.ReadBool();
    mEmptyMeansInvalid = stream.ReadBool();
    SetNameLocked(stream.ReadString());
}

void NParam::Write(NUtils::NIoStream& stream) const {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    WriteCommonLocked(stream);
}

void NParam::Read(NUtils::NIoStream& stream) {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    ReadCommonLocked(stream);
}

// ---- NBoolParam ----

NBoolParam::NBoolParam(bool value) : NParam(NParamType::Bool), mValue(value) {
    mEmpty = false;
    mValid = true;
}

bool NBoolParam::GetValue() const {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    return mValue;
}

void NBoolParam::SetValue(bool value, bool silent, NHint hint, bool notify) {
    bool old = false;
    std::string name;
    {
        std::lock_guard<NUtils::NSmallMutex> guard(mLock);
        old = mValue;
        mValue = value;
        mEmpty = false;
        // Marked before the comparison below, so setting the same value again counts as a change
        // for saving, although it is neither logged nor announced.
        MarkChangedLocked();
        // Copied under the lock, because the log line is written after it is released.
        name = mName.Get().text;
    }
    if (value == old) {
        return;
    }
    if (!silent) {
        static const NLogSource log("NBoolParam");
        NLog::Write(log, NLogCategory::Params, kChangeLogLevel, "%s changing to %d from %d",
                    name.c_str(), value ? 1 : 0, old ? 1 : 0);
    }
    Announce(hint, notify);
}

void NBoolParam::Init(bool value, const std::string& name) {
    // Silent suppresses only the log line; observers are still told when the value differs.
    SetValue(value, true, 0, true);
    SetName(name);
}

NBoolParam& NBoolParam::operator=(bool value) {
    SetValue(value, false, 0, true);
    return *this;
}

// A bool has no invalid value, so only emptiness counts and the stored mValid plays no part.
bool NBoolParam::IsValid() const {
    return !IsEmpty();
}

// The words must match exactly, letter case included: "True", a padded "1" and an empty text all
// read as false. Whatever the text, the parameter is no longer empty afterwards.
void NBoolParam::SetFromText(const std::string& text, bool /*silent*/, NHint hint, bool notify) {
    const bool value =
        text == "1" || text == "true" || text == "yes" || text == "oui" || text == "ja";
    bool old = false;
    {
        std::lock_guard<NUtils::NSmallMutex> guard(mLock);
        old = mValue;
        mValue = value;
        mEmpty = false;
        MarkChangedLocked();
    }
    if (value != old) {
        Announce(hint, notify);
    }
}

std::string NBoolParam::ToText() const {
    return GetValue() ? "true" : "false";
}

void NBoolParam::Write(NUtils::NIoStream& stream) const {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    WriteCommonLocked(stream);
    stream.WriteBool(mValue);
}

void NBoolParam::Read(NUtils::NIoStream& stream) {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    ReadCommonLocked(stream);
    mValue = stream.ReadBool();
}

// ---- NLimitedParam ----

namespace {

// What sets the two numeric kinds apart.
template <typename T>
struct NNumberKind;

template <>
struct NNumberKind<int32_t> {
    static bool Differs(int32_t old, int32_t value) { return value != old; }
    static void LogChange(const NLogSource& log, const std::string& name, int32_t value,
                          int32_t old) {
        NLog::Write(log, NLogCategory::Params, kChangeLogLevel, "%s changing to %d from %d",
                    name.c_str(), value, old);
    }
    static int32_t Parse(const std::string& text) { return NUtils::ParseLeadingInt(text); }
    static std::string Format(int32_t value) { return NUtils::FormatC("%d", value); }
    // As Format, into the string.
    static void FormatInto(int32_t value, std::string& text) {
        // The longest value, -2147483648, takes 11 characters, so the conversion always fits. It
        // writes no terminating zero, which is why the text is assigned up to result.ptr.
        char buffer[16];
        const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
        text.assign(buffer, result.ptr);
    }
    static void Write(NUtils::NIoStream& stream, int32_t value) { stream.WriteInt(value); }
    static int32_t Read(NUtils::NIoStream& stream) { return stream.ReadInt(); }
};

template <>
struct NNumberKind<double> {
    // Differences within the threshold are rounding, not a change (nor is a value that is not
    // a number).
    static bool Differs(double old, double value) {
        // The threshold is absolute, whatever the size of the numbers: 2.0 to 2.0000005 is no
        // difference, 2.0 to 2.00001 is one. SetValue stores the new value either way; only the
        // log and the observers depend on this.
        return std::fabs(old - value) > kRealChangeThreshold;
    }
    static void LogChange(const NLogSource& log, const std::string& name, double value,
                          double old) {
        // With three decimals a small but real change, such as 2.0001 to 2.0002, shows the same
        // number twice.
        NLog::Write(log, NLogCategory::Params, kChangeLogLevel, "%s changing to %0.3f from %0.3f",
                    name.c_str(), value, old);
    }
    static double Parse(const std::string& text) { return NUtils::ParseLeadingDouble(text); }
    static std::string Format(double value) { return NUtils::FormatFixed(value); }
    // As Format, into the string (whose space a save uses again for every parameter).
    static void FormatInto(double value, std::string& text) {
        NUtils::FormatFixedInto(value, text);
    }
    static void Write(NUtils::NIoStream& stream, double value) { stream.WriteDouble(value); }
    static double Read(NUtils::NIoStream& stream) { return stream.ReadDouble(); }
};

}  // namespace

template <typename T>
NLimitedParam<T>::NLimitedParam(int32_t type, const NLogSource& log, T minimum, T maximum,
                                bool logChanges)
    : NParam(type),
      mLogChanges(logChanges),
      mLog(&log),
      mMin(minimum),
      mMax(maximum),
      mValue(minimum) {
    // Until a value is set the parameter is empty and not valid, and GetValue answers the minimum.
    mEmpty = true;
    mValid = false;
}

template <typename T>
T NLimitedParam<T>::GetValue() const {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    // A value outside the limits is never handed out here. With limits 1 to 10 and 15 set, this
    // answers 1, while GetStoredValue gives 15 and ToText "15".
    return mValid ? mValue : mMin;
}

template <typename T>
void NLimitedParam<T>::SetValue(T value, bool silent, NHint hint, bool notify) {
    T old{};
    bool log = false;
    std::string name;
    {
        std::lock_guard<NUtils::NSmallMutex> guard(mLock);
        old = mValue;
        mEmpty = false;
        // Stored as given, not clamped; a value outside the limits only makes the parameter not
        // valid.
        mValue = value;
        // Comparisons with a value that is not a number are false: such a value is not valid.
        mValid = mMin <= value && value <= mMax;
        MarkChangedLocked();
        // The name only for a line to log (a load sets hundreds of thousands of values).
        log = !silent && mLogChanges && NNumberKind<T>::Differs(old, value);
        if (log) {
            name = mName.Get().text;
        }
    }
    // Works on the copies taken under the lock, so logging and observers run without it.
    ReportChange(old, value, log, name, hint, notify);
}

template <typename T>
void NLimitedParam<T>::ReportChange(T old, T value, bool log, const std::string& name, NHint hint,
                                    bool notify) {
    // Tested again because log is also false when logging is off, and observers must still hear of
    // a difference then.
    if (!NNumberKind<T>::Differs(old, value)) {
        return;
    }
    if (log) {
        NNumberKind<T>::LogChange(*mLog, name, value, old);
    }
    Announce(hint, notify);
}

// SetValidAndEmpty, the limits test and SetValue (not silent) as one step.
template <typename T>
void NLimitedParam<T>::ApplyStored(bool valid, bool empty, const std::string* text) {
    // A stored empty flag outweighs a text that comes with it: the text is then ignored.
    const bool hasValue = !empty && text != nullptr;
    // Parsed before taking the lock to keep it short. The default value stands in when there is no
    // text and is not stored.
    const T value = hasValue ? NNumberKind<T>::Parse(*text) : T{};
    T old{};
    bool log = false;
    std::string name;
    {
        std::lock_guard<NUtils::NSmallMutex> guard(mLock);
        mValid = valid && !(empty && mEmptyMeansInvalid);
        mEmpty = empty;
        const bool withinLimits = mMin <= value && value <= mMax;
        // Leaves with only the flags applied when there is no value, or when one within the limits
        // was stored as not valid. With limits 0 to 10, "5" stored as not valid is dropped and the
        // old value stays; "15" stored as not valid goes on, is kept and remains not valid.
        if (!hasValue || (!valid && withinLimits)) {
            return;
        }
        old = mValue;
        mEmpty = false;
        mValue = value;
        mValid = withinLimits;
        MarkChangedLocked();
        log = mLogChanges && NNumberKind<T>::Differs(old, value);
        if (log) {
            name = mName.Get().text;
        }
    }
    ReportChange(old, value, log, name, 0, true);
}

template <typename T>
T NLimitedParam<T>::GetStoredValue() const {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    return mValue;
}

template <typename T>
bool NLimitedParam<T>::IsOutsideLimits(const std::string& text) const {
    const T value = NNumberKind<T>::Parse(text);
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    // Written as a negated range test so that a value that is not a number counts as outside;
    // testing for below or above would call it inside.
    return !(mMin <= value && value <= mMax);
}

template <typename T>
T NLimitedParam<T>::GetMin() const {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    return mMin;
}

template <typename T>
std::pair<T, T> NLimitedParam<T>::GetValueAndMin() const {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    // Read under one lock, so the two belong together even while another thread changes the
    // limits. For a parameter that is not valid, both are the minimum.
    return {mValid ? mValue : mMin, mMin};
}

template <typename T>
T NLimitedParam<T>::GetMax() const {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    return mMax;
}

template <typename T>
void NLimitedParam<T>::SetLimits(T minimum, T maximum) {
    T current{};
    {
        std::lock_guard<NUtils::NSmallMutex> guard(mLock);
        mMin = minimum;
        mMax = maximum;
        current = mValue;
    }
    // Setting the same value again works out validity against the new limits. A stored 15 that was
    // not valid for 0 to 10 becomes valid when they widen to 0 to 20. It also ends the empty state
    // and marks a change. SetValue takes mLock itself, hence the block above.
    SetValue(current, true, 0, true);
}

// What naming, SetLimits and a silent SetValue do one after the other, under one lock (a
// catalogue initialises hundreds of thousands of parameters). Applying the current value again
// after new limits never counts as a difference, so only the new value can tell the observers.
template <typename T>
void NLimitedParam<T>::InitLimited(T value, T minimum, T maximum, const std::string& name,
                                   bool logChanges) {
    T old{};
    {
        std::lock_guard<NUtils::NSmallMutex> guard(mLock);
        mLogChanges = logChanges;
        SetNameLocked(name);
        mMin = minimum;
        mMax = maximum;
        mEmpty = false;
        MarkChangedLocked();
        old = mValue;
        mValue = value;
        mValid = mMin <= value && value <= mMax;
        // The second mark of this call: the count rises by two, as it would for SetLimits followed
        // by SetValue.
        MarkChangedLocked();
    }
    if (NNumberKind<T>::Differs(old, value)) {
        Announce(0, true);
    }
}

template <typename T>
bool NLimitedParam<T>::IsValid() const {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    return mValid;
}

template <typename T>
void NLimitedParam<T>::SetFromText(const std::string& text, bool silent, NHint hint, bool notify) {
    SetValue(NNumberKind<T>::Parse(text), silent, hint, notify);
}

// The stored value, also when it is outside the limits, so that saving loses nothing.
template <typename T>
std::string NLimitedParam<T>::ToText() const {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    return NNumberKind<T>::Format(mValue);
}

template <typename T>
void NLimitedParam<T>::GetStoredForm(NParamStoredForm& form) const {
    // Everything is read under a single lock, so flags, count and texts belong to the same moment.
    // The fields are used directly because the getters would take mLock again.
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    form.changed = mChanged;
    form.changeCount = mChangeCount;
    form.name = mName.Get().text;
    form.valid = mValid;
    form.empty = mEmpty;
    NNumberKind<T>::FormatInto(mValue, form.text);
    NNumberKind<T>::FormatInto(mMin, form.min);
    NNumberKind<T>::FormatInto(mMax, form.max);
}

template <typename T>
void NLimitedParam<T>::Write(NUtils::NIoStream& stream) const {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    WriteCommonLocked(stream);
    // Limits go before the value, and Read expects them in that order.
    NNumberKind<T>::Write(stream, mMin);
    NNumberKind<T>::Write(stream, mMax);
    NNumberKind<T>::Write(stream, mValue);
}

template <typename T>
void NLimitedParam<T>::Read(NUtils::NIoStream& stream) {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    // Validity comes from the stream with the common part; it is not worked out from the limits
    // and value read below.
    ReadCommonLocked(stream);
    mMin = NNumberKind<T>::Read(stream);
    mMax = NNumberKind<T>::Read(stream);
    mValue = NNumberKind<T>::Read(stream);
}

// The template's bodies are in this source file, so other files can link only the kinds
// instantiated here. A further number type needs its own NNumberKind and a line like these.
template class NLimitedParam<int32_t>;
template class NLimitedParam<double>;

// ---- NIntParam ----

namespace {

const NLogSource& IntLog() {
    // Built at first use, so a parameter constructed during static initialisation elsewhere finds
    // it ready. It also outlives the call, as the parameters keep its address.
    static const NLogSource log("NIntParam");
    return log;
}

const NLogSource& DoubleLog() {
    static const NLogSource log("NDoubleParam");
    return log;
}

}  // namespace

NIntParam::NIntParam()
    : NLimitedParam(NParamType::Int, IntLog(), std::numeric_limits<int32_t>::min(),
                    std::numeric_limits<int32_t>::max(), false) {}

NIntParam::NIntParam(int32_t value) : NIntParam() {
    // Set directly, without lock, change mark or announcement, since no one else can know the
    // object yet. It is valid because the default limits cover the whole integer range.
    mValue = value;
    mEmpty = false;
    mValid = true;
}

void NIntParam::Init(int32_t value, int32_t minimum, int32_t maximum, const std::string& name,
                     bool logChanges) {
    InitLimited(value, minimum, maximum, name, logChanges);
}

NIntParam& NIntParam::operator=(int32_t value) {
    // Not silent, but a line is logged only after Init has turned logging on; the default
    // constructor leaves it off.
    SetValue(value, false, 0, true);
    return *this;
}

// ---- NDoubleParam ----

NDoubleParam::NDoubleParam()
    : NLimitedParam(NParamType::Double, DoubleLog(), -2147483648.0, 2147483647.0, true) {}

void NDoubleParam::Init(double value, double minimum, double maximum, const std::string& name) {
    // Until limits are given here, those of the constructor apply: 3000000000 would be stored but
    // not valid, and GetValue would answer the lower limit.
    InitLimited(value, minimum, maximum, name, true);
}

// ---- NStringParam ----

NStringParam::NStringParam() : NParam(NParamType::String) {
    mEmpty = true;
    mValid = true;
}

std::string NStringParam::GetValue() const {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    return mValue;
}

void NStringParam::SetValue(const std::string& text) {
    {
        std::lock_guard<NUtils::NSmallMutex> guard(mLock);
        // A new text is news for the setup file too: otherwise a renamed material would be
        // saved only if some other value of its file happened to change.
        if (text != mValue) {
            // The comparison has to come before the assignment below, which would make both texts
            // equal.
            MarkChangedLocked();
        }
        mValue = text;
        mEmpty = false;
    }
    // Announced even when the text is the same, unlike the numbers and SetFromText.
    Announce(0, true);
}

void NStringParam::Init(const std::string& text, const std::string& name) {
    SetValue(text);
    SetName(name);
}

bool NStringParam::IsValid() const {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    // Decided by the text alone: a new parameter answers false although its mValid is set, and so
    // does one given an empty text.
    return !mValue.empty();
}

void NStringParam::SetFromText(const std::string& text, bool /*silent*/, NHint hint, bool notify) {
    {
        std::lock_guard<NUtils::NSmallMutex> guard(mLock);
        // An equal text ends here with no change mark and no announcement, so loading the same
        // content again stays quiet.
        if (text == mValue) {
            return;
        }
        mValue = text;
        MarkChangedLocked();
    }
    Announce(hint, notify);
}

std::string NStringParam::ToText() const {
    return GetValue();
}

void NStringParam::Write(NUtils::NIoStream& stream) const {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    WriteCommonLocked(stream);
    // The number goes before the text; Read takes them in the same order.
    stream.WriteInt(mNumber);
    stream.WriteString(mValue);
}

void NStringParam::Read(NUtils::NIoStream& stream) {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    ReadCommonLocked(stream);
    mNumber = stream.ReadInt();
    mValue = stream.ReadString();
}
