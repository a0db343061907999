// The communication log window (offscreen platform) over log files written by the test: the
// colour of each kind of line, the line it opens at, a file of line breaks only, an overlong
// file, the horizontal extent of the widest line, and Clear.

#include <QDir>
#include <QFontMetrics>
#include <QListView>
#include <QPushButton>
#include <QtTest>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LayoutCheck.h"
#include "Qt/QtTestMain.h"
#include "UI/Setup/CommLogForm.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NLog.h"
#include "support/LogFolder.h"

namespace {

const QColor kBlack(0, 0, 0);
const QColor kGreen(0, 128, 0);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

void WriteLog(const std::string& text) {
    std::ofstream out(NLog::GetCategoryPath(NLogCategory::Dcs), std::ios::binary | std::ios::trunc);
    out << text;
}

std::vector<QColor> Colours(const TCommLogModel& model) {
    std::vector<QColor> colours;
    for (int i = 0; i < model.LineCount(); ++i) {
        colours.push_back(model.LineColour(i));
    }
    return colours;
}

}  // namespace

class CommLogFormTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    void EachLineTakesTheColourOfItsKind_data() {
        QTest::addColumn<std::string>("log");
        QTest::addColumn<std::vector<QColor>>("colours");
        QTest::newRow("a sent and a received record")
            << std::string(
                   "*** DCS Download Session Start (x) ***\r\n>>TX Packet Data 1<<\r\n"
                   "REQ=FIL\r\n>>RX Packet Data 2<<\r\nJOB=12\r\n")
            << std::vector<QColor>{kBlack, kGreen, kGreen, kRed, kRed};
        QTest::newRow("a first continuation line is black; stars win over RX")
            << std::string("JOB=1\n*** >>RX Packet Data ***\n>>FILE Packet Data 0101<<\nA=1\n")
            << std::vector<QColor>{kBlack, kBlack, kBlue, kBlue};
        QTest::newRow("the separator is black and ends the record's colour")
            << std::string(">>RX Packet Data 1<<\nA\n" + std::string(40, '=') + "\nB\n")
            << std::vector<QColor>{kRed, kRed, kBlack, kBlack};
    }
    void EachLineTakesTheColourOfItsKind() {
        QFETCH(std::string, log);
        QFETCH(std::vector<QColor>, colours);
        testsupport::LogFolder logs;
        WriteLog(log);
        TCommLogForm form(nullptr);
        form.show();
        QCOMPARE(Colours(form.GetModel()), colours);
        QCOMPARE(form.GetList()->model()->index(1, 0).data(Qt::ForegroundRole).value<QColor>(),
                 colours[1]);
    }

    // Separators at lines 5, 20 and 41 of 100: the list opens with line 42 at the top.
    void ItOpensAtTheLineAfterTheLastSeparator() {
        testsupport::LogFolder logs;
        std::string log;
        for (int line = 1; line <= 100; ++line) {
            log += line == 5 || line == 20 || line == 41 ? "=====" : "line " + std::to_string(line);
            log += "\r\n";
        }
        WriteLog(log);
        TCommLogForm form(nullptr);
        form.show();
        QCoreApplication::processEvents();
        QCOMPARE(form.GetModel().TopLine(), 41);
        QCOMPARE(form.TopVisibleLine(), 41);
        QCOMPARE(form.GetModel().Line(41), std::string_view("line 42"));
    }

    void LineBreaksAloneShowOneEmptyLineAndBlankLinesNone() {
        testsupport::LogFolder logs;
        WriteLog("\r\n\r\n\n");
        TCommLogForm form(nullptr);
        form.show();
        QCOMPARE(form.GetModel().LineCount(), 1);
        QVERIFY(form.GetModel().Line(0).empty());
        WriteLog("\r\nA\r\n\r\n\nB");
        form.Reload();
        QCOMPARE(form.GetModel().LineCount(), 2);
        QCOMPARE(form.GetModel().Line(1), std::string_view("B"));
        // Without a separator the second line is the top line.
        QCOMPARE(form.GetModel().TopLine(), 1);
    }

    // A file larger than the log writes (5 MiB): only its end is read, from a whole line, and the
    // window opens at the latest record.
    void OfAnOverlongFileOnlyTheEndIsRead() {
        testsupport::LogFolder logs;
        std::string log;
        char line[16];
        for (int n = 0; log.size() < (size_t{5} << 20); ++n) {
            std::snprintf(line, sizeof line, "old %07d\n", n);
            log += line;
        }
        log += "=====\n>>RX Packet Data 9<<\nLAST\n";
        WriteLog(log);
        TCommLogForm form(nullptr);
        form.show();
        const TCommLogModel& model = form.GetModel();
        QVERIFY(model.LineCount() <= TCommLogForm::kMaxReadBytes / 12 + 3);
        QCOMPARE(model.Line(0).size(), size_t{11});
        QCOMPARE(model.Line(0).substr(0, 4), std::string_view("old "));
        QCOMPARE(model.Line(model.LineCount() - 1), std::string_view("LAST"));
        QCOMPARE(model.Line(model.TopLine()), std::string_view(">>RX Packet Data 9<<"));
    }

    // The widest line, not the longest, sets the extent: its width and 10 pixels.
    void TheWidestLineSetsTheHorizontalExtent() {
        testsupport::LogFolder logs;
        const std::string wide(60, 'W');
        const std::string narrow(90, 'i');
        WriteLog(narrow + "\n" + wide + "\nshort\n");
        TCommLogForm form(nullptr);
        form.show();
        const QFontMetrics metrics(form.GetList()->font());
        const int expected = std::max(metrics.horizontalAdvance(QString::fromStdString(wide)),
                                      metrics.horizontalAdvance(QString::fromStdString(narrow))) +
                             10;
        QCOMPARE(form.GetModel().GetExtent(), expected);
    }

    // Clear empties the list and deletes the file; the next showing finds nothing; a missing
    // file shows an empty list.
    void ClearDeletesTheFile() {
        testsupport::LogFolder logs;
        WriteLog(">>TX Packet Data 1<<\nREQ\n");
        TCommLogForm form(nullptr);
        form.show();
        QCOMPARE(form.GetModel().LineCount(), 2);
        form.GetClearButton()->click();
        QCOMPARE(form.GetModel().LineCount(), 0);
        QVERIFY(!std::filesystem::exists(NLog::GetCategoryPath(NLogCategory::Dcs)));
        form.hide();
        form.show();
        QCOMPARE(form.GetModel().LineCount(), 0);
        const std::vector<uitest::TLayoutFinding> findings = uitest::CheckLayout(form);
        QVERIFY2(findings.empty(), uitest::DescribeLayout(findings).c_str());
    }

    // A screenshot of a filled log, for a person to look at.
    void TheWindowPassesTheLayoutCheck() {
        testsupport::LogFolder logs;
        std::string log = "*** DCS Download Session Start (12/18/2026 03:30:00) ***\r\n";
        for (int record = 0; record < 20; ++record) {
            log += std::string(40, '=') + "\r\n";
            log += record % 2 == 0 ? ">>TX Packet Data 0101<<\r\nREQ=FIL\r\nJOB=0101\r\n"
                                   : ">>RX Packet Data 0101<<\r\nJOB=0101\r\nLENS=R;L\r\n";
        }
        WriteLog(log);
        TCommLogForm form(nullptr);
        form.show();
        QCoreApplication::processEvents();
        const std::vector<uitest::TLayoutFinding> findings = uitest::CheckLayout(form);
        QVERIFY2(findings.empty(), uitest::DescribeLayout(findings).c_str());
        const QString output = QStringLiteral(TARVO_TEST_OUTPUT_DIR);
        QDir().mkpath(output);
        form.grab().save(output + "/comm-log.png");
    }
};

TARVO_QT_TEST(CommLogFormTest)

#include "CommLogFormTest.moc"
