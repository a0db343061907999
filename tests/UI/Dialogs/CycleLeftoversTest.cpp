// What a cycle leaves on disk as the job screen meets it: the final tool path read back from
// the job's document, the NC programs deleted before a start, and the free-space check.

#include <QtTest>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "JobScreen/JobScreenFixture.h"
#include "Qt/QtTestMain.h"
#include "UI/Dialogs/CycleLeftovers.h"
#include "src/utils/core/NClock.h"
#include "src/utils/geometry/NAngle.h"

namespace fs = std::filesystem;

namespace {

// Paths are relative to the current directory. An existing file is replaced, and the stream closes
// at the end of its statement, so the text can be read back as soon as this returns.
void WriteFile(const fs::path& path, const std::string& text) {
    if (path.has_parent_path()) {
        // A bare name such as outside.xml has an empty parent path, so there is no folder to
        // create for it.
        fs::create_directories(path.parent_path());
    }
    std::ofstream(path) << text;
}

// A job document whose eye holds the final tool path elements given.
std::string JobDocument(const std::string& eye, const std::string& finalToolPath) {
    // The eye serves as an element name, Right or Left, so a document holds a path for one eye
    // only.
    return "<?xml version=\"1.0\"?>\n<Job><Number>77</Number><ToolPath><" + eye +
           "><FinalToolPath>" + finalToolPath + "</FinalToolPath></" + eye + "></ToolPath></Job>\n";
}

// The radius lists start at 10, 20 and 30, so a value read from the wrong list shows up in the
// comparisons. Angles are in degrees, one of them negative.
const char* kThreePoints =
    "<Count>3</Count><Radius>10.000;11.000;12.000;</Radius><Angle>0.000;90.000;180.000;</Angle>"
    "<BaseR>20;21;22;</BaseR><BaseA>0;-90;45;</BaseA><FinalR>30;31;32;</FinalR>"
    "<FinalA>10;20;30;</FinalA><Z>-1.5;0.25;2;</Z>";

}  // namespace

// The tests leave their files in place, so each one first writes the documents it expects to find.
class CycleLeftoversTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this before each test function and again before each data row.
    void init() { NUtils::NClock::SetSpeed(1.0); }

    // The eye travels as the character code of R or L. The points column is both the expected
    // return value and the expected size of the vector.
    void FinalToolPathOfTheActiveEye_data() {
        QTest::addColumn<QString>("document");
        QTest::addColumn<int>("eye");
        QTest::addColumn<int>("points");
        const QString right = QString::fromStdString(JobDocument("Right", kThreePoints));
        QTest::newRow("right eye, three points") << right << int('R') << 3;
        QTest::newRow("the left eye has none") << right << int('L') << 0;
        QTest::newRow("no ToolPath") << QString("<Job><Number>77</Number></Job>") << int('R') << 0;
        QTest::newRow("no FinalToolPath")
            << QString("<Job><ToolPath><Right><Phase/></Right></ToolPath></Job>") << int('R') << 0;
        // The count decides here: a radius is present, yet no point is made.
        QTest::newRow("Count 0") << QString::fromStdString(
                                        JobDocument("Left", "<Count>0</Count><Radius>1;</Radius>"))
                                 << int('L') << 0;
        // Without a count the two radii are not counted instead; the result is empty.
        QTest::newRow("no Count") << QString::fromStdString(
                                         JobDocument("Left", "<Radius>1;2;</Radius>"))
                                  << int('L') << 0;
        // The smaller of the count and the longest list wins: 2000000000 against four radii and
        // two angles gives 4 points, so a wild count cannot size the vector.
        QTest::newRow("Count beyond every list is bounded by the longest")
            << QString::fromStdString(
                   JobDocument("Right",
                               "<Count>2000000000</Count><Radius>1;2;3;4;</Radius>"
                               "<Angle>5;6;</Angle>"))
            << int('R') << 4;
        QTest::newRow("a damaged document") << QString("<Job><ToolPath>") << int('R') << 0;
    }
    void FinalToolPathOfTheActiveEye() {
        QFETCH(QString, document);
        QFETCH(int, eye);
        QFETCH(int, points);
        WriteFile("previousjobs/77.xml", document.toStdString());
        // Five points are there beforehand, so the size check also proves that old points go, even
        // when nothing is loaded.
        std::vector<NPoint> path(5);
        QCOMPARE(NCycleLeftovers::LoadFinalToolPath("previousjobs", "77", eye, path),
                 static_cast<size_t>(points));
        QCOMPARE(path.size(), static_cast<size_t>(points));
    }

    // Radii and angles in degrees become points with angles in radians; every value of a point
    // comes from the same place of its list, and a short list reads 0.
    void FinalToolPathValues() {
        WriteFile("previousjobs/77.xml", JobDocument("Right", kThreePoints));
        std::vector<NPoint> path;
        QCOMPARE(NCycleLeftovers::LoadFinalToolPath("previousjobs", "77", 'R', path), size_t{3});
        const double expectedAngles[] = {0.0, kPi / 2.0, kPi};
        for (size_t i = 0; i < 3; ++i) {
            QCOMPARE(path[i].GetRadius(), 10.0 + static_cast<double>(i));
            // An absolute tolerance is used because the angles are converted and one expected
            // value is 0, where a relative comparison would demand an exact match.
            QVERIFY(std::abs(path[i].GetAngle() - expectedAngles[i]) < 1e-12);
            QCOMPARE(path[i].GetBaseRadius(), 20.0 + static_cast<double>(i));
            QCOMPARE(path[i].GetFinalRadius(), 30.0 + static_cast<double>(i));
        }
        // The second base angle is -90 degrees, so adding half of pi must give about 0; a lost
        // sign would give pi.
        QVERIFY(std::abs(path[1].GetBaseAngle() + kPi / 2.0) < 1e-12);
        QVERIFY(std::abs(path[2].GetFinalAngle() - kPi / 6.0) < 1e-12);
        QCOMPARE(path[0].GetZ(), -1.5);
        QCOMPARE(path[1].GetZ(), 0.25);

        // The vector still holds the three points of the first load. Z lists one value and the
        // angles are missing, so the zeros below also prove that the earlier 0.25 and pi were not
        // kept.
        WriteFile("previousjobs/78.xml",
                  JobDocument("Left", "<Count>3</Count><Radius>1;2;3;</Radius><Z>7;</Z>"));
        QCOMPARE(NCycleLeftovers::LoadFinalToolPath("previousjobs", "78", 'L', path), size_t{3});
        QCOMPARE(path[2].GetRadius(), 3.0);
        QCOMPARE(path[0].GetZ(), 7.0);
        QCOMPARE(path[1].GetZ(), 0.0);
        QCOMPARE(path[2].GetAngle(), 0.0);
    }

    // The job number reaches the file name only through the sanitizer: a number with a path in
    // it never reads a document outside the folder.
    void FinalToolPathJobNumberStaysInItsFolder() {
        // This document is valid and lies just beside the folder, so a number used unchanged as a
        // path would find it and return 3 points instead of 0.
        WriteFile("outside.xml", JobDocument("Right", kThreePoints));
        fs::create_directories("previousjobs");
        std::vector<NPoint> path;
        QCOMPARE(NCycleLeftovers::LoadFinalToolPath("previousjobs", "../outside", 'R', path),
                 size_t{0});
        QCOMPARE(NCycleLeftovers::LoadFinalToolPath("previousjobs", "", 'R', path), size_t{0});
    }

    void DeletesTheNcProgramsOnly() {
        for (const char* name : {"mnt/job1.cnc", "mnt/Reset.cnc", "mnt/probe_data.txt",
                                 "mnt/keep.cnc.bak", "mnt/sub/deep.cnc"}) {
            WriteFile(name, "G0 X0\n");
        }
        // Two of the five files count: the others have a different last extension or lie in a
        // subfolder.
        QCOMPARE(NCycleLeftovers::DeleteNcPrograms("mnt/"), size_t{2});
        QVERIFY(!fs::exists("mnt/job1.cnc"));
        QVERIFY(!fs::exists("mnt/Reset.cnc"));
        QVERIFY(fs::exists("mnt/probe_data.txt"));
        QVERIFY(fs::exists("mnt/keep.cnc.bak"));
        QVERIFY2(fs::exists("mnt/sub/deep.cnc"), "only the folder's own programs go");
        // A missing folder is an ordinary case that deletes nothing.
        QCOMPARE(NCycleLeftovers::DeleteNcPrograms("no-such-folder/"), size_t{0});
    }

    // A false known makes the query return no value, asked tells whether the query must be called
    // at all, and reported is the expected error code, with 0 for none.
    void DiskSpaceForAStart_data() {
        QTest::addColumn<bool>("simulator");
        QTest::addColumn<bool>("known");
        QTest::addColumn<qulonglong>("bytes");
        QTest::addColumn<bool>("enough");
        QTest::addColumn<int>("reported");
        QTest::addColumn<bool>("asked");
        // The limit is 200000000 bytes and is itself enough; one byte less is refused with error
        // 6411.
        QTest::newRow("exactly 200 MB") << false << true << 200000000ULL << true << 0 << true;
        QTest::newRow("one byte less") << false << true << 199999999ULL << false << 6411 << true;
        QTest::newRow("plenty") << false << true << 50000000000ULL << true << 0 << true;
        // An unknown amount refuses the start too, but without reporting an error.
        QTest::newRow("the system cannot tell") << false << false << 0ULL << false << 0 << true;
        // With the simulator even 0 bytes pass, because the query is never called.
        QTest::newRow("the simulator stands in") << true << true << 0ULL << true << 0 << false;
    }
    void DiskSpaceForAStart() {
        QFETCH(bool, simulator);
        QFETCH(bool, known);
        QFETCH(qulonglong, bytes);
        QFETCH(bool, enough);
        QFETCH(int, reported);
        QFETCH(bool, asked);
        jobtest::RecordingErrors errors;
        bool wasAsked = false;
        std::string askedPath;
        // This replaces the real disk query, so the rows do not depend on the space of the machine
        // running them.
        const auto query = [&](const std::string& path) -> std::optional<uint64_t> {
            wasAsked = true;
            askedPath = path;
            return known ? std::optional<uint64_t>(bytes) : std::nullopt;
        };
        QCOMPARE(NCycleLeftovers::HasEnoughDiskSpace("mnt/", simulator, query), enough);
        QCOMPARE(wasAsked, asked);
        if (asked) {
            QCOMPARE(askedPath, std::string("mnt/"));
        }
        QCOMPARE(errors.codes.size(), reported != 0 ? size_t{1} : size_t{0});
        if (reported != 0) {
            QCOMPARE(errors.codes[0], reported);
        }
    }

    // The NC folder may not exist yet: its space is that of the folder it will be made in.
    void FreeBytesOfAFolderNotMadeYet() {
        const auto here = NCycleLeftovers::FreeBytesAt(".");
        const auto later = NCycleLeftovers::FreeBytesAt("not/made/yet/");
        QVERIFY(here.has_value());
        QVERIFY(later.has_value());
        // Asking for the space must not create the folder as a side effect.
        QVERIFY(!fs::exists("not"));
    }
};

TARVO_QT_TEST(CycleLeftoversTest)
#include "CycleLeftoversTest.moc"
