#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "MaterialsFixture.h"
#include "src/utils/core/NClock.h"
#include "src/utils/io/NXml.h"

using testsupport::ReadFile;

namespace {

// Whether "materials.xml" on disk holds as many material groups as its "MaterialCount" says,
// numbered 1 to n.
bool FileIsConsistent(const std::string& path, std::string& why) {
    NUtils::NXmlDocument doc;
    if (doc.LoadFile(path) != NUtils::NXmlStatus::Ok) {
        why = "unreadable";
        return false;
    }
    const NUtils::NXmlElement root = doc.GetRoot("root");
    const int count = std::stoi(root.FindChild("MaterialCount").GetTextOr("-1"));
    int groups = 0;
    for (int i = 0; i < root.GetChildCount(); ++i) {
        if (root.GetChild(i).GetName().rfind("Material0", 0) == 0) {
            ++groups;
        }
    }
    why = "count " + std::to_string(count) + ", groups " + std::to_string(groups);
    for (int k = 1; k <= count; ++k) {
        if (root.FindChild(NMaterialText::MaterialId(k)).IsNull()) {
            why += ", no group " + std::to_string(k);
            return false;
        }
    }
    return count == groups;
}

}  // namespace

class MaterialsConcurrency : public MaterialsTest {
protected:
    void TearDown() override {
        mSetup.StartAutoSave(0);
        MaterialsTest::TearDown();
        NUtils::NClock::SetSpeed(1.0);
    }
};

TEST_F(MaterialsConcurrency, AutoSaveNeverWritesAHalfRenumberedCatalogue) {
    Build();
    for (int n = 1; n <= 3; ++n) {
        AddMaterial(n, "M" + std::to_string(n), 11 + 3 * (n - 1));
    }
    ASSERT_TRUE(mSetup.SaveFiles(false));
    // A reader that looks at the file on disk all the time, as a crash would leave it.
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::string firstProblem;
    std::thread watcher([&] {
        while (!stop.load()) {
            std::string why;
            if (!FileIsConsistent(PathOf("materials.xml"), why) && firstProblem.empty()) {
                firstProblem = why;
            }
            ++reads;
        }
    });
    // Save every clock second, 250 times faster than real time.
    NUtils::NClock::SetSpeed(250.0);
    mSetup.StartAutoSave(1);
    for (int round = 0; round < 2; ++round) {
        Materials().CreateMaterial(-1, 1 + round);
        Materials().RemoveMaterial(1 + round);
    }
    stop.store(true);
    watcher.join();
    EXPECT_TRUE(firstProblem.empty()) << firstProblem;
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(Materials().GetMaterialCount(), 3u);
}

// The catalogue is made at start while other parts' saves may run (the auto-save, a setting
// changed on another thread). A save between making the materials and reading their file would
// write them back with their construction values, the names empty, over the stored ones.
TEST_F(MaterialsConcurrency, ASaveDuringTheCataloguesStartNeverOverwritesItsFile) {
    const std::string defaults =
        "<?xml version=\"1.0\"?>\n<root>\n<Type name=\"Standard\">"
        "<Material001><ID valid=\"yes\" empty=\"no\">1</ID>"
        "<Name valid=\"yes\" empty=\"no\">CR-39</Name></Material001>"
        "<Material002><ID valid=\"yes\" empty=\"no\">2</ID>"
        "<Name valid=\"yes\" empty=\"no\">Trivex</Name></Material002></Type>\n</root>\n";
    testsupport::WriteFile(PathOf("MaterialDefaults.xml"), defaults);
    std::atomic<bool> stop{false};
    std::thread saver([&] {
        while (!stop.load()) {
            mSetup.SaveFiles(true);
        }
    });
    // Even rounds build from the defaults, odd rounds read the file the round before saved.
    std::string problem;
    for (int round = 0; round < 20 && problem.empty(); ++round) {
        if (round % 2 == 0) {
            std::filesystem::remove(PathOf("materials.xml"));
        }
        Build();
        const NListOfMaterials& list = Materials();
        if (list.GetMaterialCount() != 2 || list.GetMaterialAt(0)->mName.GetValue() != "CR-39" ||
            list.GetMaterialAt(1)->mName.GetValue() != "Trivex") {
            problem = "round " + std::to_string(round) + ": " +
                      std::to_string(list.GetMaterialCount()) + " materials, first named \"" +
                      (list.GetMaterialCount() > 0 ? list.GetMaterialAt(0)->mName.GetValue()
                                                   : std::string()) +
                      "\"";
        }
        // The program's last save, at its end.
        ASSERT_TRUE(mSetup.SaveFiles(true));
        mTools.reset();
    }
    stop.store(true);
    saver.join();
    EXPECT_TRUE(problem.empty()) << problem;
}
