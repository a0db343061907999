// The download window in each language of the built-in tables, as the operator's display draws
// it (Xvfb and the installed fonts), while it says it is downloading: every text fits its
// control. The pictures go to the build's test-output/backup/.

#include <QDir>
#include <QLabel>
#include <QtTest>
#include <cstdio>
#include <filesystem>
#include <string>

#include "LanguageRows.h"
#include "LayoutCheck.h"
#include "Qt/QtTestMain.h"
#include "UI/Backup/DownloadForm.h"
#include "UI/Items/Languageunit.h"
#include "UiTestSupport.h"
#include "src/utils/core/NClock.h"
#include "support/ClosedPort.h"
#include "support/LogFolder.h"
#include "support/TempDir.h"

namespace {

// The download lands under the working folder: a fresh one for as long as this lives.
class WorkingFolder {
public:
    WorkingFolder() { std::filesystem::current_path(mDir.Path()); }
    ~WorkingFolder() { std::filesystem::current_path(mPrevious); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path mPrevious = std::filesystem::current_path();
    testsupport::TempDir mDir;
};

}  // namespace

class DownloadFormLanguagesTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    void TheWindowFitsInEachLanguage_data() { uitest::AddLanguageRows(); }
    void TheWindowFitsInEachLanguage() {
        QFETCH(int, language);
        QFETCH(QString, tag);
        QVERIFY2(QGuiApplication::platformName() == "xcb",
                 "runs on the display's platform, with its fonts");
        QDir().mkpath(TARVO_TEST_OUTPUT_DIR);
        testsupport::LogFolder logs;
        WorkingFolder folder;
        uitest::LanguageScope current(language);
        TDownloadForm form(CLanguage::Current());
        form.SetServer("http://127.0.0.1:" + std::to_string(testsupport::ClosedPort()));
        auto* status = form.findChild<QLabel*>("DownloadStatusLabel");
        QVERIFY(status != nullptr);
        form.show();
        QTRY_VERIFY(!status->text().isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        form.grab().save(QString("%1/download-%2.png").arg(TARVO_TEST_OUTPUT_DIR, tag));
        const std::vector<uitest::TLayoutFinding> findings = uitest::CheckLayout(form);
        std::printf("%s: %s\n", qPrintable(tag), uitest::DescribeLayout(findings).c_str());
        // The failed download closes the window.
        QTRY_VERIFY(!form.isVisible());
        QVERIFY2(findings.empty(), uitest::DescribeLayout(findings).c_str());
    }
};

TARVO_QT_TEST(DownloadFormLanguagesTest)

#include "DownloadFormLanguagesTest.moc"
