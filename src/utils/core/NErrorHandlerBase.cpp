/*
 * Keeps the error history as a text file that is opened, appended to and closed again for each
 * write, so no handle stays open between records. The constructor first moves an oversized file to
 * the name from BackupPath, then writes the header. WriteRecord builds its whole text in memory
 * and, like the constructor, passes it to AppendText, where the lock keeps records from different
 * threads apart.
 */
#include "src/utils/core/NErrorHandlerBase.h"

#include <cstdio>
#include <string_view>

namespace {

const char kHeaderRule[] =
    "================================================================================\n";
const char kRecordRule[] =
    "--------------------------------------------------------------------------------\n";

}  // namespace

std::string NErrorHandlerBase::BackupPath(const std::string& path) {
    // Only a dot of the file's own name counts: one in a folder's name would put the backup
    // (and the deletion of an older one) outside the history's folder.
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    // A dot before nameStart belongs to a folder: "my.dir/history" has its dot at 2 and its name
    // at 7, so the result is "my.dir/bak".
    if (dot == std::string::npos || dot < nameStart) {
        return path.substr(0, nameStart) + "bak";
    }
    return path.substr(0, dot + 1) + "bak";
}

NErrorHandlerBase::NErrorHandlerBase(const std::string& path, const std::string& startupTime)
    : mPath(path) {
    if (std::FILE* f = std::fopen(mPath.c_str(), "rb")) {
        // Stays -1 when the seek fails, so a file whose size is unknown is not rolled over.
        long size = -1;
        if (std::fseek(f, 0, SEEK_END) == 0) {
            size = std::ftell(f);
        }
        std::fclose(f);
        if (size > kRollOverBytes) {
            const std::string backup = BackupPath(mPath);
            // Only one older generation is kept: the previous backup goes before the rename takes
            // its name.
            std::remove(backup.c_str());
            std::rename(mPath.c_str(), backup.c_str());
        }
    }
    AppendText(std::string(kHeaderRule) + "Error Handler Start-Up Time:  " + startupTime + "\n");
}

void NErrorHandlerBase::WriteRecord(const char* code, const char* file, int32_t line,
                                    const char* time, const char* title, const char* message,
                                    const char* response) {
    auto text = [](const char* s) {
        // A null text becomes an empty field, since a string_view must not be built from a null
        // pointer.
        return s != nullptr ? std::string_view(s) : std::string_view();
    };
    std::string record(kRecordRule);
    record.append("CODE:  ").append(text(code)).append("\n");
    record.append("FILE:  ").append(text(file)).append("\n");
    record.append("LINE:  ").append(std::to_string(line)).append("\n");
    record.append("TIME:  ").append(text(time)).append("\n");
    record.append("TEXT:  ").append(text(title)).append("\n");
    // Each line of the message, indented; a trailing line feed gives one more, empty, line.
    std::string_view rest = text(message);
    for (;;) {
        const size_t lf = rest.find('\n');
        record.append("       ").append(rest.substr(0, lf)).append("\n");
        // Tested after the append, so an empty message still gives one indented line.
        if (lf == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(lf + 1);
    }
    record.append("RESPONSE:  ").append(text(response)).append("\n");
    AppendText(record);
}

void NErrorHandlerBase::AppendText(const std::string& text) {
    const std::lock_guard<std::mutex> lock(mFileLock);
    std::FILE* f = std::fopen(mPath.c_str(), "ab");
    if (f == nullptr) {
        return;
    }
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}
