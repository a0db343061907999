#pragma once
// The PLC's error numbers as the operator sees them: each PLC error number has a message code of
// its own (codes 40145 to 40252), every number without one shares the code 40144; and the
// pending PLC error list, the codes of the PLC errors not yet shown, oldest first, with the text
// of the last failed command. The list is appended to on the server library's threads and
// copied and emptied by whoever shows or acknowledges the errors, so it guards itself.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class NPlcErrorList {
public:
    // The code of every PLC error number that has no code of its own.
    static constexpr int32_t kUnknownPlcErrorCode = 40144;

    // The message code of a PLC error number (or of a server message number, which is taken
    // the same way); kUnknownPlcErrorCode for every number without a code of its own.
    static int32_t PlcErrorToCode(int64_t plcErrorNumber);

    // A list that starts out holding the given codes.
    explicit NPlcErrorList(std::vector<int32_t> initialCodes = {});

    // Maps the number and appends its code at the end unless it is kUnknownPlcErrorCode;
    // answers the code.
    int32_t AppendPlcError(int64_t plcErrorNumber);
    void Append(int32_t code);
    void SetCommandErrorText(std::string text);

    // Copies of the list, in its order, and of the command-error text.
    std::vector<int32_t> GetPlcErrors() const;
    std::string GetCommandErrorText() const;
    size_t Size() const;

    // Copies the list and the command-error text in one step. Answers a mark of where the copy
    // starts, for ClearShown.
    uint64_t Get(std::vector<int32_t>& codes, std::string& commandErrorText) const;
    // Removes what a box has shown: the `shownCount` codes copied by the Get that answered
    // `mark`, as far as they are still pending, and the command-error text when it is still
    // `shownText`. Errors that arrived while the box was open stay pending, also when the list
    // was emptied meanwhile.
    void ClearShown(size_t shownCount, const std::string& shownText, uint64_t mark);
    // Empties the list and the command-error text.
    void ClearPlcErrors();

private:
    // guards mCodes, mFirst and mCommandErrorText
    mutable std::mutex mLock;
    std::vector<int32_t> mCodes;
    // How many codes were ever removed from the list: the running number of mCodes[0].
    uint64_t mFirst = 0;
    std::string mCommandErrorText;
};
