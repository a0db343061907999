// The bar-code reader: lines read from a scanner over a socat pty pair, the time-out of a
// reading, a line too long for a bar code, the PLC's value as source, a missing port, and the
// reader's thread ending when the reader goes.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "AutomationRig.h"
#include "platform/simtime/SimTime.h"
#include "src/machine/parts/NBarCodeReader.h"
#include "support/PtyPair.h"

class BarCodeReaderTest : public testsupport::AutomationRig {
protected:
    // Triggers a reading and answers its notification (0 when none came in time). The scanned
    // line travels through socat in real time: while it does, the rig's time may pass at most
    // a third of the reading's time-out, however slowly socat runs.
    NHint Read(NBarCodeReader& reader, const std::string& scanned) {
        const size_t before = mReadings.Count();
        reader.Trigger();
        std::optional<simtime::Pacer> inFlight;
        if (!scanned.empty()) {
            NUtils::NClock::Sleep(100);
            inFlight.emplace("scanned line", 0, int64_t{NBarCodeReader::kReadTimeOutMs} * 1000 / 3);
            EXPECT_TRUE(mPair->Write(scanned));
        }
        if (!Eventually([&] { return mReadings.Count() > before; })) {
            return 0;
        }
        return mReadings.Hints().back();
    }
    std::unique_ptr<NBarCodeReader> OpenReader() {
        mPair = std::make_unique<testsupport::PtyPair>(mDir.Path());
        if (!mPair->IsReady()) {
            return nullptr;
        }
        auto reader = std::make_unique<NBarCodeReader>(&mLink, mPair->DevicePath());
        reader->Attach(&mReadings);
        EXPECT_TRUE(Eventually([&] { return reader->IsPortOpen(); }));
        return reader;
    }

    testsupport::Recorder mReadings;
    testsupport::TempDir mDir;
    std::unique_ptr<testsupport::PtyPair> mPair;
};

TEST_F(BarCodeReaderTest, ReadsALineFromTheScanner) {
    auto reader = OpenReader();
    if (!reader) {
        GTEST_SKIP() << "socat not available";
    }
    EXPECT_EQ(Read(*reader, "12345\r\n"), NBarCodeReader::kBarcodeRead);
    EXPECT_EQ(reader->GetLastBarcode(), "12345");
    EXPECT_TRUE(mMachine.Called("TriggerBarcode")) << "the scanner is switched on first";
    // The line feed left over is skipped by the next reading.
    EXPECT_EQ(Read(*reader, "678\r"), NBarCodeReader::kBarcodeRead);
    EXPECT_EQ(reader->GetLastBarcode(), "678");
    reader->Detach(&mReadings);
}

TEST_F(BarCodeReaderTest, NothingScannedIsNoBarcodeAndKeepsTheLastOne) {
    auto reader = OpenReader();
    if (!reader) {
        GTEST_SKIP() << "socat not available";
    }
    reader->SetLastBarcode("4711");
    EXPECT_EQ(Read(*reader, ""), NBarCodeReader::kNoBarcode);
    EXPECT_EQ(Read(*reader, "99"), NBarCodeReader::kNoBarcode) << "a line never ended";
    EXPECT_EQ(reader->GetLastBarcode(), "4711");
    reader->Detach(&mReadings);
}

TEST_F(BarCodeReaderTest, RefusesALineLongerThanTheBuffer) {
    auto reader = OpenReader();
    if (!reader) {
        GTEST_SKIP() << "socat not available";
    }
    EXPECT_EQ(Read(*reader, std::string(100, '7') + "\r"), NBarCodeReader::kNoBarcode);
    EXPECT_EQ(reader->GetLastBarcode(), "") << "a cut bar code would name another job";
    EXPECT_EQ(Read(*reader, std::string(NBarCodeReader::kMaxLength, '8') + "\r"),
              NBarCodeReader::kBarcodeRead);
    EXPECT_EQ(reader->GetLastBarcode().size(), NBarCodeReader::kMaxLength);
    reader->Detach(&mReadings);
}

TEST_F(BarCodeReaderTest, TakesThePlcsValueWhenToldTo) {
    auto reader = OpenReader();
    if (!reader) {
        GTEST_SKIP() << "socat not available";
    }
    reader->SetSerialSource(false);
    mMachine.SetState("GetBarcode", 4711);
    EXPECT_EQ(Read(*reader, ""), NBarCodeReader::kBarcodeRead);
    EXPECT_EQ(reader->GetLastBarcode(), "4711");
    reader->Detach(&mReadings);
}

TEST_F(BarCodeReaderTest, MissingPortIsLoggedOnceAndTheThreadStillEnds) {
    NBarCodeReader reader(&mLink, mDir.Path() + "/missing");
    Settle(1000);
    reader.Trigger();
    EXPECT_FALSE(reader.IsPortOpen());
    EXPECT_TRUE(reader.Stop()) << "the reader's thread stops and joins";
    EXPECT_FALSE(reader.IsRunning());
    const std::string log = SysLog();
    const auto first = log.find("Unable to open barcode port Error Code: 2");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find("Unable to open barcode port", first + 1), std::string::npos);
}
