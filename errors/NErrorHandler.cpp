/*
 * Builds lookup tables from the constant catalogue rows and uses them to show a code as a message
 * box and record it in the history. Report and ErrorCode follow the same path: take a turn as an
 * NBoxTurn, swap an unknown code for the fallback, gather the texts through Look, call the message
 * service, then write the record with the answer. The tables are filled in the constructor and
 * read without a lock afterwards. The replaceable sources sit under mSourcesLock and the open-box
 * counts under mBoxLock, and neither lock is held while a box is on screen.
 */
#include "errors/NErrorHandler.h"

#include <utility>

#include "errors/NCatalogueData.h"
#include "src/utils/core/NFormat.h"
#include "src/utils/core/NSafeFormat.h"

namespace {

// A free function because its result goes to the base class constructor, which runs before any
// member of the handler exists.
std::string StartupTime(const std::string& given) {
    return given.empty() ? NSystemTime::Current().Format() : given;
}

}  // namespace

NErrorHandler::NBoxTurn::NBoxTurn(NErrorHandler& handler, bool showsBox) : mHandler(handler) {
    // The service is asked before mBoxLock is taken, so its code does not run under that lock.
    // With `showsBox` false the question is skipped and the caller waits like an ordinary thread.
    const bool displayThread = showsBox && mHandler.mService.IsDisplayThread();
    std::unique_lock<std::mutex> lock(mHandler.mBoxLock);
    auto& open = mHandler.mOpenBoxes;
    const std::thread::id me = std::this_thread::get_id();
    const auto mine = open.find(me);
    if (mine != open.end()) {
        // A report from inside this thread's open box (its dialog's own event loop): waiting
        // would never end.
        ++mine->second;
        return;
    }
    // This must follow the check for the thread's own entry: the wait ends only when the map is
    // empty, which it cannot become while the waiting thread is itself in it.
    if (!displayThread) {
        mHandler.mBoxFree.wait(lock, [&open] { return open.empty(); });
    }
    // The display thread goes on top of a box of another thread: that box needs this thread
    // to be shown and answered.
    open[me] = 1;
}

// Undoes one count. With a nested report the count goes 1, 2, 1, 0, and the thread's entry is
// erased only at 0, so closing the inner box does not let waiting threads in.
NErrorHandler::NBoxTurn::~NBoxTurn() {
    const std::lock_guard<std::mutex> lock(mHandler.mBoxLock);
    auto& open = mHandler.mOpenBoxes;
    const auto mine = open.find(std::this_thread::get_id());
    if (mine != open.end() && --mine->second == 0) {
        open.erase(mine);
    }
    // Every waiter is woken, but each tests the map again under the lock: the first one in adds
    // its entry and the rest go on waiting.
    if (open.empty()) {
        mHandler.mBoxFree.notify_all();
    }
}

NErrorHandler::NErrorHandler(const std::string& historyPath, NMessageService& service,
                             const std::string& startupTime)
    : NErrorHandlerBase(historyPath, StartupTime(startupTime)), mService(service) {
    for (size_t i = 0; i < NCatalogueData::kSeverityCount; ++i) {
        const auto& row = NCatalogueData::kSeverities[i];
        mSeverities[row.code] = row.severity;
    }
    // Rows with the same language, code and kind overwrite each other, so the last one counts.
    for (size_t i = 0; i < NCatalogueData::kTextCount; ++i) {
        const auto& row = NCatalogueData::kTexts[i];
        mStore[row.language][row.code][row.kind] = row.text;
    }
    // Counted from the finished map and not from the rows, so a repeated row adds nothing: two
    // rows for one title give 1.
    for (const auto& [language, codes] : mStore) {
        for (const auto& [code, kinds] : codes) {
            mTextCount += kinds.size();
        }
    }
}

NErrorHandler::~NErrorHandler() = default;

void NErrorHandler::SetLanguageSource(std::function<int()> source) {
    const std::lock_guard<std::mutex> lock(mSourcesLock);
    mLanguageSource = std::move(source);
}

void NErrorHandler::SetTimeSource(std::function<std::string()> source) {
    const std::lock_guard<std::mutex> lock(mSourcesLock);
    mTimeSource = std::move(source);
}

void NErrorHandler::SetPlcErrorList(NPlcErrorList* list) {
    // Waits for every open box, which may be listing the old list.
    const NBoxTurn turn(*this, false);
    const std::lock_guard<std::mutex> lock(mSourcesLock);
    mPlcErrors = list;
}

// Copies the source under the lock and calls it after release. The mutex is not recursive, so a
// source that came back to a setter here would otherwise block on itself.
int NErrorHandler::CurrentLanguage() const {
    std::function<int()> source;
    {
        const std::lock_guard<std::mutex> lock(mSourcesLock);
        source = mLanguageSource;
    }
    return source ? source() : NLanguage::kEnglish;
}

std::string NErrorHandler::CurrentTime() const {
    std::function<std::string()> source;
    {
        const std::lock_guard<std::mutex> lock(mSourcesLock);
        source = mTimeSource;
    }
    return source ? source() : NSystemTime::Current().Format();
}

// Uses find at each level because operator[] would insert missing keys, and this map is read by
// several threads without a lock. A gap at any level gives nullptr.
const char* NErrorHandler::Text(int language, int32_t code, int kind) const {
    const auto l = mStore.find(language);
    if (l == mStore.end()) {
        return nullptr;
    }
    const auto c = l->second.find(code);
    if (c == l->second.end()) {
        return nullptr;
    }
    const auto k = c->second.find(kind);
    return k == c->second.end() ? nullptr : k->second;
}

std::string_view NErrorHandler::GetTitle(int language, int32_t code) const {
    const char* text = Text(language, code, kTitle);
    // A string_view must not be built from a null pointer, so a missing text becomes an empty
    // view.
    return text != nullptr ? std::string_view(text) : std::string_view();
}

std::string_view NErrorHandler::GetText(int language, int32_t code) const {
    const char* text = Text(language, code, kText);
    return text != nullptr ? std::string_view(text) : std::string_view();
}

bool NErrorHandler::IsKnownCode(int32_t code) const {
    return mSeverities.find(code) != mSeverities.end();
}

int32_t NErrorHandler::GetSeverity(int32_t code) const {
    const auto it = mSeverities.find(code);
    return it == mSeverities.end() ? NSeverity::kNone : it->second;
}

// Severity names are stored as titles under the negative codes. Zero and above are turned away
// first, since 1, for example, would otherwise find the title of message 1.
std::string_view NErrorHandler::GetSeverityName(int language, int32_t severity) const {
    if (severity >= 0) {
        return {};
    }
    const std::string_view name = GetTitle(language, severity);
    return name.empty() ? GetTitle(NLanguage::kEnglish, severity) : name;
}

size_t NErrorHandler::GetTextCount() const {
    return mTextCount;
}

// The codes come out in ascending order, as the map keeps them. A code with a text but no title is
// left out.
std::vector<int32_t> NErrorHandler::GetCodes(int language) const {
    std::vector<int32_t> codes;
    const auto l = mStore.find(language);
    if (l != mStore.end()) {
        for (const auto& [code, kinds] : l->second) {
            if (kinds.count(kTitle) != 0) {
                codes.push_back(code);
            }
        }
    }
    return codes;
}

const char* NErrorHandler::AnswerWord(int answer) {
    switch (answer) {
        case NMessageBox::kAnswerOk:
            return "OK";
        case NMessageBox::kAnswerCancel:
            return "CANCEL";
        case NMessageBox::kAnswerAbort:
            return "ABORT";
        case NMessageBox::kAnswerRetry:
            return "RETRY";
        case NMessageBox::kAnswerIgnore:
            return "IGNORE";
        case NMessageBox::kAnswerYes:
            return "YES";
        case NMessageBox::kAnswerNo:
            return "NO";
        default:
            return "<unknown>";
    }
}

uint32_t NErrorHandler::IconOf(int32_t severity) {
    switch (severity) {
        case NSeverity::kError:
            return NMessageBox::kIconError;
        case NSeverity::kWarning:
            return NMessageBox::kIconWarning;
        case NSeverity::kInformation:
            return NMessageBox::kIconInformation;
        case NSeverity::kQuestion:
            return NMessageBox::kIconQuestion;
        default:
            // No icon bits, so combining this with the button flags leaves them unchanged.
            return 0;
    }
}

// Collects the operator's wording for the box and the English wording for the history in one pass.
// The views point at catalogue constants, so the result may be copied freely.
NErrorHandler::NLookup NErrorHandler::Look(int language, int32_t code) const {
    NLookup look;
    look.code = code;
    look.severity = GetSeverity(code);
    look.severityName = GetSeverityName(language, look.severity);
    look.englishTitle = GetTitle(NLanguage::kEnglish, code);
    look.englishText = GetText(NLanguage::kEnglish, code);
    look.title = GetTitle(language, code);
    look.text = GetText(language, code);
    // One missing half replaces both: a French title without a French text gives the English title
    // and text. The severity name falls back separately and may stay French.
    if (look.title.empty() || look.text.empty()) {
        // Title and text always come from one language.
        look.title = look.englishTitle;
        look.text = look.englishText;
    }
    return look;
}

int NErrorHandler::Report(int32_t code, uint32_t buttons, const char* file, int32_t line,
                          const std::vector<NReportArg>& args) {
    // Held until the function returns, so the record is written before a waiting thread gets its
    // turn.
    const NBoxTurn turn(*this);
    if (!IsKnownCode(code)) {
        // The fallback is not checked again, so the catalogue has to hold code 1 for the box to
        // have a title and a text.
        code = kUnknownErrorCode;
    }
    const NLookup look = Look(CurrentLanguage(), code);

    // The same values are formatted twice, once for the box and once for the English record, and
    // the two texts can fail independently. A mismatch is logged, with the operator's text
    // reported first if both fail, and the message is still shown.
    const NUtils::NSafeFormatResult shown = NUtils::SafeFormat(look.text, args);
    const NUtils::NSafeFormatResult english = NUtils::SafeFormat(look.englishText, args);
    if (!shown.Ok() || !english.Ok()) {
        NLog::Write(mLogSource, NLogCategory::Cycle, 2, "Message %d: values do not fit: %s",
                    static_cast<int>(code), (shown.Ok() ? english : shown).error.c_str());
    }
    NLog::Write(mLogSource, NLogCategory::Cycle, 4, "Error:\n\n%s\n", shown.text.c_str());

    const std::string body =
        "[" + std::string(look.severityName) + "]" + std::to_string(code) + "\n" + shown.text;
    // The mask keeps only the button bits of the caller's value, so the icon comes from the
    // severity alone.
    const int answer = mService.Show(std::string(look.title), body,
                                     (buttons & NMessageBox::kButtonMask) | IconOf(look.severity));

    const std::string tag = "[" + std::string(GetSeverityName(NLanguage::kEnglish, look.severity)) +
                            "]" + std::to_string(code);
    // The time is read after Show returns, so the record carries the moment of the answer. The
    // temporary strings behind the c_str() pointers live until this call ends.
    WriteRecord(tag.c_str(), file, line, CurrentTime().c_str(),
                std::string(look.englishTitle).c_str(), english.text.c_str(), AnswerWord(answer));
    return answer;
}

int NErrorHandler::ErrorCode(int32_t code, uint32_t /*unused*/, const char* file, int32_t line,
                             const std::string& note) {
    // Taken before the list pointer is read: from here a SetPlcErrorList starting on another
    // thread waits until this function has finished with the list.
    const NBoxTurn turn(*this);
    NPlcErrorList* list = nullptr;
    {
        const std::lock_guard<std::mutex> lock(mSourcesLock);
        list = mPlcErrors;
    }
    std::vector<int32_t> pending;
    std::string commandError;
    uint64_t mark = 0;
    if (list != nullptr) {
        mark = list->Get(pending, commandError);
    }
    // Logged before the code is replaced, so the log keeps the number that was passed in.
    NLog::Write(mLogSource, NLogCategory::Ui, 4, "ErrorCode: %d PLCErrorList Size: %d",
                static_cast<int>(code), static_cast<int>(pending.size()));
    if (!IsKnownCode(code)) {
        code = kUnknownErrorCode;
    }
    const int language = CurrentLanguage();
    const NLookup look = Look(language, code);

    std::string body = "[" + std::string(look.severityName) + "]" + std::to_string(code) + "\n" +
                       std::string(look.text) + "\n";
    if (!note.empty()) {
        body += note + "\n";
    }
    // Each pending code falls back to English by itself. One with no text in either language still
    // gets its line, ending after the dash.
    for (const int32_t element : pending) {
        std::string_view text = GetText(language, element);
        if (text.empty()) {
            text = GetText(NLanguage::kEnglish, element);
        }
        body += "[" + std::string(look.severityName) + "]" + std::to_string(element) + " - " +
                std::string(text) + "\n";
    }
    // The PLC's own wording comes from outside: it must not start lines of its own.
    body += NUtils::EscapeControlCharacters(commandError);

    const int answer =
        mService.Show(std::string(look.title), body, NMessageBox::kOk | IconOf(look.severity));

    const std::string tag = "[" + std::string(GetSeverityName(NLanguage::kEnglish, look.severity)) +
                            "]" + std::to_string(code);
    WriteRecord(tag.c_str(), file, line, CurrentTime().c_str(),
                std::string(look.englishTitle).c_str(), body.c_str(), AnswerWord(answer));
    NLog::Write(mLogSource, NLogCategory::Cycle, 4, "Clear PLC Error List");
    if (list != nullptr) {
        // Runs only after the box is answered and the record written. The count, command text and
        // mark describe what Get returned, so the list can tell the shown entries from ones that
        // arrived while the box was open.
        list->ClearShown(pending.size(), commandError, mark);
    }
    return answer;
}
