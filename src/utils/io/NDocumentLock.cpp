/*
 * Gives each document path one process-wide mutex and returns it already locked; the path's
 * normalised absolute form is the key into a shared table.
 */
#include "src/utils/io/NDocumentLock.h"

#include <filesystem>
#include <map>
#include <memory>

namespace NUtils {

namespace {

// guards the table of locks (a lock, once made, lives as long as the process)
std::mutex gTableLock;

std::map<std::string, std::unique_ptr<std::mutex>>& Table() {
    static std::map<std::string, std::unique_ptr<std::mutex>> table;
    return table;
}

std::string KeyOf(const std::string& path) {
    std::error_code ec;
    // Purely textual: from the folder /d, both "x/../a.xml" and "a.xml" give "/d/a.xml".
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

}  // namespace

std::unique_lock<std::mutex> LockDocument(const std::string& path) {
    std::mutex* lock = nullptr;
    {
        std::lock_guard<std::mutex> hold(gTableLock);
        std::unique_ptr<std::mutex>& slot = Table()[KeyOf(path)];
        if (!slot) {
            slot = std::make_unique<std::mutex>();
        }
        lock = slot.get();
    }
    // Waits only after the table lock is released, so a busy document holds up nobody who asks for
    // another.
    return std::unique_lock<std::mutex>(*lock);
}

}  // namespace NUtils
