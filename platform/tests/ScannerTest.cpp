// The device manager over the scanner library's `test` backend, configured
// through a private SANE_CONFIG_DIR (no system file is read or touched). The
// library starts once per process, so pictures of other configurations are
// taken in child processes (death tests run as fresh programs). Pictures are
// compared with what the library's own `scanimage` writes for the same
// device and settings.

#include "platform/Scanner.h"

#include "platform/DialogScript.h"
#include "platform/tests/DialogScriptTestSupport.h"
#include "platform/MessageQueue.h"
#include "platform/Sync.h"
#include "platform/tests/GuiTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace plat;

constexpr char kBaseConf[] = "number_of_devices 2\nmode Color\nresolution 50.0\ntest-picture \"Color pattern\"\n";

using testsupport::TempFolder;
using testsupport::UseDialogScript;
using testsupport::UseNoDialogScript;

// A library configuration that offers only the test backend, with `conf` as
// its test.conf; the folder ends in '/'.
void WriteConfig(const std::string& folder, const std::string& conf) {
    std::ofstream(folder + "dll.conf") << "test\n";
    std::ofstream(folder + "test.conf") << conf;
}
void WriteConfig(const TempFolder& folder, const std::string& conf) { WriteConfig(folder.Path(), conf); }

// The configuration of this process; made before the library starts.
TempFolder* gConfig = nullptr;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Calls into the manager as an application would.
class ManagerCalls {
public:
    ManagerCalls() : fEntry(LoadScanManager()) { std::strcpy(fApplication.productName, "scanner test"); }

    bool Loaded() const { return fEntry != nullptr; }
    uint16_t Call(ScanIdentity* destination, uint32_t group, uint16_t dataType, uint16_t message, void* data) {
        return fEntry ? fEntry(&fApplication, destination, group, dataType, message, data) : kScanFailure;
    }
    uint16_t Manager(uint16_t dataType, uint16_t message, void* data) {
        return Call(nullptr, kScanGroupControl, dataType, message, data);
    }
    uint16_t Condition() {
        ScanStatus status;
        Call(nullptr, kScanGroupControl, kScanDataStatus, kScanMsgGet, &status);
        return status.conditionCode;
    }
    uint16_t OpenManager() { return Manager(kScanDataParent, kScanMsgOpenManager, &fParent); }
    uint16_t CloseManager() { return Manager(kScanDataParent, kScanMsgCloseManager, &fParent); }
    // Opens the source of that product name (empty: the default one).
    uint16_t OpenSource(const char* name = "") {
        fSource = ScanIdentity{};
        std::strcpy(fSource.productName, name);
        return Manager(kScanDataIdentity, kScanMsgOpenSource, &fSource);
    }
    uint16_t CloseSource() { return Manager(kScanDataIdentity, kScanMsgCloseSource, &fSource); }
    uint16_t Enable(bool showUi = true) {
        fInterface = ScanUserInterface{showUi ? uint16_t{1} : uint16_t{0}, 1, kNoWindow};
        return Call(&fSource, kScanGroupControl, kScanDataUserInterface, kScanMsgEnableSource, &fInterface);
    }
    uint16_t Disable() {
        return Call(&fSource, kScanGroupControl, kScanDataUserInterface, kScanMsgDisableSource, &fInterface);
    }
    // Reads this thread's queue, offering every message to the source, until
    // the source recognises one; answers what it asked for (0xFFFF: nothing
    // came).
    uint16_t NextSourceEvent() {
        Message message;
        while (PeekNextMessage(message)) {
            ScanEvent event{&message, kScanMsgNull};
            if (Call(&fSource, kScanGroupControl, kScanDataEvent, kScanMsgProcessEvent, &event) == kScanSourceEvent) {
                return event.message;
            }
        }
        return 0xFFFF;
    }
    uint16_t Transfer(std::vector<uint8_t>& dib) {
        return Call(&fSource, kScanGroupImage, kScanDataImageNativeTransfer, kScanMsgGet, &dib);
    }
    uint16_t EndTransfer() {
        ScanPendingTransfers pending{1, 0};
        const uint16_t result = Call(&fSource, kScanGroupControl, kScanDataPendingTransfers, kScanMsgEndTransfer, &pending);
        fPending = pending.count;
        return result;
    }

    ScanIdentity fApplication;
    ScanIdentity fSource;
    ScanUserInterface fInterface;
    WindowHandle fParent = kNoWindow;
    uint16_t fPending = 0xFFFF;

private:
    ScanManagerEntry fEntry;
};

// --- Pictures -------------------------------------------------------------------------------

// A picture as 8-bit samples from the top row down, 1 or 3 a pixel.
struct Samples {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<uint8_t> data;
};

// What scanimage writes (P4, P5 or P6; 16-bit samples cut to their high byte,
// set bits of P4 black).
bool ReadPnm(const std::string& bytes, Samples& out) {
    std::istringstream in(bytes);
    std::string magic;
    in >> magic;
    auto skip = [&] {
        for (;;) {
            in >> std::ws;
            if (in.peek() != '#') return;
            std::string comment;
            std::getline(in, comment);
        }
    };
    int maxValue = 1;
    skip();
    in >> out.width;
    skip();
    in >> out.height;
    if (magic != "P4") {
        skip();
        in >> maxValue;
    }
    in.get();
    if (!in || out.width <= 0 || out.height <= 0) return false;
    out.channels = magic == "P6" ? 3 : 1;
    const size_t offset = static_cast<size_t>(in.tellg());
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + offset;
    const size_t available = bytes.size() - offset;
    const size_t count = static_cast<size_t>(out.width) * out.height * out.channels;
    out.data.resize(count);
    if (magic == "P4") {
        const size_t stride = (static_cast<size_t>(out.width) + 7) / 8;
        if (available < stride * out.height) return false;
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                out.data[static_cast<size_t>(y) * out.width + x] = (p[y * stride + x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
        return true;
    }
    const size_t sampleBytes = maxValue > 255 ? 2 : 1;
    if (available < count * sampleBytes) return false;
    for (size_t i = 0; i < count; ++i) out.data[i] = p[i * sampleBytes]; // big-endian: high byte first
    return true;
}

uint32_t Little(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + i];
    return v;
}

// The DIB's picture, checking its layout on the way: 40-byte header, a grey
// colour table for 8-bit pictures, rows bottom-up padded to 4 bytes.
::testing::AssertionResult ReadDib(const std::vector<uint8_t>& dib, Samples& out) {
    if (dib.size() < 40 || Little(dib, 0, 4) != 40) return ::testing::AssertionFailure() << "no info header";
    out.width = static_cast<int>(Little(dib, 4, 4));
    out.height = static_cast<int>(Little(dib, 8, 4));
    const uint32_t bits = Little(dib, 14, 2);
    if (Little(dib, 12, 2) != 1 || Little(dib, 16, 4) != 0) return ::testing::AssertionFailure() << "planes or compression";
    if (bits != 8 && bits != 24) return ::testing::AssertionFailure() << "bits " << bits;
    out.channels = bits == 8 ? 1 : 3;
    const size_t palette = bits == 8 ? 1024 : 0;
    if (bits == 8) {
        if (Little(dib, 32, 4) != 256) return ::testing::AssertionFailure() << "colours used";
        for (uint32_t i = 0; i < 256; ++i)
            if (Little(dib, 40 + 4 * i, 4) != (i | i << 8 | i << 16)) return ::testing::AssertionFailure() << "palette " << i;
    }
    const size_t stride = (static_cast<size_t>(out.width) * out.channels + 3) & ~size_t{3};
    if (dib.size() != 40 + palette + stride * out.height || Little(dib, 20, 4) != stride * out.height) {
        return ::testing::AssertionFailure() << "size " << dib.size() << " for " << out.width << " x " << out.height;
    }
    out.data.resize(static_cast<size_t>(out.width) * out.height * out.channels);
    for (int y = 0; y < out.height; ++y) {
        const uint8_t* row = dib.data() + 40 + palette + stride * (out.height - 1 - y);
        for (int x = 0; x < out.width; ++x) {
            uint8_t* to = out.data.data() + (static_cast<size_t>(y) * out.width + x) * out.channels;
            if (out.channels == 1) {
                to[0] = row[x];
            } else {
                to[0] = row[3 * x + 2];
                to[1] = row[3 * x + 1];
                to[2] = row[3 * x];
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// The picture scanimage takes from test:0 of the configuration folder (ending
// in '/').
bool ScanImage(const std::string& configFolder, const std::string& arguments, Samples& out) {
    const std::string file = configFolder + "scanimage.pnm";
    const std::string command = "SANE_CONFIG_DIR='" + configFolder + "' timeout 180 scanimage -d test:0 --format=pnm " +
                                arguments + " > '" + file + "' 2>/dev/null";
    return std::system(command.c_str()) == 0 && ReadPnm(ReadFile(file), out);
}

::testing::AssertionResult SamePicture(const Samples& expected, const Samples& actual) {
    if (expected.width != actual.width || expected.height != actual.height || expected.channels != actual.channels) {
        return ::testing::AssertionFailure() << "expected " << expected.width << " x " << expected.height << " x "
                                             << expected.channels << ", got " << actual.width << " x " << actual.height
                                             << " x " << actual.channels;
    }
    for (size_t i = 0; i < expected.data.size(); ++i) {
        if (expected.data[i] != actual.data[i]) {
            return ::testing::AssertionFailure() << "sample " << i << ": expected " << int(expected.data[i]) << ", got "
                                                 << int(actual.data[i]);
        }
    }
    return ::testing::AssertionSuccess();
}

// Opens test:0, scans with the scripted answer and returns the DIB.
::testing::AssertionResult AcquireScripted(ManagerCalls& calls, std::vector<uint8_t>& dib) {
    if (calls.OpenManager() != kScanSuccess) return ::testing::AssertionFailure() << "open manager";
    if (calls.OpenSource() != kScanSuccess) return ::testing::AssertionFailure() << "open source";
    if (calls.Enable() != kScanSuccess) return ::testing::AssertionFailure() << "enable";
    const uint16_t event = calls.NextSourceEvent();
    if (event != kScanMsgTransferReady) return ::testing::AssertionFailure() << "event " << event;
    const uint16_t result = calls.Transfer(dib);
    if (result != kScanTransferDone) return ::testing::AssertionFailure() << "transfer " << result;
    if (calls.EndTransfer() != kScanSuccess || calls.fPending != 0) return ::testing::AssertionFailure() << "end transfer";
    if (calls.Disable() != kScanSuccess || calls.CloseSource() != kScanSuccess || calls.CloseManager() != kScanSuccess) {
        return ::testing::AssertionFailure() << "closing";
    }
    return ::testing::AssertionSuccess();
}

// Every test leaves the manager closed and the script off.
// The manager open and a scripted source enabled with a transfer ready.
::testing::AssertionResult ReadyToTransfer(ManagerCalls& calls) {
    if (calls.OpenManager() != kScanSuccess) return ::testing::AssertionFailure() << "the manager does not open";
    if (calls.OpenSource() != kScanSuccess) return ::testing::AssertionFailure() << "the source does not open";
    if (calls.Enable() != kScanSuccess) return ::testing::AssertionFailure() << "the source is not enabled";
    if (calls.NextSourceEvent() != kScanMsgTransferReady) return ::testing::AssertionFailure() << "no transfer ready";
    return ::testing::AssertionSuccess();
}

// Holds the device thread in a job until the returned event is set; calls
// waiting for the thread meanwhile give up after 100 ms.
std::shared_ptr<Event> HoldScanThread() {
    SetScanTimeoutForTesting(100);
    auto release = std::make_shared<Event>(EventReset::kManual);
    RunOnScanThreadForTesting([release] { release->Wait(testsupport::kHangMs); });
    return release;
}

// True once the device thread has worked through everything queued for it.
bool DrainScanThread() {
    auto drained = std::make_shared<Event>(EventReset::kManual);
    RunOnScanThreadForTesting([drained] { drained->Set(); });
    return drained->Wait(testsupport::kHangMs);
}

// Lets the held thread go; true once it has worked through what waited for it.
bool ReleaseScanThread(Event& release) {
    release.Set();
    return DrainScanThread();
}

class Scanner : public testsupport::GuardedTest {
protected:
    // The test's device sessions end with it: nothing it queued for the
    // device thread is still running when the next test, or the program's
    // end, comes.
    void TearDown() override {
        FreeScanManager();
        EXPECT_TRUE(DrainScanThread());
        UseNoDialogScript();
        SetScanTimeoutForTesting(0);
    }
    TempFolder fFolder;
};

TEST_F(Scanner, ListsTheDevicesWithUniqueProductNamesAndADefault) {
    ManagerCalls calls;
    ASSERT_TRUE(calls.Loaded());
    ScanIdentity identity;
    EXPECT_EQ(calls.Manager(kScanDataIdentity, kScanMsgGetFirst, &identity), kScanFailure) << "manager not open";
    EXPECT_EQ(calls.Condition(), kScanConditionSequenceError);
    EXPECT_EQ(calls.Condition(), kScanConditionSuccess) << "reading the condition resets it";

    ASSERT_EQ(calls.OpenManager(), kScanSuccess);
    EXPECT_EQ(calls.OpenManager(), kScanFailure) << "already open";
    std::vector<std::string> names;
    for (uint16_t r = calls.Manager(kScanDataIdentity, kScanMsgGetFirst, &identity); r == kScanSuccess;
         r = calls.Manager(kScanDataIdentity, kScanMsgGetNext, &identity)) {
        names.push_back(identity.productName);
        EXPECT_EQ(identity.id, names.size());
        EXPECT_STREQ(identity.manufacturer, "Noname");
        EXPECT_EQ(identity.supportedGroups, kScanGroupsControlAndImage);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"frontend-tester (test:0)", "frontend-tester (test:1)"}));
    EXPECT_EQ(calls.Manager(kScanDataIdentity, kScanMsgGetNext, &identity), kScanEndOfList);
    ASSERT_EQ(calls.Manager(kScanDataIdentity, kScanMsgGetDefault, &identity), kScanSuccess);
    EXPECT_STREQ(identity.productName, "frontend-tester (test:0)");
    EXPECT_EQ(calls.CloseManager(), kScanSuccess);
}

TEST_F(Scanner, CallsOutOfOrderFailWithASequenceError) {
    ManagerCalls calls;
    ASSERT_EQ(calls.OpenManager(), kScanSuccess);
    EXPECT_EQ(calls.OpenSource("no such scanner"), kScanFailure);
    EXPECT_EQ(calls.Condition(), kScanConditionNoSource);
    ASSERT_EQ(calls.OpenSource("frontend-tester (test:1)"), kScanSuccess);
    EXPECT_EQ(calls.fSource.id, 2u);
    ScanIdentity second;
    EXPECT_EQ(calls.Manager(kScanDataIdentity, kScanMsgOpenSource, &second), kScanFailure) << "one source at a time";
    EXPECT_EQ(calls.Condition(), kScanConditionMaxConnections);

    std::vector<uint8_t> dib{1, 2, 3};
    EXPECT_EQ(calls.Transfer(dib), kScanFailure) << "not enabled";
    EXPECT_TRUE(dib.empty());
    EXPECT_EQ(calls.Condition(), kScanConditionSequenceError);
    EXPECT_EQ(calls.Disable(), kScanFailure);
    EXPECT_EQ(calls.EndTransfer(), kScanFailure);
    EXPECT_EQ(calls.CloseManager(), kScanFailure) << "a source is open";

    ScanIdentity other = calls.fSource;
    other.id = 99;
    EXPECT_EQ(calls.Call(&other, kScanGroupControl, kScanDataUserInterface, kScanMsgEnableSource, &calls.fInterface),
              kScanFailure);
    EXPECT_EQ(calls.Condition(), kScanConditionBadDestination);

    EXPECT_EQ(calls.CloseSource(), kScanSuccess);
    EXPECT_EQ(calls.CloseManager(), kScanSuccess);
}

TEST_F(Scanner, AScriptedScanDeliversTheDevicesPictureAsABottomUpDib) {
    UseDialogScript(fFolder, "scanner scan\n");
    ManagerCalls calls;
    std::vector<uint8_t> dib;
    ASSERT_TRUE(AcquireScripted(calls, dib));
    Samples ours, theirs;
    ASSERT_TRUE(ReadDib(dib, ours));
    EXPECT_EQ(ours.channels, 3);
    EXPECT_EQ(Little(dib, 24, 4), 1969u) << "50 dpi in pixels per metre";
    ASSERT_TRUE(ScanImage(gConfig->Path(), "--mode Color --resolution 50", theirs));
    EXPECT_TRUE(SamePicture(theirs, ours));
    EXPECT_EQ(ReadFile(fFolder.File("log")),
              "scanner source=\"frontend-tester (test:0)\" resolution=50 mode=\"Color\" -> scan\n");
}

TEST_F(Scanner, TheScriptChoosesResolutionAndModeAndTheImageInfoTellsThem) {
    // On test:1: a device keeps its settings, and other tests expect test:0's
    // own.
    UseDialogScript(fFolder, "scanner scan resolution=75 mode=gray\n");
    ManagerCalls calls;
    ASSERT_EQ(calls.OpenManager(), kScanSuccess);
    ASSERT_EQ(calls.OpenSource("frontend-tester (test:1)"), kScanSuccess);
    ASSERT_EQ(calls.Enable(), kScanSuccess);
    ASSERT_EQ(calls.NextSourceEvent(), kScanMsgTransferReady);
    ScanImageInfo info;
    ASSERT_EQ(calls.Call(&calls.fSource, kScanGroupImage, kScanDataImageInfo, kScanMsgGet, &info), kScanSuccess);
    EXPECT_EQ(info.xResolution, 75.0f);
    EXPECT_EQ(info.pixelType, kScanPixelGray);
    EXPECT_EQ(info.bitsPerPixel, 8);
    std::vector<uint8_t> dib;
    ASSERT_EQ(calls.Transfer(dib), kScanTransferDone);
    Samples ours, theirs;
    ASSERT_TRUE(ReadDib(dib, ours));
    EXPECT_EQ(ours.width, info.imageWidth);
    EXPECT_EQ(ours.height, info.imageLength);
    ASSERT_TRUE(ScanImage(gConfig->Path(), "--mode Gray --resolution 75", theirs)); // test:0 looks the same
    EXPECT_TRUE(SamePicture(theirs, ours));
    EXPECT_EQ(ReadFile(fFolder.File("log")),
              "scanner source=\"frontend-tester (test:1)\" resolution=75 mode=\"Gray\" -> scan\n");
}

TEST_F(Scanner, ACancelOrAnAnswerTheSourceDoesNotOfferAsksToClose) {
    struct Case {
        const char* script;
        const char* log;
    };
    const Case cases[] = {
        {"scanner cancel\n", "scanner source=\"frontend-tester (test:0)\" resolution=50 mode=\"Color\" -> cancel\n"},
        {"scanner scan resolution=77\n",
         "scanner source=\"frontend-tester (test:0)\" resolution=50 mode=\"Color\" -> cancel "
         "(script: resolution 77 not offered)\n"},
        {"scanner scan mode=Infrared\n",
         "scanner source=\"frontend-tester (test:0)\" resolution=50 mode=\"Color\" -> cancel "
         "(script: mode \"Infrared\" not offered)\n"},
        {"messagebox ok\n", "scanner source=\"frontend-tester (test:0)\" resolution=50 mode=\"Color\" -> cancel "
                            "(script: next line is \"messagebox ok\")\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::remove(fFolder.File("log").c_str());
        UseDialogScript(fFolder, c.script);
        ManagerCalls calls;
        ASSERT_EQ(calls.OpenManager(), kScanSuccess);
        ASSERT_EQ(calls.OpenSource(), kScanSuccess);
        ASSERT_EQ(calls.Enable(), kScanSuccess);
        EXPECT_EQ(calls.NextSourceEvent(), kScanMsgCloseSourceRequest);
        std::vector<uint8_t> dib;
        EXPECT_EQ(calls.Transfer(dib), kScanFailure) << "nothing to transfer";
        EXPECT_EQ(calls.Disable(), kScanSuccess);
        EXPECT_EQ(calls.CloseSource(), kScanSuccess);
        EXPECT_EQ(calls.CloseManager(), kScanSuccess);
        EXPECT_EQ(ReadFile(fFolder.File("log")), c.log);
    }
}

TEST_F(Scanner, EventsOfAnEarlierEnablingAreConsumedButAskNothing) {
    UseDialogScript(fFolder, "scanner cancel\nscanner scan\n");
    ManagerCalls calls;
    ASSERT_EQ(calls.OpenManager(), kScanSuccess);
    ASSERT_EQ(calls.OpenSource(), kScanSuccess);
    ASSERT_EQ(calls.Enable(), kScanSuccess);
    // Disabled before its cancel was read; enabled again.
    ASSERT_EQ(calls.Disable(), kScanSuccess);
    ASSERT_EQ(calls.Enable(), kScanSuccess);
    EXPECT_EQ(calls.NextSourceEvent(), kScanMsgNull);
    EXPECT_EQ(calls.NextSourceEvent(), kScanMsgTransferReady);

    Message foreign;
    foreign.message = kMsgUser;
    ScanEvent event{&foreign, 7};
    EXPECT_EQ(calls.Call(&calls.fSource, kScanGroupControl, kScanDataEvent, kScanMsgProcessEvent, &event),
              kScanNotSourceEvent);
    EXPECT_EQ(event.message, kScanMsgNull);
}

TEST_F(Scanner, TheSourcesDialogOffersTheDevicesSettingsAndScanSendsTheTransfer) {
    UseNoDialogScript();
    ManagerCalls calls;
    ASSERT_EQ(calls.OpenManager(), kScanSuccess);
    ASSERT_EQ(calls.OpenSource("frontend-tester (test:1)"), kScanSuccess);
    ASSERT_EQ(calls.Enable(), kScanSuccess);
    ASSERT_TRUE(IsScanDialogShown());
    QDialog* dialog = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<QDialog*>(widget); d && d->isVisible()) dialog = d;
    }
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("frontend-tester (test:1)"));
    const QList<QComboBox*> boxes = dialog->findChildren<QComboBox*>();
    ASSERT_EQ(boxes.size(), 2);
    QStringList resolutions, modes;
    for (int i = 0; i < boxes[0]->count(); ++i) resolutions << boxes[0]->itemText(i);
    for (int i = 0; i < boxes[1]->count(); ++i) modes << boxes[1]->itemText(i);
    EXPECT_EQ(resolutions.join(','), QStringLiteral("50 dpi,75 dpi,100 dpi,150 dpi,200 dpi,300 dpi,600 dpi,1200 dpi"));
    EXPECT_EQ(modes.join(','), QStringLiteral("Gray,Color"));
    boxes[0]->setCurrentIndex(boxes[0]->findText(QStringLiteral("100 dpi")));
    boxes[1]->setCurrentIndex(boxes[1]->findText(QStringLiteral("Gray")));
    QPushButton* scan = nullptr;
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Scan")) scan = button;
    }
    ASSERT_NE(scan, nullptr);
    scan->click();
    ASSERT_EQ(calls.NextSourceEvent(), kScanMsgTransferReady);
    std::vector<uint8_t> dib;
    ASSERT_EQ(calls.Transfer(dib), kScanTransferDone);
    Samples ours;
    ASSERT_TRUE(ReadDib(dib, ours));
    EXPECT_EQ(ours.channels, 1) << "the mode chosen in the dialog";
    EXPECT_EQ(Little(dib, 24, 4), 3937u) << "100 dpi in pixels per metre";
    ASSERT_EQ(calls.EndTransfer(), kScanSuccess);
    ASSERT_EQ(calls.Disable(), kScanSuccess);
    EXPECT_FALSE(IsScanDialogShown());
    EXPECT_EQ(calls.CloseSource(), kScanSuccess);
}

TEST_F(Scanner, ClosingTheSourcesDialogAsksToClose) {
    UseNoDialogScript();
    ManagerCalls calls;
    ASSERT_EQ(calls.OpenManager(), kScanSuccess);
    ASSERT_EQ(calls.OpenSource(), kScanSuccess);
    ASSERT_EQ(calls.Enable(), kScanSuccess);
    QDialog* dialog = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<QDialog*>(widget); d && d->isVisible()) dialog = d;
    }
    ASSERT_NE(dialog, nullptr);
    dialog->close();
    EXPECT_EQ(calls.NextSourceEvent(), kScanMsgCloseSourceRequest);
    EXPECT_EQ(calls.Disable(), kScanSuccess);
}

TEST_F(Scanner, TheManagersOwnSelectionTakesTheChosenSource) {
    UseDialogScript(fFolder, "choice select FRONTEND-TESTER (test:1)\nchoice cancel\n");
    ManagerCalls calls;
    ASSERT_EQ(calls.OpenManager(), kScanSuccess);
    ScanIdentity identity;
    std::strcpy(identity.productName, "frontend-tester (test:0)");
    ASSERT_EQ(calls.Manager(kScanDataIdentity, kScanMsgUserSelect, &identity), kScanSuccess);
    EXPECT_STREQ(identity.productName, "frontend-tester (test:1)");
    EXPECT_EQ(calls.Manager(kScanDataIdentity, kScanMsgUserSelect, &identity), kScanCancel);
    EXPECT_STREQ(identity.productName, "frontend-tester (test:1)") << "a cancel changes nothing";
    EXPECT_EQ(ReadFile(fFolder.File("log")),
              "choice caption=\"Select Source\" items=\"frontend-tester (test:0)|frontend-tester (test:1)\" "
              "selected=\"frontend-tester (test:0)\" -> \"frontend-tester (test:1)\"\n"
              "choice caption=\"Select Source\" items=\"frontend-tester (test:0)|frontend-tester (test:1)\" "
              "selected=\"frontend-tester (test:1)\" -> cancel\n");
}

// The device thread is held by a job of the test; every call waiting for it
// gives up after the time-out, and later calls fail at once until the
// thread answers again.
TEST_F(Scanner, ADeviceThatNeverAnswersCountsAsNoDevice) {
    UseDialogScript(fFolder, "scanner scan\n");
    ManagerCalls calls;
    ASSERT_TRUE(ReadyToTransfer(calls));

    const std::shared_ptr<Event> release = HoldScanThread();
    std::vector<uint8_t> dib;
    EXPECT_EQ(calls.Transfer(dib), kScanFailure);
    EXPECT_TRUE(dib.empty());
    EXPECT_EQ(calls.EndTransfer(), kScanSuccess) << "the transfer is given up";
    EXPECT_EQ(calls.Disable(), kScanSuccess);
    EXPECT_EQ(calls.CloseSource(), kScanSuccess) << "closed without waiting for the device";
    EXPECT_EQ(calls.OpenSource(), kScanFailure) << "fails at once while the device thread is silent";
    EXPECT_EQ(calls.Condition(), kScanConditionNoSource);
    EXPECT_EQ(calls.CloseManager(), kScanSuccess);
    EXPECT_EQ(calls.OpenManager(), kScanSuccess);
    ScanIdentity identity;
    EXPECT_EQ(calls.Manager(kScanDataIdentity, kScanMsgGetFirst, &identity), kScanFailure) << "no device listed";
    EXPECT_EQ(calls.CloseManager(), kScanSuccess);

    // Once the thread has worked through what waited for it, devices answer again.
    ASSERT_TRUE(ReleaseScanThread(*release));
    SetScanTimeoutForTesting(0);
    ASSERT_EQ(calls.OpenManager(), kScanSuccess);
    EXPECT_EQ(calls.OpenSource(), kScanSuccess);
}

// A transfer given up for silence gives its device up too: once the thread
// answers again, the source refuses to read from it instead of using a
// handle that is gone.
TEST_F(Scanner, ASourceGivenUpInATransferIsNotUsedAgain) {
    UseDialogScript(fFolder, "scanner scan\n");
    ManagerCalls calls;
    ASSERT_TRUE(ReadyToTransfer(calls));

    const std::shared_ptr<Event> release = HoldScanThread();
    std::vector<uint8_t> dib;
    ASSERT_EQ(calls.Transfer(dib), kScanFailure);
    ASSERT_TRUE(ReleaseScanThread(*release));
    SetScanTimeoutForTesting(0);

    ScanImageInfo info;
    EXPECT_EQ(calls.Call(&calls.fSource, kScanGroupImage, kScanDataImageInfo, kScanMsgGet, &info), kScanFailure);
    EXPECT_EQ(calls.Condition(), kScanConditionOperationError);
    EXPECT_EQ(calls.Transfer(dib), kScanFailure);
    EXPECT_EQ(calls.Condition(), kScanConditionOperationError);
    EXPECT_TRUE(dib.empty());
}

// A close that goes silent itself still runs once the thread is free, and
// the device is closed once only (a second close would free it twice).
TEST_F(Scanner, ACloseThatGoesSilentClosesTheDeviceOnce) {
    ManagerCalls calls;
    ASSERT_EQ(calls.OpenManager(), kScanSuccess);
    ASSERT_EQ(calls.OpenSource(), kScanSuccess);

    const std::shared_ptr<Event> release = HoldScanThread();
    EXPECT_EQ(calls.CloseSource(), kScanSuccess);
    ASSERT_TRUE(ReleaseScanThread(*release));
    SetScanTimeoutForTesting(0);
    EXPECT_EQ(calls.OpenSource(), kScanSuccess) << "the device is free again";
    EXPECT_EQ(calls.CloseSource(), kScanSuccess);
}

TEST_F(Scanner, AManagerThatCannotStartIsNotLoaded) {
    SetScanManagerAbsentForTesting(true);
    EXPECT_EQ(LoadScanManager(), nullptr);
    SetScanManagerAbsentForTesting(false);
    EXPECT_NE(LoadScanManager(), nullptr);
}

// --- Other configurations, each in a fresh process ---------------------------------------------

// Ends a child process without exit handlers (the child only reports),
// removing its folders first: the process's configuration made by main too.
[[noreturn]] void ExitChild(TempFolder& folder, int status) {
    std::error_code ignored;
    std::filesystem::remove_all(folder.Path(), ignored);
    if (gConfig) std::filesystem::remove_all(gConfig->Path(), ignored);
    _exit(status);
}

// Runs in the child: the library started with `conf`, test:0 scanned with the
// script's answer and compared with scanimage's picture. Exits 0 on success,
// else 1 with the reason on standard error.
// scanimage writes a device's lines whole, also the bytes beyond the pixels
// of a line; a reference configuration without them can stand in, its
// picture cut to the width the device announced.
void ScanInFreshProcess(const std::string& conf, const std::string& script, const std::string& scanImageArguments,
                        const char* referenceConf) {
    TempFolder folder;
    WriteConfig(folder, conf);
    setenv("SANE_CONFIG_DIR", folder.Path().c_str(), 1);
    UseDialogScript(folder, script);
    ManagerCalls calls;
    std::vector<uint8_t> dib;
    Samples ours, theirs;
    ::testing::AssertionResult result = AcquireScripted(calls, dib);
    if (result) result = ReadDib(dib, ours);
    const std::string reference = folder.File("reference/");
    std::filesystem::create_directory(reference);
    WriteConfig(reference, referenceConf ? std::string(kBaseConf) + referenceConf : conf);
    if (result && !ScanImage(reference, scanImageArguments, theirs)) {
        result = ::testing::AssertionFailure() << "scanimage";
    }
    if (result && referenceConf && theirs.width > ours.width) {
        Samples cut = theirs;
        cut.width = ours.width;
        cut.data.clear();
        for (int y = 0; y < theirs.height; ++y) {
            const auto row = theirs.data.begin() + static_cast<ptrdiff_t>(y) * theirs.width * theirs.channels;
            cut.data.insert(cut.data.end(), row, row + cut.width * cut.channels);
        }
        theirs = cut;
    }
    if (result) result = SamePicture(theirs, ours);
    std::fprintf(stderr, "%s\n", result ? "same picture" : result.message());
    std::fflush(stderr);
    ExitChild(folder, result ? 0 : 1);
}

struct ConfigCase {
    const char* name;
    const char* conf;
    const char* script;
    const char* arguments;
    const char* referenceConf = nullptr; // see ScanInFreshProcess
};

void PrintTo(const ConfigCase& c, std::ostream* out) { *out << c.name; }

class ScannerConfig : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ScannerConfig, DeliversWhatTheLibraryScans) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const ConfigCase& c = GetParam();
    EXPECT_EXIT(ScanInFreshProcess(std::string(kBaseConf) + c.conf, c.script, c.arguments, c.referenceConf),
                ::testing::ExitedWithCode(0), "same picture");
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, ScannerConfig,
    ::testing::Values(
        ConfigCase{"Grey16Bit", "depth 16\n", "scanner scan mode=Gray\n", "--mode Gray --depth 16 --resolution 50"},
        ConfigCase{"Colour16Bit", "depth 16\n", "scanner scan\n", "--mode Color --depth 16 --resolution 50"},
        ConfigCase{"LineArt", "depth 1\n", "scanner scan mode=Gray\n", "--mode Gray --depth 1 --resolution 50"},
        ConfigCase{"ThreePlanes", "three-pass true\n", "scanner scan resolution=75\n",
                   "--mode Color --resolution 75"},
        ConfigCase{"UnknownLength", "hand-scanner true\n", "scanner scan mode=Gray\n", "--mode Gray --resolution 50"},
        ConfigCase{"LostPixelsAtLineEnds", "ppl-loss 3\n", "scanner scan\n", "--mode Color --resolution 50", ""}),
    [](const ::testing::TestParamInfo<ConfigCase>& info) { return std::string(info.param.name); });

void ListInFreshProcessWithoutDevices() {
    TempFolder folder;
    std::ofstream(folder.File("dll.conf")) << "# no backend\n";
    setenv("SANE_CONFIG_DIR", folder.Path().c_str(), 1);
    ManagerCalls calls;
    ScanIdentity identity;
    const bool loaded = calls.Loaded();
    const bool opened = loaded && calls.OpenManager() == kScanSuccess;
    const bool none = opened && calls.Manager(kScanDataIdentity, kScanMsgGetFirst, &identity) == kScanFailure &&
                      calls.Condition() == kScanConditionNoSource &&
                      calls.Manager(kScanDataIdentity, kScanMsgGetDefault, &identity) == kScanFailure &&
                      calls.OpenSource() == kScanFailure;
    std::fprintf(stderr, "loaded %d opened %d none %d\n", loaded, opened, none);
    std::fflush(stderr);
    ExitChild(folder, none ? 0 : 1);
}

TEST(ScannerWithoutDevices, TheManagerOpensAndListsNoSource) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ListInFreshProcessWithoutDevices(), ::testing::ExitedWithCode(0), "loaded 1 opened 1 none 1");
}

// The library's start is held up: the manager counts as missing until the
// start has finished, and it is not started a second time meanwhile.
void StartInFreshProcessWhileTheDeviceThreadIsSilent() {
    TempFolder folder;
    WriteConfig(folder, kBaseConf);
    setenv("SANE_CONFIG_DIR", folder.Path().c_str(), 1);
    const std::shared_ptr<Event> release = HoldScanThread();
    const bool missing = LoadScanManager() == nullptr && LoadScanManager() == nullptr;
    const bool started = ReleaseScanThread(*release) && LoadScanManager() != nullptr;
    std::fprintf(stderr, "missing %d started %d\n", missing, started);
    std::fflush(stderr);
    ExitChild(folder, missing && started ? 0 : 1);
}

TEST(ScannerStart, ALibraryThatDoesNotStartInTimeCountsAsMissingUntilItHas) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StartInFreshProcessWhileTheDeviceThreadIsSilent(), ::testing::ExitedWithCode(0), "missing 1 started 1");
}

// The program ends while a source is open after a scan: the exit handlers
// cancel and close the device and end the library before the process goes,
// and the process ends (neither hangs nor crashes on the way).
void EndInFreshProcessWithASourceOpen() {
    TempFolder folder;
    WriteConfig(folder, kBaseConf);
    setenv("SANE_CONFIG_DIR", folder.Path().c_str(), 1);
    UseDialogScript(folder, "scanner scan\n");
    ManagerCalls calls;
    std::vector<uint8_t> dib;
    const bool scanned = ReadyToTransfer(calls) && calls.Transfer(dib) == kScanTransferDone && !dib.empty();
    std::fprintf(stderr, "scanned %d\n", scanned);
    std::fflush(stderr);
    std::error_code ignored;
    std::filesystem::remove_all(folder.Path(), ignored);
    if (gConfig) std::filesystem::remove_all(gConfig->Path(), ignored);
    // Not _exit: the exit handlers are what this test is about.
    std::exit(scanned ? 0 : 1);
}

TEST(ScannerEnd, TheProgramEndsWithASourceOpen) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(EndInFreshProcessWithASourceOpen(), ::testing::ExitedWithCode(0), "scanned 1");
}

} // namespace

int main(int argc, char** argv) {
    // The library reads its configuration when it starts (on first use):
    // this process's is set up before any test runs.
    TempFolder config;
    WriteConfig(config, kBaseConf);
    gConfig = &config;
    setenv("SANE_CONFIG_DIR", config.Path().c_str(), 1);
    return testsupport::RunGuiTests(argc, argv);
}
