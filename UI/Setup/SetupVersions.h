#pragma once
// The setup screen's Software Versions panel: the package's, the user interface's, the frame
// editor's, the machine server's, the PLC's and the runtime's versions and the serial number.
// Shown once, on the screen's first showing, they are kept in the settings file's [Versions];
// while the machine is offline the server's, the PLC's and the runtime's come from there.

#include <string>
#include "UI/Setup/SetupLinks.h"

class NSetup;
class QGroupBox;
class QLabel;
class QWidget;
class TSetupMachine;
class TSetupTexts;
struct TScreenContext;

class TSetupVersions {
public:
    // The context's settings and frame editor's version; `machine` (may be null) the live
    // versions and the serial number; `texts` the panel's title and names.
    TSetupVersions(TScreenContext& context, TSetupMachine* machine, const TSetupTexts& texts,
                   const TSetupLinks& links);

    // The panel on `form`.
    void Create(QWidget* form);
    QGroupBox* GetBox() const { return mVersionsBox; }
    // Fills the panel and writes the versions to the settings file.
    void ShowVersions();
    // The panel's title and names in the language in force.
    void ShowVersionNames();
    std::string PackageVersion() const;
    // The value of a row: 0-4 the versions, 5 the serial number.
    QLabel* VersionValue(int row) const;

private:
    NSetup& Settings() const;

    TScreenContext& mContext;
    const TSetupLinks& mLinks;
    TSetupMachine* mMachine;
    const TSetupTexts& mTexts;
    QGroupBox* mVersionsBox = nullptr;
    QLabel* mVersionNames[5] = {};
    QLabel* mVersionValues[5] = {};
    QLabel* mSerialNumber = nullptr;
};
