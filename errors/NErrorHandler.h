#pragma once
// The error handler: turns a message code into a message box in the operator's language and
// into a record of the error history. It holds the message catalogue (every code's severity and
// its title and text in each language), built once at construction and only read afterwards.
//
// One box is on screen at a time. A report that arrives from another thread while a box is
// open waits for its turn and is then shown and recorded like any other; nothing is answered
// for the operator unseen. A report made on the thread that shows the open box (from inside
// the dialog's own event loop), or on the thread that puts the boxes on screen, is shown at
// once, on top: waiting there would stop the very box it waits for.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "src/utils/core/NErrorHandlerBase.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NMessageService.h"
#include "src/utils/core/NPlcErrorList.h"

namespace NLanguage {
inline constexpr int kEnglish = 0;
inline constexpr int kFrench = 1;
inline constexpr int kGerman = 2;
inline constexpr int kItalian = 3;
inline constexpr int kSpanish = 4;
inline constexpr int kPortuguese = 5;
inline constexpr int kChinese = 6;
inline constexpr int kKorean = 7;
inline constexpr int kCount = 8;
}  // namespace NLanguage

namespace NSeverity {
inline constexpr int32_t kNone = 0;
inline constexpr int32_t kError = -1;
inline constexpr int32_t kWarning = -2;
inline constexpr int32_t kInformation = -3;
inline constexpr int32_t kQuestion = -4;
}  // namespace NSeverity

class NErrorHandler : public NErrorHandlerBase {
public:
    // The code shown in place of any code that the catalogue does not hold.
    static constexpr int32_t kUnknownErrorCode = 1;
    static constexpr int kTitle = 0;
    static constexpr int kText = 1;

    // `historyPath` is the error history ("logs/error.log" in the program); `service` shows
    // the boxes and must outlive the handler. The start-up header carries `startupTime`, or
    // the current time when it is empty.
    NErrorHandler(const std::string& historyPath, NMessageService& service,
                  const std::string& startupTime = std::string());
    ~NErrorHandler() override;

    NErrorHandler(const NErrorHandler&) = delete;
    NErrorHandler& operator=(const NErrorHandler&) = delete;

    // Where the current language comes from; read at every report. Without one it is English.
    void SetLanguageSource(std::function<int()> source);
    // Where the text of the TIME line of a record comes from (tests pin it); without one it is
    // the current local time.
    void SetTimeSource(std::function<std::string()> source);
    // The pending PLC errors that every ErrorCode box lists; none until a machine is built.
    // Waits until no box is open. The list must stay until it is replaced or set to nullptr.
    void SetPlcErrorList(NPlcErrorList* list);

    // The title or text of a code in a language; empty where the language, the code or the
    // text is missing. The view refers to a constant that lives as long as the program.
    std::string_view GetTitle(int language, int32_t code) const;
    std::string_view GetText(int language, int32_t code) const;
    // True when the catalogue holds the code (it has a severity).
    bool IsKnownCode(int32_t code) const;
    // The code's severity (-1 to -4), 0 for a code without one.
    int32_t GetSeverity(int32_t code) const;
    // The name of a severity in a language, or the English one where that is missing.
    std::string_view GetSeverityName(int language, int32_t severity) const;

    // Shows the code's message with the caller's buttons (0 OK, 1 OK and Cancel, 4 Yes and
    // No) and the values for its text's conversions, records it in the error history and
    // answers the operator's choice (1 OK, 2 Cancel, 6 Yes, 7 No).
    int Report(int32_t code, uint32_t buttons, const char* file, int32_t line,
               const std::vector<NReportArg>& args) override;

    // Shows a code from the machine or a cycle with the OK button and, under its own text, one
    // line for each pending PLC error and the text of the last failed command; records it and
    // then removes what it showed from the pending list. `unused` is ignored. A note (the
    // program's own words on why the code came, and what to do) stands under the code's text.
    int ErrorCode(int32_t code, uint32_t unused, const char* file, int32_t line,
                  const std::string& note = std::string());

    // How many titles and texts the catalogue holds over all languages.
    size_t GetTextCount() const;
    // The codes that have a title in a language (the severity names -1 to -4 among them).
    std::vector<int32_t> GetCodes(int language) const;

    // The word the history records for an answer.
    static const char* AnswerWord(int answer);
    // The icon flag of a severity.
    static uint32_t IconOf(int32_t severity);

private:
    // Lets one box be open at a time across threads (see the class comment).
    class NBoxTurn {
    public:
        // `showsBox` is false for a caller that shows no box and only needs every box closed.
        explicit NBoxTurn(NErrorHandler& handler, bool showsBox = true);
        ~NBoxTurn();
        NBoxTurn(const NBoxTurn&) = delete;
        NBoxTurn& operator=(const NBoxTurn&) = delete;

    private:
        NErrorHandler& mHandler;
    };

    struct NLookup {
        int32_t code = 0;
        int32_t severity = 0;
        std::string_view severityName;
        std::string_view title;
        std::string_view text;
        std::string_view englishTitle;
        std::string_view englishText;
    };

    NLookup Look(int language, int32_t code) const;
    int CurrentLanguage() const;
    std::string CurrentTime() const;
    const char* Text(int language, int32_t code, int kind) const;

    NLogSource mLogSource{"ErrorHandlerUnit"};
    NMessageService& mService;

    // code -> severity; filled by the constructor, read-only afterwards
    std::map<int32_t, int32_t> mSeverities;
    // language -> code -> kind -> constant text; filled by the constructor, read-only afterwards
    std::map<int, std::map<int32_t, std::map<int, const char*>>> mStore;
    size_t mTextCount = 0;

    // guards mLanguageSource, mTimeSource and mPlcErrors
    mutable std::mutex mSourcesLock;
    std::function<int()> mLanguageSource;
    std::function<std::string()> mTimeSource;
    NPlcErrorList* mPlcErrors = nullptr;

    // guards mOpenBoxes: for each thread with a box open, how many of its boxes are open
    // (nested reports on that thread)
    std::mutex mBoxLock;
    std::condition_variable mBoxFree;
    std::map<std::thread::id, int> mOpenBoxes;
};
