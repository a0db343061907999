#pragma once
// Types into the access lock's dialog as an operator would: each time the dialog is shown, the
// next entry of the script is posted to it as keypad codes. An entry is made when the dialog
// shows, so it can read the challenge on screen.

#include <QEvent>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "UI/Items/KeyEvents.h"
#include "UI/Items/PasswordUnit.h"

namespace uitest {

class PasswordScript : public QObject {
public:
    using Entry = std::function<std::vector<uint16_t>()>;

    explicit PasswordScript(TPasswordForm& form) : mForm(form) { form.installEventFilter(this); }
    ~PasswordScript() override { mForm.removeEventFilter(this); }

    // Digits and letters as typed; '<' is Escape.
    static std::vector<uint16_t> Codes(const std::string& typed) {
        std::vector<uint16_t> codes;
        for (char c : typed) {
            codes.push_back(c == '<' ? uint16_t{27} : static_cast<uint16_t>(c));
        }
        return codes;
    }
    void Type(const std::string& typed) {
        mEntries.push_back([typed] { return Codes(typed); });
    }
    void Add(Entry entry) { mEntries.push_back(std::move(entry)); }

    int GetShownCount() const { return mShown; }
    const std::vector<std::string>& GetChallenges() const { return mChallenges; }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            ++mShown;
            mChallenges.push_back(mForm.GetChallenge());
            std::vector<uint16_t> codes{27};
            if (!mEntries.empty()) {
                codes = mEntries.front()();
                mEntries.pop_front();
            }
            for (uint16_t code : codes) {
                PostKeyCode(&mForm, code);
            }
        }
        return false;
    }

private:
    TPasswordForm& mForm;
    std::deque<Entry> mEntries;
    int mShown = 0;
    std::vector<std::string> mChallenges;
};

}  // namespace uitest
