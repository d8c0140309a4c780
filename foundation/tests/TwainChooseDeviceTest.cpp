// The device dialog over a list of sources, answered from the dialog script
// (platform/DialogScript.h), which logs what it would have shown.

#include "foundation/TwainChooseDevice.h"

#include "platform/tests/DialogScriptTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The sources and the current name of a session, and the selections asked of
// it.
class FakeSession : public TwainSourceList {
public:
    // Each name is copied with strcpy, so it must fit productName together with its NUL. The other
    // fields of the identity are not set.
    FakeSession(std::initializer_list<const char*> names, const char* current) : fCurrent(current) {
        for (const char* name : names) {
            TW_IDENTITY identity;
            std::strcpy(identity.productName, name);
            fSources.PushBack(identity);
        }
    }
    const UUList<TW_IDENTITY>& Sources() const override { return fSources; }
    const char* SourceName() const override { return fCurrent.c_str(); }
    // Only records the index and leaves fCurrent alone, so a test sees exactly which selections
    // were requested and how many.
    void SelectSourceByIndex(int32_t index) override { fSelected.push_back(index); }

    UUList<TW_IDENTITY> fSources;
    std::string fCurrent;
    std::vector<int32_t> fSelected;
};

using TwainChooseDeviceTest = testsupport::DialogScriptTest;

TEST_F(TwainChooseDeviceTest, ListsTheSourcesInOrderWithTheCurrentOneSelectedWhateverItsCase) {
    Answer("choice ok\n");
    FakeSession session({"Flatbed", "Camera", "camera"}, "CAMERA");
    EXPECT_TRUE(TwainChooseDevice(session, plat::kNoWindow));
    // "CAMERA" matches entries 1 and 2 when case is ignored. The first match wins, and the log
    // shows it in the list's own spelling, "Camera".
    EXPECT_EQ(session.fSelected, std::vector<int32_t>{1}) << "the first entry of that name";
    EXPECT_EQ(Log(), std::vector<std::string>{"choice caption=\"Choose Twain Device\" items=\"Flatbed|Camera|camera\" "
                                              "selected=\"Camera\" -> \"Camera\""});
}

TEST_F(TwainChooseDeviceTest, TheChosenEntryIsSelectedByItsIndexAndCancelSelectsNothing) {
    struct Case {
        const char* answer;
        bool confirmed;
        std::vector<int32_t> selected;
    };
    // A chosen name is matched without regard to case, so "flatbed" gives index 0. Cancelling,
    // naming an entry that isn't listed and a script line for another kind of dialog all end
    // alike: false, and no selection requested.
    const Case cases[] = {
        {"choice select flatbed\n", true, {0}},
        {"choice select Scanner 3\n", true, {2}},
        {"choice cancel\n", false, {}},
        {"choice select Printer\n", false, {}},
        {"messagebox ok\n", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Answer(c.answer);
        FakeSession session({"Flatbed", "Camera", "Scanner 3"}, "Camera");
        EXPECT_EQ(TwainChooseDevice(session, plat::kNoWindow), c.confirmed);
        EXPECT_EQ(session.fSelected, c.selected);
    }
}

TEST_F(TwainChooseDeviceTest, OkWithoutASelectionConfirmsNothing) {
    Answer("choice ok\n");
    // The current name is not in the list, so nothing is preselected and OK has no entry to
    // confirm.
    FakeSession session({"Flatbed", "Camera"}, "Scanner that left");
    EXPECT_FALSE(TwainChooseDevice(session, plat::kNoWindow));
    EXPECT_TRUE(session.fSelected.empty());
    EXPECT_EQ(Log(), std::vector<std::string>{"choice caption=\"Choose Twain Device\" items=\"Flatbed|Camera\" "
                                              "selected=\"\" -> cancel (script: nothing selected)"});
}

TEST_F(TwainChooseDeviceTest, AProductNameThatFillsItsWholeFieldIsShownWhole) {
    Answer("choice ok\n");
    FakeSession session({}, "");
    TW_IDENTITY full;
    // The field is filled to its last byte and has no NUL, so its length must come from the field
    // size.
    std::memset(full.productName, 'A', sizeof full.productName);
    // Added directly because the constructor's strcpy needs a terminated name.
    session.fSources.PushBack(full);
    // Same length in the other case: the entry is preselected only if the name is read to exactly
    // the end of the field. A shorter or longer reading would not match, and OK would confirm
    // nothing.
    session.fCurrent = std::string(sizeof full.productName, 'a');
    EXPECT_TRUE(TwainChooseDevice(session, plat::kNoWindow));
    EXPECT_EQ(session.fSelected, std::vector<int32_t>{0});
}

} // namespace
