#pragma once
// The restore program's work: a backup archive put back into the data folder, all or nothing.
//
// Every entry is checked before anything is written: an entry with an absolute path, a ".."
// step, a "\" or a control character in its name, or one stored as a link, refuses the whole
// archive, and so does an encrypted entry, one of an unsupported method, or archive contents
// larger than the restore takes or than the free space. Only what a backup holds is taken
// (NBackupContents); the logs stay as they are, so the record of the restore goes on. Then every
// entry is unpacked (at most its declared size, its checksum checked) into a folder of the
// restore's own inside the data folder, and only when all are there are they renamed into
// place, the old files set aside; a rename that fails puts the old files back. Nothing is
// written through a link: the folders are walked and the files renamed relative to folders opened
// without following links, so a link, or a file where a folder belongs, on the way to an entry
// refuses the archive, also one put there while the restore runs. A restore that was ended
// (killed, the power lost) leaves its stage folder: the next restore, and the program's next
// start, remove it, putting the old files back first where its renames had begun.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace NRestore {

// The most bytes a restore writes (a backup holds settings, job data and NC programs).
inline constexpr uint64_t kMaxRestoreBytes = 512ull << 20;
// The free space a restore leaves on the data folder's drive.
inline constexpr uint64_t kFreeSpaceReserve = 16ull << 20;

struct TLimits {
    uint64_t maxBytes = kMaxRestoreBytes;
    uint64_t reserve = kFreeSpaceReserve;
    // The free space of the data folder's drive (none: the drive's own answer).
    std::optional<uint64_t> freeBytes;
    // Called before the k-th entry is renamed into place (tests end a restore there).
    std::function<void(size_t k)> placing;
};

// What was found of restores that had ended before they were done.
struct TRecovery {
    // Stages of restores ended before their renames (or after them), removed.
    std::vector<std::string> removed;
    // Stages of restores ended during their renames: the old files put back, then removed.
    std::vector<std::string> rolledBack;
    // Stages whose old files could not all be put back: kept, with those files.
    std::vector<std::string> kept;
    bool Any() const { return !removed.empty() || !rolledBack.empty() || !kept.empty(); }
};

struct TOutcome {
    // The entries put back, in the archive's order.
    std::vector<std::string> restored;
    // The entries left out: the logs and what no backup holds.
    std::vector<std::string> leftOut;
    // A failure after the first file was replaced whose old files could not all be put back.
    bool partly = false;
    // The ended restores cleared away first.
    TRecovery recovery;
};

// Checks every entry's name and kind; false with the reason when one is refused or the archive
// cannot be read.
bool Check(const std::string& archive, std::string& error);

// Puts the archive back below `root`. False with the reason when the archive was refused or a
// file could not be written: the folder is then as it was (unless `outcome.partly`).
bool Extract(const std::string& archive, const std::string& root, std::string& error,
             const TLimits& limits = {}, TOutcome* outcome = nullptr);

// Clears away what ended restores left below `root` (see TRecovery). Call with the data folder's
// instance lock held, so that no restore runs there.
TRecovery Recover(const std::string& root);

// The restore program's account of what it did, in the data folder, for the program's next start
// to show and log (no backup takes it, no restore writes it).
inline constexpr const char* kReportFile = "logs/restore.txt";

// What a restore of `archive` did, in a sentence or two: "restored N files", or not restored and
// why, or only partly; what an ended earlier restore left and what became of it.
std::string Describe(const std::string& archive, bool restored, const TOutcome& outcome,
                     const std::string& error);
std::string Describe(const TRecovery& recovery);

// Writes the account below the data folder (its "logs" folder made when missing); false when it
// cannot be written.
bool WriteReport(const std::string& dataFolder, const std::string& text);
// The account the restore program left, removed as it is read; empty when there is none.
std::string TakeReport(const std::string& dataFolder);

// Takes the data folder's instance lock ("Tarvo.lock"), waiting up to `timeoutMs` on the program
// clock for the program to end; answers the lock's descriptor (close-on-exec) or -1.
int WaitForInstanceLock(const std::string& dataFolder, unsigned timeoutMs);

}  // namespace NRestore
