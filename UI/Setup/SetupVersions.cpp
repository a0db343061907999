#include "UI/Setup/SetupVersions.h"

#include <QGroupBox>
#include <QLabel>
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Misc/IntlIniFile.h"
#include "UI/Items/CaptionItems.h"
#include "UI/Items/MessageItems.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "UI/Setup/SetupControls.h"
#include "UI/Setup/SetupMachine.h"
#include "UI/Setup/SetupTexts.h"
#include "src/machine/BnrInterface.h"
#include "src/utils/core/NFormat.h"
#include "src/utils/core/NLog.h"

using NSetupControls::Caption;

namespace {

const NLogSource& VersionsLog() {
    static const NLogSource source("SetupScreen");
    return source;
}

// The panel: names, then values to the panel's edge; a name may widen its column.
constexpr int kVersionNameLeft = 8;
constexpr int kVersionNameWidth = 100;
// A name that fills its label still keeps clear of its value.
constexpr int kNameGap = 6;
constexpr int kVersionNameWidthMost = 108;
constexpr int kVersionValueRight = 235;

}  // namespace

TSetupVersions::TSetupVersions(TScreenContext& context, TSetupMachine* machine,
                               const TSetupTexts& texts, const TSetupLinks& links)
    : mContext(context), mLinks(links), mMachine(machine), mTexts(texts) {}

NSetup& TSetupVersions::Settings() const {
    return *mContext.settings;
}

void TSetupVersions::Create(QWidget* form) {
    mVersionsBox = new QGroupBox(Caption("Software Versions"), form);
    mVersionsBox->setObjectName("SoftwareVersionBox");
    mVersionsBox->setGeometry(89, 556, 241, 156);
    for (int row = 0; row < 6; ++row) {
        auto* name = new QLabel(mVersionsBox);
        auto* value = new QLabel(mVersionsBox);
        const int top = 26 + row * 21;
        name->setGeometry(kVersionNameLeft, top, kVersionNameWidth, 20);
        value->setGeometry(kVersionNameLeft + kVersionNameWidth + kNameGap, top,
                           kVersionValueRight - (kVersionNameLeft + kVersionNameWidth + kNameGap),
                           20);
        // The panel's rows keep a font that fits them whatever size the form's font takes.
        QFont small = name->font();
        small.setPixelSize(13);
        name->setFont(small);
        value->setFont(small);
        if (row < 5) {
            name->setObjectName(QString("VersionItem%1Label").arg(row + 1));
            value->setObjectName(QString("VersionItem%1Value").arg(row + 1));
            mVersionNames[row] = name;
            mVersionValues[row] = value;
        } else {
            name->setObjectName("SerialNumberLabel");
            name->setText(Caption("Serial Num"));
            value->setObjectName("SerialNumberValue");
            mSerialNumber = value;
        }
    }
    mVersionNames[2]->setText(Caption("Server DLL"));
    mVersionNames[3]->setText(Caption("V&U PLC"));
    mVersionNames[4]->setText(Caption("V&U Runtime"));
}

QLabel* TSetupVersions::VersionValue(int row) const {
    return row == 5 ? mSerialNumber : mVersionValues[row];
}

std::string TSetupVersions::PackageVersion() const {
    return std::string(
        Settings().MachineSoftwareVersion,
        strnlen(Settings().MachineSoftwareVersion, sizeof Settings().MachineSoftwareVersion));
}

void TSetupVersions::ShowVersionNames() {
    mVersionsBox->setTitle(mTexts.String("STR_SOFTWARE_VERSIONS")->Format({PackageVersion()}));
    mVersionNames[0]->setText(mTexts.String("STR_USER_INTERFACE")->GetText());
    mVersionNames[1]->setText(mTexts.String("STR_FRAME_EDITOR")->GetText());
    // Names take their column back; one too wide even when smaller takes pixels from the values.
    QLabel* names[] = {mVersionNames[0], mVersionNames[1],
                       mVersionNames[2], mVersionNames[3],
                       mVersionNames[4], mVersionsBox->findChild<QLabel*>("SerialNumberLabel")};
    QLabel* values[] = {mVersionValues[0], mVersionValues[1], mVersionValues[2],
                        mVersionValues[3], mVersionValues[4], mSerialNumber};
    const auto place = [&](int width) {
        for (int row = 0; row < 6; ++row) {
            const int top = names[row]->y();
            names[row]->setGeometry(kVersionNameLeft, top, width, names[row]->height());
            values[row]->setGeometry(kVersionNameLeft + width + kNameGap, top,
                                     kVersionValueRight - (kVersionNameLeft + width + kNameGap),
                                     values[row]->height());
        }
    };
    place(kVersionNameWidth);
    int width = kVersionNameWidth;
    for (QLabel* name : names) {
        NControls::FitCaption(name);
        const int need = NControls::TextWidth(name->font(), name->text());
        width = std::max(width, std::min(need, kVersionNameWidthMost));
    }
    if (width != kVersionNameWidth) {
        place(width);
        for (QLabel* name : names) {
            NControls::FitCaption(name);
        }
    }
}

void TSetupVersions::ShowVersions() {
    TIntlIniFile ini(Settings().FilePath());
    constexpr const char* kSectionName = "Versions";
    const std::string package = PackageVersion();
    ShowVersionNames();
    ini.WriteString(kSectionName, "Tarvo", package.empty() ? package : package.substr(1));
    // The texts are "= V..." : the version from their fourth character.
    auto fromFourth = [](const std::string& text) {
        return text.size() > 3 ? text.substr(3) : std::string();
    };
    mVersionValues[0]->setText(QString::fromStdString(Settings().UserInterfaceVersion));
    ini.WriteString(kSectionName, "UserInterface", fromFourth(Settings().UserInterfaceVersion));
    mVersionValues[1]->setText(QString::fromStdString(mLinks.frameEditorVersion));
    // "<not installed>" is no version: it is written as none.
    const bool editor = mLinks.frameEditorVersion.rfind("= ", 0) == 0;
    ini.WriteString(kSectionName, "FrameEditor",
                    editor ? fromFourth(mLinks.frameEditorVersion) : std::string());

    const char* keys[3] = {"CorvanServer", "BnRPLC", "BnRRuntime"};
    const bool offline = mMachine == nullptr || mMachine->IsOffline();
    for (int i = 0; i < 3; ++i) {
        std::string value;
        if (offline) {
            value = ini.ReadString(kSectionName, keys[i], "");
        } else {
            BnrInterface& link = *mMachine->GetLink();
            if (i == 0) {
                int32_t a = 0, b = 0, c = 0, d = 0;
                link.GetCorvanServerDllVersion(a, b, c, d);
                value = NUtils::FormatC("%d.%02d.%02d.%02d", a, b, c, d);
            } else if (i == 1) {
                int32_t a = 0, b = 0, c = 0, d = 0;
                link.GetPlcVersion(a, b, c, d);
                value = NUtils::FormatC("%d.%02d.%02d.%02d", a, b, c, d);
            } else {
                int16_t letter = 0;
                int32_t a = 0, b = 0;
                link.GetBnRRunTimeVersion(letter, a, b);
                value = NUtils::FormatC("%c%d.%d", static_cast<char>(letter), a, b);
            }
            ini.WriteString(kSectionName, keys[i], value.substr(0, 99));
        }
        mVersionValues[2 + i]->setText(QString::fromStdString("= " + value));
    }
    mSerialNumber->setText(mMachine != nullptr ? QString::fromStdString(mMachine->GetSerialNumber())
                                               : QString());
    if (!ini.UpdateFile()) {
        NLog::Write(VersionsLog(), NLogCategory::Ui, 1, "The versions were not written to %s",
                    Settings().FilePath().c_str());
    }
}
