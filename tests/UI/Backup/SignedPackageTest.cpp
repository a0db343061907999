#include "UI/Backup/SignedPackage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/PackageSigner.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(SignedPackage, OnlyAnIntactPackageSignedWithTheKeyVerifies) {
    testsupport::PackageSigner maker;
    testsupport::PackageSigner stranger;
    const std::string body(5000, 'p');
    const struct {
        const char* name;
        bool sign;
        const testsupport::PackageSigner* signer;
        std::string after;  // the package as it is checked (empty: as signed)
        bool valid;
    } cases[] = {
        {"signed", true, &maker, "", true},
        {"unsigned", false, &maker, "", false},
        {"tampered", true, &maker, std::string(4999, 'p') + "q", false},
        {"truncated", true, &maker, std::string(4000, 'p'), false},
        {"another key", true, &stranger, "", false},
    };
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        const std::string package = dir / "TarvoSetup-V3.1.run";
        testsupport::WriteFile(package, body);
        if (c.sign) {
            c.signer->Sign(package);
        }
        if (!c.after.empty()) {
            testsupport::WriteFile(package, c.after);
        }
        std::string error;
        EXPECT_EQ(NPackage::Verify(package, package + ".sig", maker.PublicKey(), error), c.valid)
            << c.name << ": " << error;
        // Staging verifies the copy it makes, and keeps none that fails.
        const std::string staged =
            NPackage::Stage(package, dir / "update", maker.PublicKey(), error);
        EXPECT_EQ(!staged.empty(), c.valid) << c.name;
        EXPECT_EQ(fs::exists(dir / "update/TarvoSetup-V3.1.run"), c.valid) << c.name;
        if (c.valid) {
            EXPECT_EQ(staged.front(), '/');
            EXPECT_EQ(testsupport::ReadFile(staged), body);
            EXPECT_TRUE((fs::status(staged).permissions() & fs::perms::owner_exec) !=
                        fs::perms::none);
        }
    }
}

TEST(SignedPackage, TheBuiltInKeyRefusesATestSignature) {
    testsupport::PackageSigner signer;
    testsupport::TempDir dir;
    const std::string package = dir / "TarvoSetup-V3.run";
    testsupport::WriteFile(package, "installer");
    signer.Sign(package);
    std::string error;
    EXPECT_FALSE(NPackage::Verify(package, package + ".sig", NPackage::BuiltInKey(), error));
}

TEST(SignedPackage, InstallersAreListedByVersionAsText) {
    const struct {
        std::vector<std::string> files;
        std::vector<std::string> versions;
    } cases[] = {
        {{"TarvoSetup-V3.0.0.run", "TarvoSetup-V3.1.2.run", "TarvoSetup-V3.1.0.run"},
         {"V3.1.2", "V3.1", "V3"}},
        {{"TarvoSetup-V3.10.run", "TarvoSetup-V3.9.run", "TarvoSetup-V3.1.run"},
         {"V3.9", "V3.10", "V3.1"}},
        {{"TarvoSetup-V3.1.run", "TarvoSetup-V3.1.0.run", "TarvoSetup-V3.00.run"},
         {"V3.1", "V3.1", "V3"}},
        {{"TarvoSetup-V2.run", "Other.run", "TarvoSetup-V4.exe", "TarvoSetup-V5.run.sig"}, {"V2"}},
    };
    for (const auto& c : cases) {
        testsupport::TempDir drive;
        for (const std::string& file : c.files) {
            testsupport::WriteFile(drive / file, "x");
        }
        // Installers in folders below the root are not offered.
        fs::create_directories(drive / "sub");
        testsupport::WriteFile(drive / "sub/TarvoSetup-V9.run", "x");
        std::vector<std::string> versions;
        for (const NPackage::InstallerFileStruct& installer :
             NPackage::FindInstallers(drive.Path())) {
            versions.push_back(installer.Version);
            EXPECT_EQ(installer.Path.rfind(drive.Path() + "/TarvoSetup-V", 0), 0u)
                << installer.Path;
        }
        EXPECT_EQ(versions, c.versions);
    }
}

}  // namespace
