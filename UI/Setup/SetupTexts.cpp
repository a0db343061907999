#include "UI/Setup/SetupTexts.h"

#include "UI/Items/MessageItems.h"
#include "UI/Setup/SetupControls.h"

using NSetupControls::Caption;

namespace {

// A string (no title) or a message box, in the order of the screen's items.
struct TText {
    const char* key;
    const char* title;
    const char* text;
    int32_t width = 0;
};

constexpr TText kTexts[] = {
    {"STR_USER_INTERFACE", nullptr, "UI", 100},
    {"STR_FRAME_EDITOR", nullptr, "Frame Editor", 100},
    {"STR_LAUNCHING_REMOTE_ACCESS", nullptr, "Launching Remote Access ...  Please Wait"},
    {"STR_INITIALIZING_COMMUNICATIONS", nullptr, "Initializing Communications ...  Please Wait"},
    {"STR_BACKING_UP_SYSTEM_FILES", nullptr, "Backing Up System Files ...  Please Wait"},
    {"STR_FEED_RATE", nullptr, "Feed: %d%%"},
    {"MSG_FRAMES_ADDED", "Frame Update", "Frame(s) successfully added to database."},
    {"MSG_JOBS_ADDED", "Job Update", "Job(s) successfully added to Corvan."},
    {"MSG_SOFTWARE_NOT_UPDATED", "Update Error",
     "Unable to find update files.\nSoftware was not updated."},
    {"MSG_UNABLE_TO_FIND_UPDATES", "Update Error",
     "Unable to determine if updates are available.\nAn internet connection may not be "
     "available."},
    {"MSG_LATEST_VERSION_INSTALLED", "Update",
     "The latest version of Corvan software is already installed.\nPress OK to continue."},
    {"STR_UPDATE_SOFTWARE", nullptr, "Update Software?"},
    {"STR_NEW_SOFTWARE_VERSION", nullptr,
     "A new version of software is available for download.\n%s is currently installed.\n%s is "
     "available for download.\n\nDo you wish to download and install?"},
    {"MSG_UNABLE_TO_BACKUP", "Backup Error",
     "Unable to create backup file.\nSee UI log file for additional information."},
    {"MSG_NO_EXTERNAL_DRIVE", "Backup",
     "Unable to find external thumb drive.\nBackup will only be stored internally."},
    {"MSG_UNABLE_TO_SAVE_CNC", "Process Error", "Unable to create Save CNC Status."},
    {"MSG_NO_BACKUP_FOUND", "Restore System",
     "No backup files were found.\nUnable to restore system settings."},
    {"MSG_BACKUP_NOT_COPIED", "Backup",
     "The backup could not be copied to the thumb drive.\nBackup is only stored internally."},
    {"MSG_RESTORE_NOT_STARTED", "Restore System",
     "The restore program could not be started.\nThe system was not restored."},
    {"MSG_IMPORT_FAILED", "Update Error",
     "Some files could not be imported.\nSee UI log file for additional information."},
    {"MSG_PACKAGE_REFUSED", "Update Error",
     "The update is not signed by the maker or is damaged.\nSoftware was not updated."},
    {"MSG_INSTALLER_NOT_STARTED", "Update Error",
     "The installer could not be started.\nSoftware was not updated."},
    {"MSG_UPDATE_CERTIFICATE_UNTRUSTED", "Internet Update",
     "The update server's certificate is not trusted.\nThe setting UpdateServerCaFile names the "
     "certificates to trust.\nThe update server was not connected."},
    {"MSG_UPDATE_CERTIFICATE_EXPIRED", "Internet Update",
     "The update server's certificate has expired or is not valid yet.\nThe update server was "
     "not connected."},
    {"MSG_UPDATE_CERTIFICATE_OTHER_NAME", "Internet Update",
     "The update server's certificate is made out to another name.\nThe update server was not "
     "connected."},
    {"MSG_UPDATE_PLAIN_REFUSED", "Internet Update",
     "The update server offers no encryption (TLS), and plain FTP is not allowed.\nThe setting "
     "UpdateServerPlainFtp=1 allows it.\nThe update server was not connected."},
    {"MSG_REMOTE_NOT_STARTED", "Remote Access",
     "Remote access could not be started.\nSee UI log file for additional information."},
    {"MSG_AUTOMATION_CHANGED", "Automation Changed",
     "The state of automation has been changed.\nIt is strongly recommended that the carriages "
     "be reset.\nWould you like to reset the carriages now?"},
    {"MSG_HOME_CARRIAGES", "Home Carriages",
     "Before homing the carriages,\nplease verify that the B axis is in a vertical "
     "position.\n\nPress OK to home carriages.\nPress Cancel to skip homing carriages.\n"},
    {"MSG_FOLDER_TOO_LONG", "Folder",
     "The folder's path is longer than 255 characters.\nThe folder was not changed."},
};

}  // namespace

void TSetupTexts::Create(TItemList& items, int32_t versionsWidth) {
    auto* versions =
        new CStringItem("STR_SOFTWARE_VERSIONS", Caption("Software Versions (%s)"), versionsWidth);
    items.push_back(versions);
    mStrings[versions->GetKey()] = versions;
    for (const TText& text : kTexts) {
        if (text.title == nullptr) {
            auto* item = new CStringItem(text.key, Caption(text.text), text.width);
            items.push_back(item);
            mStrings.emplace(text.key, item);
        } else {
            auto* box = new CMsgBox(text.key);
            box->SetTexts(Caption(text.title), Caption(text.text));
            items.push_back(box);
            mBoxes.emplace(text.key, box);
        }
    }
}

CMsgBox* TSetupTexts::Box(const std::string& key) const {
    const auto found = mBoxes.find(key);
    return found != mBoxes.end() ? found->second : nullptr;
}

CStringItem* TSetupTexts::String(const std::string& key) const {
    const auto found = mStrings.find(key);
    return found != mStrings.end() ? found->second : nullptr;
}

int TSetupTexts::ShowBox(const std::string& key, uint32_t flags) const {
    CMsgBox* box = Box(key);
    return box != nullptr ? box->Show(flags) : 0;
}
