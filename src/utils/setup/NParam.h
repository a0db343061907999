#pragma once
// Typed parameters: named, observable, serializable settings that know whether they hold a value
// (empty), whether the value is acceptable (valid) and whether it changed since it was last saved
// (changed). The machine, calibration, material, tool and job settings are kept in them; the
// setup files store them and the terminal publishes them.
//
// Every parameter guards its own fields with one lock, so the auto-save thread can read a
// parameter while another thread sets it. Observers and the log are called outside that lock,
// on the thread that made the change.
//
// A material catalogue holds some 300,000 parameters, so a parameter is kept small and cheap to
// build: a four-byte lock, an observer list made only when someone observes, one log source per
// kind, and its name taken from a table shared by every parameter (names repeat across records).

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include "src/utils/core/NLog.h"
#include "src/utils/core/NObserver.h"
#include "src/utils/core/NSmallMutex.h"
#include "src/utils/io/NIoStream.h"

// Type codes of the kinds.
namespace NParamType {
inline constexpr int32_t Bool = 0;
inline constexpr int32_t Int = 1;
inline constexpr int32_t Double = 2;
inline constexpr int32_t String = 3;
inline constexpr int32_t List = 4;
}  // namespace NParamType

// What a setup file stores of a parameter, read at one moment (NParam::GetStoredForm).
struct NParamStoredForm {
    bool changed = false;
    uint64_t changeCount = 0;
    std::string name;
    bool valid = false;
    bool empty = false;
    std::string text;
    // The limits of a number as the file prints them; empty for the other kinds.
    std::string min;
    std::string max;
};

// A parameter's name and its lower-case form (NParam.cpp).
struct NParamNameText;

// The name a parameter holds: an entry of the table every parameter shares or, once that table
// is full, an entry of its own that goes with it.
class NParamNameRef {
public:
    // Named "(none)".
    NParamNameRef();
    ~NParamNameRef();
    NParamNameRef(const NParamNameRef&) = delete;
    NParamNameRef& operator=(const NParamNameRef&) = delete;

    const NParamNameText& Get() const { return *mEntry; }
    // The entry for the name, shared when the table has room.
    void Set(const std::string& name);

private:
    const NParamNameText* mEntry;
    bool mOwn = false;
};

class NParam : public NObservable, public NUtils::NSerializable {
public:
    ~NParam() override = default;

    std::string GetName() const;
    void SetName(const std::string& name);
    // Appends the name with ASCII letters made lower case (for lookups that ignore case).
    void AppendFoldedName(std::string& out) const;
    // Goes up whenever any parameter is renamed, so that what was filed by parameter names can
    // tell whether it is still current.
    static uint64_t GetNamesGeneration();
    int32_t GetType() const;

    bool IsEmpty() const;
    // Setting it empty also clears valid (empty always means invalid in this program).
    void SetEmpty(bool empty);
    bool IsChanged() const;
    void SetChanged(bool changed);
    void SetValid(bool valid);
    // SetValid, then SetEmpty, at one moment (what a load of the setup file does).
    void SetValidAndEmpty(bool valid, bool empty);
    // What a load of the setup file does with a parameter's element: SetValidAndEmpty, then,
    // unless empty, the element's text (null when it has none) through SetFromText (not silent,
    // observers told) when the file marks it valid or when it lies outside the limits (such a
    // value is read back and stays not valid, so that the next save still holds it). Numbers do
    // it under one lock.
    virtual void ApplyStored(bool valid, bool empty, const std::string* text);

    // Whether the parameter holds an acceptable value; each kind says what that means.
    virtual bool IsValid() const = 0;
    // Sets the value from its text form. `silent` suppresses the change log line; `hint` is kept
    // with the notification flag (NObservable::GetHint); `notify` asks for the observers.
    virtual void SetFromText(const std::string& text, bool silent = false, NHint hint = 0,
                             bool notify = true) = 0;
    virtual std::string ToText() const = 0;
    // Whether the text, read as a value of this kind, lies outside the limits (only numbers have
    // limits): a load keeps such a value although the file marks it not valid.
    virtual bool IsOutsideLimits(const std::string& text) const;

    // The binary form: type code, valid flag (as stored), empty flag, empty-means-invalid, name,
    // then the kind's part. Read stores what it takes without checking, logging or notifying.
    void Write(NUtils::NIoStream& stream) const override;
    void Read(NUtils::NIoStream& stream) override;

    // For the setup files: every time the changed flag is raised this count goes up, so a save
    // can clear the flag only when nothing changed since it took the value.
    uint64_t GetChangeCount() const;
    // For the setup files: the changed flag and count, name, flags, text and limits, taken one
    // after the other through the calls above; the numbers read them all under one lock. The
    // strings of the form are filled again, so that a caller can use one form for many parameters.
    virtual void GetStoredForm(NParamStoredForm& form) const;
    // Clears the changed flag when the change count is still the given one.
    void ClearChangedIf(uint64_t changeCount);

protected:
    explicit NParam(int32_t type);

    // Stores the name and counts the renaming; called with mLock held.
    void SetNameLocked(const std::string& name);
    // Raises the changed flag; called with mLock held.
    void MarkChangedLocked();
    // The common part of the binary form; called with mLock held.
    void WriteCommonLocked(NUtils::NIoStream& stream) const;
    void ReadCommonLocked(NUtils::NIoStream& stream);
    // Sets the notification flag with the hint and, when asked, tells the observers (code 0).
    void Announce(NHint hint, bool notify);

    // guards every field below and the value fields of the kind
    mutable NUtils::NSmallMutex mLock;
    int32_t mType;
    uint64_t mChangeCount = 0;
    NParamNameRef mName;
    // The flags last, so that a kind's first small field fills the space after them.
    bool mChanged = false;
    bool mEmpty = true;
    bool mValid = true;
    bool mEmptyMeansInvalid = true;
};

class NBoolParam : public NParam {
public:
    explicit NBoolParam(bool value = false);

    bool GetValue() const;
    void SetValue(bool value, bool silent = false, NHint hint = 0, bool notify = true);
    void Init(bool value, const std::string& name);

    bool operator==(bool value) const { return GetValue() == value; }
    NBoolParam& operator=(bool value);

    bool IsValid() const override;
    void SetFromText(const std::string& text, bool silent = false, NHint hint = 0,
                     bool notify = true) override;
    std::string ToText() const override;
    void Write(NUtils::NIoStream& stream) const override;
    void Read(NUtils::NIoStream& stream) override;

private:
    bool mValue;
};

// The common part of the numeric kinds: a value with limits. The value is valid when it lies
// within the limits; a value outside them is still stored (so saving loses nothing), but
// GetValue answers the minimum instead. NIntParam and NDoubleParam are its two forms; they
// differ in how a change is recognised and logged and in the text and binary form of the number.
template <typename T>
class NLimitedParam : public NParam {
public:
    // The value when valid, else the minimum.
    T GetValue() const;
    // The value as stored, also when it lies outside the limits (what a save writes).
    T GetStoredValue() const;
    // Whether the text, read as a value of this kind, lies outside the limits: such a value is
    // stored as not valid.
    bool IsOutsideLimits(const std::string& text) const override;
    void ApplyStored(bool valid, bool empty, const std::string* text) override;
    void SetValue(T value, bool silent = false, NHint hint = 0, bool notify = true);
    T GetMin() const;
    T GetMax() const;
    // GetValue and GetMin read at one moment, under one lock (formulas that ask for both at every
    // point of an outline).
    std::pair<T, T> GetValueAndMin() const;
    // Stores the limits and applies the current value again, so valid is re-evaluated.
    void SetLimits(T minimum, T maximum);

    bool IsValid() const override;
    void SetFromText(const std::string& text, bool silent = false, NHint hint = 0,
                     bool notify = true) override;
    std::string ToText() const override;
    void GetStoredForm(NParamStoredForm& form) const override;
    // The common part, then minimum, maximum and value.
    void Write(NUtils::NIoStream& stream) const override;
    void Read(NUtils::NIoStream& stream) override;

protected:
    // Empty, not valid, value at the minimum. The log source is shared by every parameter of
    // the kind and outlives them.
    NLimitedParam(int32_t type, const NLogSource& log, T minimum, T maximum, bool logChanges);

    // The end of SetValue once the value is stored: the log line and the observers.
    void ReportChange(T old, T value, bool log, const std::string& name, NHint hint, bool notify);
    // Names the parameter, then sets the limits and the value without logging.
    void InitLimited(T value, T minimum, T maximum, const std::string& name, bool logChanges);

    // Whether SetValue writes a log line for a change that is not silent. First, so that it
    // takes the space after the common flags: a catalogue holds some 300,000 numbers.
    bool mLogChanges;
    const NLogSource* mLog;
    T mMin;
    T mMax;
    T mValue;
};

// Defined and instantiated in NParam.cpp for these two forms only.
extern template class NLimitedParam<int32_t>;
extern template class NLimitedParam<double>;

// A whole number. A change is any difference; a change that is not silent is logged only when
// Init asked for it. Final, as is the real kind: their stored form is read past ToText.
class NIntParam final : public NLimitedParam<int32_t> {
public:
    // Without a value: empty, not valid, value at the minimum.
    NIntParam();
    explicit NIntParam(int32_t value);
    // Not a value: empty always means invalid here, so there is no flag to give.
    NIntParam(bool) = delete;

    void Init(int32_t value, int32_t minimum, int32_t maximum, const std::string& name,
              bool logChanges);

    bool operator==(const NIntParam& other) const { return GetValue() == other.GetValue(); }
    bool operator!=(const NIntParam& other) const { return GetValue() != other.GetValue(); }
    NIntParam& operator=(int32_t value);
};

// A real number. A change is a difference of more than a millionth; a change that is not
// silent is always logged.
class NDoubleParam final : public NLimitedParam<double> {
public:
    // Empty, not valid, value at the minimum.
    NDoubleParam();

    void Init(double value, double minimum, double maximum, const std::string& name);
};

class NStringParam : public NParam {
public:
    NStringParam();

    std::string GetValue() const;
    // Stores the text and tells the observers, even when the text is the same. The changed flag
    // is raised only when the text differs.
    void SetValue(const std::string& text);
    void Init(const std::string& text, const std::string& name);

    bool IsValid() const override;
    void SetFromText(const std::string& text, bool silent = false, NHint hint = 0,
                     bool notify = true) override;
    std::string ToText() const override;
    void Write(NUtils::NIoStream& stream) const override;
    void Read(NUtils::NIoStream& stream) override;

private:
    // Carried in the binary form only. First, so that it takes the space after the common flags.
    int32_t mNumber = 32;
    std::string mValue;
};
