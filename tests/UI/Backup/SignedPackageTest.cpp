/*
 * Checks that an installer package is accepted only with a fitting signature, is copied into a
 * private folder, starts as the very file that was verified, and is found on a drive. The signing
 * tests write a package into a temporary folder, sign it with a key made for the test and pass the
 * public key to Verify or Stage. Stage returns both a path and an open descriptor, and the
 * descriptor carries the guarantee: whatever is later put at the path, it still refers to the
 * verified copy. A change meant to break a signature has to come after signing, because the
 * signature file is left as it was.
 */
#include "UI/Backup/SignedPackage.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "UI/Backup/HandOver.h"
#include "support/PackageSigner.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(SignedPackage, OnlyAnIntactPackageSignedWithTheKeyVerifies) {
    testsupport::PackageSigner maker;
    testsupport::PackageSigner stranger;
    const std::string body(5000, 'p');
    // The tampered package keeps its 5000 bytes and differs only in the last, so its size gives
    // nothing away and the whole contents have to be covered. The truncated one has 4000 unchanged
    // bytes and fails because the rest is missing.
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
        // Replaces the package after signing and leaves the .sig file alone, so the signature
        // still belongs to the old contents.
        if (!c.after.empty()) {
            testsupport::WriteFile(package, c.after);
        }
        std::string error;
        EXPECT_EQ(NPackage::Verify(package, package + ".sig", maker.PublicKey(), error), c.valid)
            << c.name << ": " << error;
        // Staging verifies the copy it makes, and keeps none that fails.
        // A package on a stick may be anyone's to change.
        ::chmod(package.c_str(), 0777);
        const NPackage::TStaged staged =
            NPackage::Stage(package, dir / "update", maker.PublicKey(), error);
        EXPECT_EQ(staged.IsStaged(), c.valid) << c.name;
        EXPECT_EQ(fs::exists(dir / "update/TarvoSetup-V3.1.run"), c.valid) << c.name;
        // Nothing else is left in the folder: no signature, no refused package.
        size_t files = 0;
        // Stage may refuse before it makes the folder, so a missing folder counts as holding no
        // files.
        if (fs::exists(dir / "update")) {
            for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir / "update")) {
                ++files;
            }
        }
        EXPECT_EQ(files, c.valid ? 1u : 0u) << c.name;
        if (c.valid) {
            EXPECT_EQ(staged.Path().front(), '/');
            EXPECT_EQ(testsupport::ReadFile(staged.Path()), body);
            // The mode is read through the descriptor, hence from the file that would be started.
            // It must be 0700 although the source was set to 0777: the copy does not take over the
            // permissions of the original. The mask 07777 strips the file type and keeps the
            // special bits in the comparison.
            struct stat info {};
            ASSERT_EQ(::fstat(staged.Descriptor(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0700u) << c.name;
            ASSERT_EQ(::stat((dir / "update").c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0700u) << c.name;
        }
    }
}

// Sizes are checked before anything is read; a folder left open to others is closed.
TEST(SignedPackage, SizesAreCheckedFirstAndTheFolderIsClosed) {
    testsupport::PackageSigner maker;
    testsupport::TempDir dir;
    const std::string package = dir / "TarvoSetup-V3.1.run";
    testsupport::WriteFile(package, "installer");
    maker.Sign(package);
    fs::create_directories(dir / "update");
    ::chmod((dir / "update").c_str(), 0777);
    std::string error;
    // A signature one byte too long.
    const std::string signature = testsupport::ReadFile(package + ".sig");
    // A signature of the wrong length is treated as if there were none, which the error text
    // shows. The right one is put back below for the last part of the test.
    testsupport::WriteFile(package + ".sig", signature + "x");
    EXPECT_FALSE(NPackage::Stage(package, dir / "update", maker.PublicKey(), error).IsStaged());
    EXPECT_NE(error.find("No signature"), std::string::npos) << error;
    testsupport::WriteFile(package + ".sig", signature);
    // A package larger than any (sparse: nothing of it is stored).
    const std::string large = dir / "TarvoSetup-V9.run";
    // This signature belongs to another package, but that must not matter: the error has to name
    // the size, which is looked at first.
    testsupport::WriteFile(large + ".sig", signature);
    {
        // One byte above the limit is the smallest size that must be refused. The file is closed
        // before Verify opens it by name.
        const int fd = ::open(large.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(NPackage::kMaxPackageBytes + 1)), 0);
        ::close(fd);
    }
    EXPECT_FALSE(NPackage::Verify(large, large + ".sig", maker.PublicKey(), error));
    EXPECT_NE(error.find("larger than a package may be"), std::string::npos) << error;
    EXPECT_FALSE(NPackage::Stage(large, dir / "update", maker.PublicKey(), error).IsStaged());
    EXPECT_NE(error.find("larger than a package may be"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_empty(dir / "update"));
    // Staging into a folder that already exists with mode 0777 succeeds, and the folder is
    // narrowed to 0700 on the way.
    const NPackage::TStaged staged =
        NPackage::Stage(package, dir / "update", maker.PublicKey(), error);
    ASSERT_TRUE(staged.IsStaged()) << error;
    struct stat info {};
    ASSERT_EQ(::stat((dir / "update").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
}

// The installer started is the file verified, whatever is put at its name afterwards.
TEST(SignedPackage, TheFileStartedIsTheFileVerified) {
    testsupport::PackageSigner maker;
    testsupport::TempDir dir;
    const std::string package = dir / "TarvoSetup-V3.1.run";
    const std::string out = dir / "ran.txt";
    testsupport::WriteFile(package, "#!/bin/sh\necho signed > '" + out + "'\n");
    maker.Sign(package);
    std::string error;
    const NPackage::TStaged staged =
        NPackage::Stage(package, dir / "update", maker.PublicKey(), error);
    ASSERT_TRUE(staged.IsStaged()) << error;
    testsupport::WriteFile(dir / "other.run", "#!/bin/sh\necho other > '" + out + "'\n");
    ::chmod((dir / "other.run").c_str(), 0700);
    // rename puts another executable script at the staged path, while the open descriptor goes on
    // referring to the verified file, which no longer has a name.
    ASSERT_EQ(::rename((dir / "other.run").c_str(), staged.Path().c_str()), 0);
    // Started by path, the script would write "other" into ran.txt; "signed" proves that the
    // descriptor was used. The wait below makes sure the script has finished before its output is
    // read.
    const NHandOver::TStarted started =
        NHandOver::StartFile(staged.Descriptor(), staged.Path(), {});
    ASSERT_TRUE(started.started) << started.error;
    int status = 0;
    ASSERT_EQ(::waitpid(started.pid, &status, 0), started.pid);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(testsupport::ReadFile(out), "signed\n");
}

// A process of another user that writes into the staged copy as soon as it can: it never can.
// Needs root, to be that other user.
TEST(SignedPackage, AnotherUserCannotWriteIntoTheStagedCopy) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run a process as another user";
    }
    testsupport::PackageSigner maker;
    testsupport::TempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::string package = dir / "TarvoSetup-V3.1.run";
    // 8 MiB, so that copying and verifying take long enough for the other process to try opening
    // the file many times meanwhile.
    const std::string body(8 << 20, 'p');
    testsupport::WriteFile(package, body);
    maker.Sign(package);
    ::chmod(package.c_str(), 0777);
    ::chmod((package + ".sig").c_str(), 0644);
    const std::string target = dir / "update/TarvoSetup-V3.1.run";
    // Two pipes keep the processes in step: through go the parent says that staging is over,
    // through told the child answers 'w' if it could write and 'n' if not.
    int go[2];
    int told[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(told), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        // The other user: opens the copy for writing the moment it can, until staging is over,
        // then writes into it what it opened.
        ::close(go[1]);
        ::close(told[0]);
        // The group has to change first, because after setuid the process no longer has the right
        // to change it.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(2);
        }
        ::fcntl(go[0], F_SETFL, O_NONBLOCK);
        int fd = -1;
        char byte = 0;
        // The read does not block, so the loop keeps trying to open the file until it succeeds or
        // the parent's byte arrives. The test of fd comes first, so after a successful open the
        // byte is still unread.
        while (fd < 0 && ::read(go[0], &byte, 1) != 1) {
            fd = ::open(target.c_str(), O_WRONLY);
        }
        // With a descriptor in hand the child waits for the parent's byte, blocking this time, so
        // that its write would fall after verification, when nothing would check the contents
        // again.
        if (fd >= 0) {
            ::fcntl(go[0], F_SETFL, 0);
            if (::read(go[0], &byte, 1) != 1) {
                ::_exit(3);
            }
            const bool wrote = ::pwrite(fd, "EVIL", 4, 0) == 4;
            ::write(told[1], wrote ? "w" : "n", 1);
            ::_exit(0);
        }
        ::write(told[1], "n", 1);
        ::_exit(0);
    }
    ::close(go[0]);
    ::close(told[1]);
    std::string error;
    const NPackage::TStaged staged =
        NPackage::Stage(package, dir / "update", maker.PublicKey(), error);
    // Sent whether or not staging succeeded, since the child would otherwise keep trying. That is
    // also why the result is asserted only after the child has answered and been waited for.
    ASSERT_EQ(::write(go[1], "s", 1), 1);
    char answer = 0;
    ASSERT_EQ(::read(told[0], &answer, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(staged.IsStaged()) << error;
    EXPECT_EQ(answer, 'n') << "the other user wrote into the staged copy";
    std::string head(4, '\0');
    // The child would have written at offset 0, so the first four bytes read through the
    // descriptor must still be those of the package.
    ASSERT_EQ(::pread(staged.Descriptor(), head.data(), 4, 0), 4);
    EXPECT_EQ(head, "pppp");
    ::close(go[1]);
    ::close(told[0]);
}

// The signature is genuine and fits the file, but it comes from a key made for the test, so the
// key built into the program must not accept it.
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
    // Versions lose their trailing zero parts, so V3.1.0 becomes V3.1 and V3.00 becomes V3, and
    // are listed in descending text order, which puts V3.9 before V3.10. Two files that shorten to
    // the same version are both kept. The last case shows that another prefix, .exe and .sig are
    // passed over.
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
        // V9 would come first in each list, so an installer found in a subfolder could not go
        // unnoticed.
        testsupport::WriteFile(drive / "sub/TarvoSetup-V9.run", "x");
        std::vector<std::string> versions;
        for (const NPackage::InstallerFileStruct& installer :
             NPackage::FindInstallers(drive.Path())) {
            versions.push_back(installer.Version);
            // rfind with position 0 looks only at the start of the text, so this asks whether the
            // path begins with the drive's root followed by the installer prefix.
            EXPECT_EQ(installer.Path.rfind(drive.Path() + "/TarvoSetup-V", 0), 0u)
                << installer.Path;
        }
        EXPECT_EQ(versions, c.versions);
    }
}

}  // namespace
