// The program's own art on the disc as the build leaves it in <build>/disc/:
// the scripts of the edition's scenes (Scenes.mms: the intro, the credits
// and the tool bar's animated buttons) name only pictures and sounds that
// the art files hold (Scenes.mmp, Design.mmp, Effects.mma, made from the art
// and sound sets by tools/program-art.sh), never the one-pixel or
// one-sample stand-ins that fill unused indexes; the design scene's pictures
// and sounds are at the indexes the design scene and its tool bar name; the
// sets' licences are beside the data.

#include "engine/MMBitmap.h"
#include "engine/MMPictureLoader.h"
#include "engine/MMScriptFile.h"
#include "engine/MMSoundResourceFile.h"
#include "foundation/AFErrorState.h"
#include "foundation/MMResourceID.h"
#include "foundation/UUStrings.h"
#include "tests/DiscFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kDisc = PC_DISC_FOLDER "/";

constexpr int32_t kScenesPictureFile = 0;
constexpr int32_t kDesignPictureFile = 200;
constexpr int32_t kEffectsSoundFile = 1712;
// Scripts 0 and 1 are the intro and the credits; 2 to 10 the tool bar's
// animated buttons by their numbers.
constexpr int32_t kScriptCount = 11;
// Behind the scripts: the photo editor's layout (entry 11), the text
// palette (12), the calendar palette (13), the standard tool palette (14),
// the choice table of the new-project pages (15), the design layout table
// (16), the default photo table (17), the button tables the choice table
// names (18 to 22), the photo editor's button tables (23 to 35), the item
// scroller's buttons (36 and 37), from 38 on the palettes' button
// descriptions and combo tables, the calendar palette's controls' tables and
// steppers (56 to 61), the item scroller's table (62), the colour table of
// the text styles (63) and the text palettes' colour buttons (64).
constexpr int32_t kChoiceTable = 15;
constexpr int32_t kScenesEntryCount = 65;
constexpr int32_t kDesignLayoutTable = 16;
constexpr int32_t kTextPaletteTable = 12;
constexpr int32_t kCalendarPaletteTable = 13;
constexpr int32_t kStandardPaletteTable = 14;
constexpr int32_t kFirstButtonScript = 2;

// Row tags of an animation script (MMAnimation.h).
constexpr int32_t kTagLayerCount = 1;
constexpr int32_t kTagChannelCount = 2;
constexpr int32_t kTagFrame = 5;
constexpr int32_t kTagPlaceLayer = 6;
constexpr int32_t kTagPicture = 7;
constexpr int32_t kTagSelectChannel = 8;
constexpr int32_t kTagSound = 9;
constexpr int32_t kTagPostCommand = 10;
constexpr int32_t kTagGoto = 11;
constexpr int32_t kTagGotoIfIdle = 12;
constexpr int32_t kLastTag = 15;

class ProgramArtTest : public ::testing::Test {
protected:
    void SetUp() override {
        AFErrorState::Clear();
        ASSERT_TRUE(fDisc.Set(kDisc.c_str()));
        fScripts = MMScriptLoader::Open(fDisc, "Scenes.mms");
        ASSERT_NE(fScripts, nullptr) << "code " << AFErrorState::Code();
        fScenePictures = MMPictureLoader::Open(fDisc, "Scenes.mmp", false);
        ASSERT_NE(fScenePictures, nullptr) << "code " << AFErrorState::Code();
        fDesignPictures = MMPictureLoader::Open(fDisc, "Design.mmp", false);
        ASSERT_NE(fDesignPictures, nullptr) << "code " << AFErrorState::Code();
        ASSERT_TRUE(fSounds.Open(fDisc, "Effects.mma", false, true)) << "code " << AFErrorState::Code();
    }
    void TearDown() override {
        EXPECT_TRUE(fSounds.CloseIfOpen());
        MMDeleteAllPictureCollections();
        MMDeleteAllScriptLoaders();
        EXPECT_TRUE(AFErrorState::NoErrorPending());
        AFErrorState::Clear();
    }

    // A picture of one of the two art files that is more than the one-pixel
    // stand-in of an unused index.
    bool IsRealPicture(int32_t id) const {
        MMPictureLoader* file = nullptr;
        if (MMResourceFileNumber(id) == fScenePictures->Number()) file = fScenePictures;
        if (MMResourceFileNumber(id) == fDesignPictures->Number()) file = fDesignPictures;
        if (file == nullptr || !disctest::NamesEntry(id, file->Number(), file->EntryCount())) return false;
        const UUDelta size = file->PictureSize(MMResourceEntryIndex(id));
        return size.fDx > 1 && size.fDy > 1;
    }
    UUDelta DesignPictureSize(int32_t index) const { return fDesignPictures->PictureSize(index); }
    // The red, green and blue (0xRRGGBB) of the middle pixel of a design
    // picture stored as a 24- or 32-bit bitmap; 0xFFFFFFFF otherwise.
    uint32_t MiddlePixel(int32_t index, const UUDelta& size) const {
        MMBitmap bitmap;
        const MMPalette256* palette = nullptr;
        if (!fDesignPictures->IsBitmap(index) || !fDesignPictures->GetBitmap(index, bitmap, &palette))
            return 0xFFFFFFFFu;
        uint32_t rgb = 0xFFFFFFFFu;
        if (bitmap.fBitsPerPixel == 24 || bitmap.fBitsPerPixel == 32) {
            const uint8_t* p =
                bitmap.PixelAddress(bitmap.fBounds.fLeft + size.fDx / 2, bitmap.fBounds.fTop + size.fDy / 2);
            rgb = (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
        }
        fDesignPictures->ReleaseData(index);
        return rgb;
    }
    // A sound of the effects file that lasts longer than the stand-in of an
    // unused index.
    bool IsRealSound(int32_t id) const {
        return disctest::NamesEntry(id, fSounds.FileNumber(), fSounds.EntryCount()) &&
               fSounds.DurationMs(MMResourceEntryIndex(id)) >= 40;
    }

    UUDirectory fDisc;
    MMScriptLoader* fScripts = nullptr;
    MMPictureLoader* fScenePictures = nullptr;
    MMPictureLoader* fDesignPictures = nullptr;
    MMSoundResourceFile fSounds;
};

// The frame labels of a script, in row order.
std::vector<int32_t> Labels(const MMScriptTable& script) {
    std::vector<int32_t> labels;
    for (int32_t row = 0; row < script.RowCount(); ++row) {
        if (script.UShortAt(row, 0) == kTagFrame) labels.push_back(static_cast<int16_t>(script.UShortAt(row, 2)));
    }
    return labels;
}

bool Has(const std::vector<int32_t>& values, int32_t value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

TEST_F(ProgramArtTest, TheFilesHaveTheNumbersTheScriptsAndTheDesignSceneUse) {
    EXPECT_EQ(fScripts->Number(), 0);
    EXPECT_EQ(fScripts->File().EntryCount(), kScenesEntryCount);
    EXPECT_EQ(fScenePictures->Number(), kScenesPictureFile);
    EXPECT_EQ(fDesignPictures->Number(), kDesignPictureFile);
    EXPECT_EQ(fSounds.FileNumber(), kEffectsSoundFile);
}

// Every script: its layers and channels are declared and used within range,
// every picture and sound it names is a real entry of the art files, and
// every label it jumps to is one of its frames.
TEST_F(ProgramArtTest, EveryScriptNamesOnlyRealPicturesAndSounds) {
    for (int32_t script = 0; script < kScriptCount; ++script) {
        SCOPED_TRACE("script " + std::to_string(script));
        const MMScriptTable table(MakeResourceID(fScripts->Number(), script));
        ASSERT_GT(table.RowCount(), 0);
        ASSERT_EQ(table.RowWidth(), 10);
        const int32_t layerRow = table.FindRow(0, 0, 0, kTagLayerCount);
        const int32_t channelRow = table.FindRow(0, 0, 0, kTagChannelCount);
        ASSERT_NE(layerRow, -1);
        ASSERT_NE(channelRow, -1);
        const int32_t layers = table.UShortAt(layerRow, 2);
        const int32_t channels = table.UShortAt(channelRow, 2);
        EXPECT_GT(layers, 0);
        const std::vector<int32_t> labels = Labels(table);
        ASSERT_FALSE(labels.empty());
        EXPECT_EQ(labels.front(), 1) << "the animation starts at label 1";

        int32_t pictures = 0;
        bool placed = false;
        for (int32_t row = 0; row < table.RowCount(); ++row) {
            const int32_t tag = table.UShortAt(row, 0);
            const auto value = static_cast<int16_t>(table.UShortAt(row, 2));
            ASSERT_LE(tag, kLastTag) << "row " << row;
            if (tag == kTagPlaceLayer) {
                EXPECT_TRUE(value >= 0 && value < layers) << "row " << row;
                placed = true;
            } else if (tag == kTagPicture) {
                EXPECT_TRUE(placed) << "row " << row << ": a picture before any layer is placed";
                EXPECT_TRUE(IsRealPicture(table.LongAt(row, 2))) << "row " << row;
                ++pictures;
            } else if (tag == kTagSelectChannel || tag == kTagGotoIfIdle) {
                EXPECT_TRUE(value >= 0 && value < channels) << "row " << row;
            } else if (tag == kTagSound) {
                EXPECT_TRUE(IsRealSound(table.LongAt(row, 2))) << "row " << row;
            } else if (tag == kTagGoto && value != -1) {
                EXPECT_TRUE(Has(labels, value)) << "row " << row;
            }
        }
        EXPECT_GT(pictures, 0);
    }
}

// The animated buttons: a frame for each state the button goes through
// (1 idle, 2 mouse over, 3 mouse gone, 4 pressed, 5 released inside), the
// button's command posted under key 1 after the release, and every place on
// the stage.
TEST_F(ProgramArtTest, EveryToolBarButtonHasItsStatesAndPostsItsCommand) {
    for (int32_t script = kFirstButtonScript; script < kScriptCount; ++script) {
        SCOPED_TRACE("button " + std::to_string(script));
        const MMScriptTable table(MakeResourceID(fScripts->Number(), script));
        const std::vector<int32_t> labels = Labels(table);
        for (int32_t state = 1; state <= 5; ++state) EXPECT_TRUE(Has(labels, state)) << "state " << state;
        int32_t released = -1;
        int32_t post = -1;
        for (int32_t row = 0; row < table.RowCount(); ++row) {
            if (table.UShortAt(row, 0) == kTagFrame && table.UShortAt(row, 2) == 5) released = row;
            if (table.UShortAt(row, 0) == kTagPostCommand) post = row;
            if (table.UShortAt(row, 0) == kTagPlaceLayer) {
                const auto x = static_cast<int16_t>(table.UShortAt(row, 6));
                const auto y = static_cast<int16_t>(table.UShortAt(row, 8));
                EXPECT_TRUE(x >= 0 && x + 80 <= 800 && y >= 0 && y + 80 <= 600) << "row " << row;
            }
        }
        ASSERT_NE(post, -1);
        ASSERT_NE(released, -1);
        EXPECT_EQ(table.UShortAt(post, 2), 1);
        EXPECT_GT(post, released) << "the command is posted only after the release";
    }
}

// The design scene's background, bar frames, New button and pan scroll bar
// pictures, and the tool bar's sounds, at the indexes the scene names.
TEST_F(ProgramArtTest, TheDesignScenePicturesAndSoundsAreAtTheirIndexes) {
    EXPECT_EQ(DesignPictureSize(3), UUDelta(800, 600)) << "the background";
    // Tracks fill the scroll bars' boxes.
    EXPECT_EQ(DesignPictureSize(1), UUDelta(26, 229)) << "the vertical track";
    EXPECT_EQ(DesignPictureSize(5), UUDelta(249, 26)) << "the horizontal track";
    for (const int32_t index : {1, 2, 3, 4, 5, 6, 7, 0x147, 0x148, 0x149, 0x166, 0x167, 0x169, 0x16A, 0x16C, 0x16D,
                                0x174, 0x175, 0x177, 0x178, 0x17A, 0x17B}) {
        EXPECT_TRUE(IsRealPicture(MakeResourceID(kDesignPictureFile, index))) << "index " << index;
    }
    // The selection frame's corner handles (bottom-left, bottom-right,
    // top-left, top-right; each normal, then highlighted): small squares,
    // all of one size, so that a handle does not jump when it lights up.
    for (const int32_t index : {0x12D, 0x12E, 0x12F, 0x130, 0x133, 0x134, 0x135, 0x136}) {
        EXPECT_TRUE(IsRealPicture(MakeResourceID(kDesignPictureFile, index))) << "index " << index;
        EXPECT_EQ(DesignPictureSize(index), UUDelta(10, 10)) << "index " << index;
    }
    // The New button's three looks are alike in size.
    EXPECT_EQ(DesignPictureSize(0x147), DesignPictureSize(0x148));
    EXPECT_EQ(DesignPictureSize(0x147), DesignPictureSize(0x149));
    for (const int32_t index : {0x18, 0x19, 0x1C, 0x1D, 0x24, 0x25, 0x26, 0x27}) {
        EXPECT_TRUE(IsRealSound(MakeResourceID(kEffectsSoundFile, index))) << "index " << index;
    }
    // The item scroller's step buttons, three looks each, all of one size.
    for (const int32_t index : {0x40, 0x41, 0x42, 0x43, 0x44, 0x45}) {
        EXPECT_TRUE(IsRealPicture(MakeResourceID(kDesignPictureFile, index))) << "index " << index;
        EXPECT_EQ(DesignPictureSize(index), DesignPictureSize(0x40)) << "index " << index;
    }
}

// The choice table names real pictures and button tables of real
// pictures, and lays the page, its buttons and its scroll bar out on the
// 800 x 600 stage; the ready-made without thumbnail has its picture.
TEST_F(ProgramArtTest, TheChoicePagesTableNamesRealArtThatFitsTheStage) {
    const MMScriptTable table(MakeResourceID(fScripts->Number(), kChoiceTable));
    ASSERT_EQ(table.RowCount(), 1);
    ASSERT_GE(table.RowWidth(), 70);
    const int32_t page = table.LongAt(0, 0);
    ASSERT_TRUE(IsRealPicture(page));
    const UUDelta pageSize = DesignPictureSize(MMResourceEntryIndex(page));
    const UUPoint at = table.PointAt(0, 4);
    EXPECT_TRUE(at.fX >= 0 && at.fY >= 0 && at.fX + pageSize.fDx <= 800 && at.fY + pageSize.fDy <= 600);
    const int32_t margin = table.LongAt(0, 8);
    EXPECT_GT(pageSize.fDx, 2 * margin);
    EXPECT_GT(pageSize.fDy, 2 * margin);
    // The scroll bar's track inside the page picture, its arrows above and
    // below it.
    UUBox track = table.BoxAt(0, 12);
    EXPECT_TRUE(track.fLeft >= 0 && track.fRight <= pageSize.fDx && track.fTop >= 26 &&
                track.fBottom + 26 <= pageSize.fDy && track.IsNotEmpty());
    EXPECT_TRUE(IsRealPicture(table.LongAt(0, 26)));
    // Close, the arrows, the thumb, Back: each table holds three real
    // pictures.
    for (const int32_t column : {20, 30, 32, 34, 36}) {
        SCOPED_TRACE("column " + std::to_string(column));
        const int32_t id = table.ResourceIDAt(0, column);
        ASSERT_TRUE(disctest::NamesEntry(id, fScripts->Number(), fScripts->File().EntryCount()));
        const MMScriptTable buttons(id);
        ASSERT_EQ(buttons.RowCount(), 1);
        for (const int32_t picture : {0, 4, 8}) EXPECT_TRUE(IsRealPicture(buttons.LongAt(0, picture)));
    }
    for (const int32_t column : {22, 38}) {
        const UUPoint button = table.PointAt(0, column);
        EXPECT_TRUE(button.fX >= at.fX && button.fY >= at.fY && button.fX + 40 <= at.fX + pageSize.fDx &&
                    button.fY + 40 <= at.fY + pageSize.fDy)
            << "column " << column;
    }
    EXPECT_GT(table.LongAt(0, 58), 0) << "the paper names' size";
    EXPECT_GT(table.LongAt(0, 62), 0) << "rows a page";
    EXPECT_GT(table.LongAt(0, 66), 0) << "rows a page of papers";
    EXPECT_TRUE(IsRealPicture(MakeResourceID(kDesignPictureFile, 0x17C))) << "the ready-made without thumbnail";
}

// The options panel's pictures: its frame, the picture-set cell and bar
// track, and the photo cells' "Edit This Photo" frames (three looks of one
// size, as large as a cell).
TEST_F(ProgramArtTest, TheOptionsPanelsPicturesAreAtTheirIndexes) {
    for (const int32_t index : {0x137, 0x138, 0x139, 0x140, 0x141, 0x142}) {
        EXPECT_TRUE(IsRealPicture(MakeResourceID(kDesignPictureFile, index))) << "index " << index;
    }
    EXPECT_EQ(DesignPictureSize(0x137), UUDelta(110, 100));
    for (const int32_t index : {0x140, 0x141, 0x142}) EXPECT_EQ(DesignPictureSize(index), UUDelta(110, 100));
    EXPECT_EQ(DesignPictureSize(0x138).fDx, 26);
    EXPECT_LE(DesignPictureSize(0x139).fDx, 240) << "the panel stays left of the pane area";
}

// The two tool palettes: a real background, and behind every description
// they name (row 0 from column 12 on; the combo tables at 20 and 38 of the
// text palette) pictures that are real, of one size for every look of a
// button; the combo pictures and the text frame's handles at the indexes the
// program names.
TEST_F(ProgramArtTest, TheToolPalettesNameRealPicturesAndDescriptions) {
    for (const int32_t paletteTable : {kTextPaletteTable, kStandardPaletteTable}) {
        SCOPED_TRACE(paletteTable);
        const MMScriptTable palette(MakeResourceID(0, paletteTable));
        ASSERT_EQ(palette.RowCount(), 1);
        EXPECT_TRUE(IsRealPicture(palette.LongAt(0, 0))) << "the background";
        int32_t named = 0;
        for (int32_t column = 12; column + 2 <= palette.RowWidth(); column += 2) {
            const int32_t id = palette.ResourceIDAt(0, column);
            if (id == -1) continue;
            ++named;
            const MMScriptTable description(id);
            ASSERT_GT(description.RowCount(), 0) << "column " << column;
            const bool combo = paletteTable == kTextPaletteTable && (column == 20 || column == 38);
            if (combo) continue;
            // Three pictures (a button), or twice three (a toggle).
            const int32_t looks = description.RowWidth() >= 70 ? 2 : 1;
            for (int32_t look = 0; look < looks; ++look) {
                const int32_t first = description.LongAt(0, look * 16);
                for (int32_t k = 0; k < 3; ++k) {
                    const int32_t picture = description.LongAt(0, look * 16 + 4 * k);
                    EXPECT_TRUE(IsRealPicture(picture)) << "column " << column << " picture " << k;
                    EXPECT_EQ(DesignPictureSize(MMResourceEntryIndex(picture)),
                              DesignPictureSize(MMResourceEntryIndex(first)));
                }
            }
        }
        EXPECT_EQ(named, paletteTable == kTextPaletteTable ? 12 : 7);
    }
    for (const int32_t index : {0x39, 0x3A, 0x3C, 0x3D, 0x12B, 0x12C, 0x132}) {
        EXPECT_TRUE(IsRealPicture(MakeResourceID(kDesignPictureFile, index))) << "index " << index;
    }
    EXPECT_EQ(DesignPictureSize(0x12B), UUDelta(10, 10));
    EXPECT_EQ(DesignPictureSize(0x132), UUDelta(10, 10));
}

// The calendar palette: a real background, the text palette's style
// controls, and month and year controls whose two steppers show real
// pictures of one size and whose text lies on the palette.
TEST_F(ProgramArtTest, TheCalendarPaletteNamesItsMonthAndYearControls) {
    const MMScriptTable palette(MakeResourceID(0, kCalendarPaletteTable));
    ASSERT_EQ(palette.RowCount(), 1);
    ASSERT_GE(palette.RowWidth(), 36);
    ASSERT_TRUE(IsRealPicture(palette.LongAt(0, 0))) << "the background";
    const UUDelta size = DesignPictureSize(MMResourceEntryIndex(palette.LongAt(0, 0)));
    const MMScriptTable text(MakeResourceID(0, kTextPaletteTable));
    for (int32_t column = 12; column <= 30; column += 2) {
        if (column == 16 || column == 18) continue; // no forward or backward button
        EXPECT_EQ(palette.ResourceIDAt(0, column), text.ResourceIDAt(0, column)) << "column " << column;
    }
    for (const int32_t column : {32, 34}) {
        SCOPED_TRACE("controls column " + std::to_string(column));
        const MMScriptTable controls(palette.ResourceIDAt(0, column));
        ASSERT_EQ(controls.RowCount(), 1);
        for (const int32_t button : {0, 2}) {
            const MMScriptTable description(controls.ResourceIDAt(0, button));
            ASSERT_EQ(description.RowCount(), 1);
            const int32_t first = description.LongAt(0, 0);
            for (int32_t k = 0; k < 3; ++k) {
                const int32_t picture = description.LongAt(0, 4 * k);
                EXPECT_TRUE(IsRealPicture(picture)) << "button " << button << " picture " << k;
                EXPECT_EQ(DesignPictureSize(MMResourceEntryIndex(picture)),
                          DesignPictureSize(MMResourceEntryIndex(first)));
            }
        }
        const UUPoint anchor = controls.PointAt(0, 4);
        EXPECT_TRUE(anchor.fX > 0 && anchor.fX < size.fDx && anchor.fY > 0 && anchor.fY < size.fDy);
    }
}

// The colours of the colour table that the design layout table names
// (row 0, column 16): its rows with tag 0, red, green and blue at columns 2,
// 4 and 6; none without one.
std::vector<uint32_t> DesignLayoutColors() {
    const MMScriptTable layout(kDesignLayoutTable);
    if (layout.RowCount() < 1 || layout.RowWidth() < 18) return {};
    const int32_t id = layout.ResourceIDAt(0, 16);
    if (id == -1) return {};
    const MMScriptTable table(id);
    std::vector<uint32_t> colors;
    for (int32_t row = 0; row < table.RowCount(); ++row) {
        if (table.UShortAt(row, 0) != 0) continue;
        uint32_t rgb = 0;
        for (const int32_t column : {2, 4, 6}) {
            const int32_t value = table.UShortAt(row, column);
            EXPECT_LE(value, 255) << "row " << row << " column " << column;
            rgb = (rgb << 8) | static_cast<uint32_t>(value & 0xFF);
        }
        colors.push_back(rgb);
    }
    return colors;
}

// A box of the palette: the place at the column of the description's row
// with the size of the picture at picture column.
UUBox PlacedBox(const MMScriptTable& description, int32_t row, int32_t placeColumn, const UUDelta& size) {
    const UUPoint at = description.PointAt(row, placeColumn);
    return UUBox(at.fX, at.fY, at.fX + size.fDx, at.fY + size.fDy);
}

bool Overlap(const UUBox& a, const UUBox& b) {
    return a.fLeft < b.fRight && b.fLeft < a.fRight && a.fTop < b.fBottom && b.fTop < a.fBottom;
}

// The colour table: twelve distinct colours, black first, as the ready-made
// styles' colour names count them. Both text palettes name one colour-button
// table (column 30) with a toggle row per colour: six real pictures of one
// size, a tool tip, its place on the palette's picture, clear of every other
// control of either palette and of the other colour buttons.
TEST_F(ProgramArtTest, TheTextPalettesHaveAColourButtonForEveryColourOfTheColourTable) {
    const std::vector<uint32_t> colors = DesignLayoutColors();
    ASSERT_EQ(colors.size(), 12u);
    EXPECT_EQ(colors[0], 0x000000u) << "black first";
    for (size_t i = 0; i < colors.size(); ++i)
        for (size_t j = i + 1; j < colors.size(); ++j) EXPECT_NE(colors[i], colors[j]) << i << " and " << j;

    for (const int32_t paletteTable : {kTextPaletteTable, kCalendarPaletteTable}) {
        SCOPED_TRACE(paletteTable);
        const MMScriptTable palette(MakeResourceID(0, paletteTable));
        ASSERT_GE(palette.RowWidth(), 32);
        const int32_t buttonsId = palette.ResourceIDAt(0, 30);
        ASSERT_TRUE(disctest::NamesEntry(buttonsId, fScripts->Number(), fScripts->File().EntryCount()));
        const MMScriptTable buttons(buttonsId);
        ASSERT_EQ(buttons.RowCount(), static_cast<int32_t>(colors.size()));
        ASSERT_GE(buttons.RowWidth(), 70);
        const UUDelta card = DesignPictureSize(MMResourceEntryIndex(palette.LongAt(0, 0)));

        // The other controls: the buttons and toggles (three-state rows place
        // at 16, toggle rows at 32), the combos (the pictures the program
        // names), the calendar's steppers.
        std::vector<UUBox> others;
        const auto addDescription = [&](int32_t id) {
            const MMScriptTable description(id);
            if (description.RowCount() < 1) return;
            const int32_t place = description.RowWidth() >= 70 ? 32 : 16;
            others.push_back(PlacedBox(description, 0, place,
                                       DesignPictureSize(MMResourceEntryIndex(description.LongAt(0, 0)))));
        };
        for (int32_t column = 12; column + 2 <= palette.RowWidth(); column += 2) {
            const int32_t id = palette.ResourceIDAt(0, column);
            if (id == -1 || column == 30) continue;
            if (column == 20 || column == 38) {
                const UUDelta combo = DesignPictureSize(column == 20 ? 0x39 : 0x3C);
                others.push_back(PlacedBox(MMScriptTable(id), 0, 0, combo));
            } else if (paletteTable == kCalendarPaletteTable && (column == 32 || column == 34)) {
                const MMScriptTable controls(id);
                for (const int32_t stepper : {0, 2}) addDescription(controls.ResourceIDAt(0, stepper));
            } else {
                addDescription(id);
            }
        }
        ASSERT_GE(others.size(), 6u);

        std::vector<UUBox> swatches;
        for (int32_t row = 0; row < buttons.RowCount(); ++row) {
            SCOPED_TRACE("colour " + std::to_string(row));
            const int32_t first = buttons.LongAt(row, 0);
            ASSERT_TRUE(IsRealPicture(first));
            for (const int32_t column : {0, 4, 8, 16, 20, 24}) {
                const int32_t picture = buttons.LongAt(row, column);
                EXPECT_TRUE(IsRealPicture(picture)) << "column " << column;
                EXPECT_EQ(DesignPictureSize(MMResourceEntryIndex(picture)),
                          DesignPictureSize(MMResourceEntryIndex(first)));
            }
            EXPECT_NE(buttons.LongAt(row, 4), first) << "it lights up";
            EXPECT_NE(buttons.LongAt(row, 16), first) << "the chosen colour shows";
            EXPECT_GT(buttons.LongAt(row, 12), 0) << "a tool tip";
            EXPECT_EQ(buttons.LongAt(row, 28), buttons.LongAt(row, 12));
            const UUBox box = PlacedBox(buttons, row, 32, DesignPictureSize(MMResourceEntryIndex(first)));
            EXPECT_TRUE(box.fLeft >= 0 && box.fTop >= 20 && box.fRight <= card.fDx && box.fBottom <= card.fDy);
            for (const UUBox& other : others) EXPECT_FALSE(Overlap(box, other));
            for (const UUBox& other : swatches) EXPECT_FALSE(Overlap(box, other));
            swatches.push_back(box);
        }
        // Colour i's swatch is its colour: the middle pixel of the normal
        // picture.
        for (int32_t row = 0; row < buttons.RowCount(); ++row) {
            const int32_t index = MMResourceEntryIndex(buttons.LongAt(row, 0));
            const UUDelta size = DesignPictureSize(index);
            EXPECT_EQ(MiddlePixel(index, size), colors[static_cast<size_t>(row)]) << "colour " << row;
        }
    }
}

// Edition Korvad's Scenes.mms is the sample one with Korvad's photo editor
// layout: it has the colour table and the colour buttons too.
TEST(KorvadScenesTest, TheColourTableAndTheColourButtonsAreThereToo) {
    UUDirectory folder;
    ASSERT_TRUE(folder.Set(PC_KORVAD_DISC_FOLDER "/"));
    MMScriptLoader* scripts = MMScriptLoader::Open(folder, "Scenes.mms");
    ASSERT_NE(scripts, nullptr);
    EXPECT_EQ(scripts->File().EntryCount(), kScenesEntryCount);
    EXPECT_EQ(DesignLayoutColors().size(), 12u);
    for (const int32_t paletteTable : {kTextPaletteTable, kCalendarPaletteTable}) {
        const MMScriptTable palette(MakeResourceID(scripts->Number(), paletteTable));
        EXPECT_EQ(MMScriptTable(palette.ResourceIDAt(0, 30)).RowCount(), 12) << paletteTable;
    }
    MMDeleteAllScriptLoaders();
}

// The photo editor's layout (script 11): its thirteen button tables name
// real pictures and a tool tip of the edition's texts, and so do its own
// picture columns; the buttons lie on the stage.
TEST_F(ProgramArtTest, ThePhotoEditorsLayoutNamesRealPictures) {
    const MMScriptTable layout(MakeResourceID(fScripts->Number(), 11));
    ASSERT_EQ(layout.RowWidth(), 166);
    for (int32_t column = 0; column <= 24; column += 2) {
        SCOPED_TRACE("button column " + std::to_string(column));
        const MMScriptTable button(layout.ResourceIDAt(0, column));
        ASSERT_EQ(button.RowCount(), 1);
        for (const int32_t picture : {0, 4, 8}) EXPECT_TRUE(IsRealPicture(button.LongAt(0, picture)));
        EXPECT_GT(button.LongAt(0, 12), 0) << "a tool tip";
        const UUPoint at = button.PointAt(0, 16);
        EXPECT_TRUE(at.fX >= 0 && at.fX + 52 <= 800 && at.fY >= 0 && at.fY + 52 <= 600);
    }
    for (const int32_t column : {62, 66, 70, 74, 78, 82, 86, 90, 126, 134, 142, 150, 158}) {
        EXPECT_TRUE(IsRealPicture(layout.LongAt(0, column))) << "column " << column;
    }
}

// Edition Korvad's Scenes.mms holds the same photo editor layout in its
// shorter form: the same values, every column from the scroll bar's second
// arrow on without the three pressed pictures.
TEST(KorvadScenesTest, ThePhotoEditorsLayoutIsTheShortFormOfTheSampleOne) {
    struct Field {
        int32_t longColumn, shortColumn, bytes;
    };
    std::vector<std::vector<uint8_t>> rows;
    std::vector<int32_t> widths;
    for (const std::string& disc : {kDisc, std::string(PC_KORVAD_DISC_FOLDER "/")}) {
        UUDirectory folder;
        ASSERT_TRUE(folder.Set(disc.c_str()));
        MMScriptLoader* scripts = MMScriptLoader::Open(folder, "Scenes.mms");
        ASSERT_NE(scripts, nullptr) << disc;
        const MMScriptTable layout(MakeResourceID(scripts->Number(), 11));
        widths.push_back(layout.RowWidth());
        std::vector<uint8_t> row;
        for (int32_t column = 0; column < layout.RowWidth(); column += 2) {
            const auto v = static_cast<uint16_t>(layout.UShortAt(0, column));
            row.push_back(static_cast<uint8_t>(v));
            row.push_back(static_cast<uint8_t>(v >> 8));
        }
        rows.push_back(row);
        MMDeleteAllScriptLoaders();
    }
    ASSERT_EQ(widths[0], 166);
    ASSERT_EQ(widths[1], 154);
    const std::vector<uint8_t>& full = rows[0];
    const std::vector<uint8_t>& shorter = rows[1];
    const Field fields[] = {{0, 0, 66}, {70, 66, 4}, {78, 70, 4}, {86, 74, 80}};
    for (const Field& f : fields) {
        for (int32_t b = 0; b < f.bytes; ++b) {
            EXPECT_EQ(full[static_cast<size_t>(f.longColumn + b)], shorter[static_cast<size_t>(f.shortColumn + b)])
                << "long column " << f.longColumn + b;
        }
    }
}

TEST_F(ProgramArtTest, TheDesignLayoutTableNamesTheItemScrollersStepButtons) {
    const MMScriptTable layout(16);
    ASSERT_GT(layout.RowCount(), 0);
    ASSERT_GE(layout.RowWidth(), 40);
    EXPECT_EQ(layout.BoxAt(0, 0), UUBox(240, 100, 760, 492)) << "the background's work area";
    // Picture buttons keep their own sounds: the default ones are none.
    for (const int32_t column : {24, 28, 32, 36}) EXPECT_EQ(layout.LongAt(0, column), -1) << column;
    const MMScriptTable scroller(layout.ResourceIDAt(0, 18));
    ASSERT_GT(scroller.RowCount(), 0);
    for (const int32_t column : {0, 2}) {
        const MMScriptTable button(scroller.ResourceIDAt(0, column));
        ASSERT_GE(button.RowWidth(), 38) << column;
        for (const int32_t picture : {0, 4, 8}) EXPECT_TRUE(IsRealPicture(button.LongAt(0, picture))) << picture;
        for (const int32_t sound : {22, 26, 30}) EXPECT_TRUE(IsRealSound(button.LongAt(0, sound))) << sound;
    }
}

TEST_F(ProgramArtTest, TheArtAndSoundLicencesAreBesideTheData) {
    for (const char* name : {"Program-Art-LICENSE.txt", "Program-Sounds-LICENSE.txt"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::exists(kDisc + name));
        EXPECT_GT(fs::file_size(kDisc + name), 500u);
    }
}

} // namespace
