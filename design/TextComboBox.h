#pragma once
// Combo boxes that the stage draws itself, for the text palettes' font and
// size choices.
//
// - TextComboBoxInitializer: what a combo's rows hold and how they look. Its
//   kinds draw every row once, in advance, into two 32-bit row pictures
//   (normal and highlighted, clear where nothing is drawn), so that opening
//   and scrolling a list only copies pixels.
//   FontListComboBoxInitializer lists the installed fonts (normal rows in
//   the row font, highlighted rows each in its own face);
//   FontSizeComboBoxInitializer the eight sizes of a text asset.
// - ListVisual: shows a window of rows out of the two row pictures, the
//   highlighted row from the highlighted picture.
// - TextComboBox: a one-row display over a picture; a press opens the list
//   below it, dragging over the rows selects (holding the mouse just above
//   or below the list scrolls it, at most one row per 100 ms), and a release
//   after the mouse went over the rows closes the list and posts the
//   initializer's command, also when the selection did not change. A plain
//   click on the display leaves the list open, holding the mouse: moves
//   highlight the row under them, a click on a row picks it (closes and
//   posts), a click anywhere else closes the list and keeps the selection
//   it had (nothing posted).
// - ClearSurfaceToTransparent: makes a box of a 32-bit surface clear.
// - DrawFittedRowText: a row's text, cut with "..." when wider than the row.
// - PickListDialog: a modal list of named values over a window; OK or a
//   double click takes the selected line's value.
//
// Threads: the stage thread only (a pick list's Run also from the UI
// thread: it blocks the caller until the dialog ends).
// Ownership: the combo owns its initializer, its five visuals and its
// interpreter; the initializer owns its row pictures and command; a list
// visual borrows the row pictures (the initializer outlives it).

#include "engine/MMColor.h"
#include "engine/MMFont.h"
#include "engine/MMMolecule.h"
#include "engine/MMSoundCollection.h"
#include "engine/MMStageEvent.h"
#include "engine/MMSurface.h"
#include "engine/MMVisual.h"
#include "engine/UUBox.h"
#include "foundation/MMCommand.h"
#include "foundation/UUFixedString.h"
#include "foundation/UUGrowableArray.h"
#include "foundation/UUList.h"
#include "foundation/UUOwned.h"
#include "platform/Window.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class MMBaseScene;
class ThreeDBoxVisual;
struct EnumFont;

// Every pixel of the box (the whole surface for the box (-1, -1, -1, -1))
// gets transparency 255; colours stay. Only a 32-bit surface (pixel format
// 1) changes.
void ClearSurfaceToTransparent(MMSurface& surface, const UUBox& box = UUBox(-1, -1, -1, -1));

// Draws the text in the surface's selected font with its baseline at (x, y):
// unchanged when no wider than rowWidth - 5, else the longest prefix that
// still fits followed by "...", never cutting a double-byte character.
void DrawFittedRowText(MMSurface& surface, const MMColor& colour, const char* text, int32_t x, int32_t y,
                       int32_t rowWidth);

struct TextComboBoxInitializer {
    // Where a row's text starts, and the longest text a row shows.
    static constexpr int32_t kTextLeft = 5;
    static constexpr int32_t kLongestText = 32;
    // The edition text that names the row face.
    static constexpr uint32_t kRowFaceText = 103;
    // The text colour of the highlighted rows (normal rows are black).
    static constexpr MMColor kHighlightColour = MMColor::MMColorFromRGB(0, 166, 64);

    virtual ~TextComboBoxInitializer() = default;

    UUPoint fPosition{30, 10};
    UUOwned<MMCommand> fCommand;
    UUDelta fListSize{0, 0};
    UUDelta fAreaAbove{0, 0};
    UUDelta fAreaBelow{0, 0};
    UUOwned<WinMMOffscreenSurface> fNormalRows;
    UUOwned<WinMMOffscreenSurface> fHighlightedRows;
    int32_t fRowWidth = 0;
    int32_t fRowHeight = 0;
    int32_t fAscent = 0;
    MMColor fListFace = MMColor::MMColorFromRGB(171, 195, 182);
    MMColor fListEdge = MMColor::MMColorFromRGB(0, 0, 0);
    MMColor fBarFace = MMColor::MMColorFromRGB(171, 195, 182);
    std::array<MMColor, 2> fBarEdges{};
    UUDelta fPictureOffset{-3, -7};
    int32_t fNormalPicture = -1;
    int32_t fPressedPicture = -1;

    // The number of rows drawn.
    int32_t RowCount() const {
        return fRowHeight > 0 && fNormalRows.IsSet() ? fNormalRows->Bounds().Height() / fRowHeight : 0;
    }

protected:
    // Measures the row font, cuts the list height to whole rows (at most
    // `count`), makes both row pictures clear and draws every row: draw(i,
    // surface, highlighted) draws row i with its baseline at
    // (kTextLeft, ascent + i x row height), the row font selected.
    void PrepareRows(int32_t count, int32_t rowFontSize,
                     const std::function<void(int32_t, MMSurface&, bool)>& draw);
    // The row face: edition text 103.
    static void RowFace(char (&face)[32]);
    MMFont* RowFont() const { return fRowFont.get(); }

private:
    std::unique_ptr<MMFont> fRowFont;
};

struct FontListComboBoxInitializer : TextComboBoxInitializer {
    static constexpr int32_t kRowFontSize = 14;

    // The application's font list.
    FontListComboBoxInitializer();
    // The given list (copied: the combo never follows later changes).
    explicit FontListComboBoxInitializer(const UUList<EnumFont>& fonts);

    int32_t FontCount() const { return static_cast<int32_t>(fFaces.size()); }
    // The face of the row; null for a row out of range.
    const char* FaceAt(int32_t row) const;
    // The row of the face, letter case ignored; 0 when it is not listed.
    int32_t IndexOfFace(const char* face) const;

private:
    std::vector<std::array<char, 33>> fFaces;
};

class TextAsset;

struct FontSizeComboBoxInitializer : TextComboBoxInitializer {
    static constexpr int32_t kSizeCount = 8;
    static constexpr int32_t kRowFontSize = 12;
    using Sizes = std::array<int16_t, kSizeCount>;

    // The rows of the point sizes; the display sizes ascend.
    FontSizeComboBoxInitializer(const Sizes& displaySizes, const Sizes& pointSizes);
    // The text asset's eight sizes: its points per size index, shown, and
    // their display sizes.
    explicit FontSizeComboBoxInitializer(const TextAsset& text);

    // The display size of the row (the first for a row out of range).
    int16_t SizeAt(int32_t row) const;
    // The row of the display size: below the first, row 0; between two,
    // the nearer (the larger on a tie); above the last, the last row.
    int32_t IndexOfSize(int32_t size) const;

    Sizes fDisplaySizes{};
    Sizes fPointSizes{};
};

class ListVisual : public MMBoxBasedVisual {
public:
    // Visible rows = box height / row height, at most the total (the row
    // picture's height / row height).
    ListVisual(WinMMOffscreenSurface* normalRows, WinMMOffscreenSurface* highlightedRows, const UUBox& box,
               int32_t rowWidth, int32_t rowHeight, int16_t top, int16_t highlight, int32_t layer);

    // A valid top (t >= 0, t + visible <= total) that differs: stored and
    // redrawn.
    void SetTop(int32_t top);
    // Scrolls so that row r shows (a row out of range is ignored).
    void ScrollToShow(int32_t row);
    // A changed highlight (-1 none) redraws.
    void SetHighlight(int32_t row);
    void SetHighlightVisibleRow(int32_t visibleRow) { SetHighlight(fTop + visibleRow); }
    // The highlighted row's visible index; -1 when it does not show.
    int32_t HighlightVisibleIndex() const;
    // More rows than show.
    bool CanScroll() const { return fTotalRows > fVisibleRows; }

    bool IsValidRow(int32_t row) const { return row >= 0 && row < fTotalRows; }
    bool IsValidTop(int32_t top) const { return top >= 0 && top + fVisibleRows <= fTotalRows; }
    int32_t Top() const { return fTop; }
    int32_t Highlight() const { return fHighlight; }
    int32_t VisibleRows() const { return fVisibleRows; }
    int32_t TotalRows() const { return fTotalRows; }
    int32_t RowHeight() const { return fRowHeight; }

    // The box takes the mouse.
    bool HitTest(int32_t x, int32_t y) const override;
    // Visible rows copied from the row pictures, keeping their transparency.
    void DrawContent(MMSurface& surface) override;

private:
    void CopyRows(MMSurface& surface, WinMMOffscreenSurface* rows, int32_t firstVisible, int32_t count);

    int16_t fVisibleRows = 0;
    int16_t fTop = 0;
    int16_t fHighlight = -1;
    int16_t fTotalRows = 0;
    WinMMOffscreenSurface* fNormalRows;      // not owned
    WinMMOffscreenSurface* fHighlightedRows; // not owned
    int32_t fRowWidth;
    int32_t fRowHeight;
};

class TextComboBox : public MMMolecule {
public:
    // One auto-scroll step at most every this many milliseconds.
    static constexpr int32_t kScrollPeriodMs = 100;
    // Played when the list opens (edition Fenk's id; the running edition's
    // counterpart plays, none in edition Korvad).
    static constexpr MMSoundID kOpenSound = 0x06B00013;
    // The gap between the display and the list, and the frame around it.
    static constexpr int32_t kListGap = 2;
    static constexpr int32_t kFrameMargin = 2;

    // Builds the display (layer L + 1), the picture (L), the hidden list
    // (L + 4), its frame (L + 2) and the highlight bar (L + 3), and the
    // interpreter on the display and the picture. Takes the initializer.
    TextComboBox(MMBaseScene* scene, UUOwned<TextComboBoxInitializer> initializer, int32_t layer);
    ~TextComboBox() override;

    int32_t Selection() const { return fSelection; }
    // Selection = row; an open list highlights it, a shown display scrolls
    // to it.
    void SetSelection(int32_t row);

    // The steps of the mouse's way (see the top of this file): the press
    // opens, every move tracks, the release that picks closes and posts the
    // command; Cancelled closes with the selection the opening found.
    void Opened(const MMStageEvent& event);
    void Track(const MMStageEvent& event);
    void Closed(const MMStageEvent& event);
    void Cancelled();
    // The interpreter's event (local coordinates): true while the combo
    // keeps the mouse.
    bool HandleMouse(const MMStageEvent& event);

    TextComboBoxInitializer* Initializer() const { return fInitializer.Get(); }
    ListVisual* Display() const { return fDisplay.Get(); }
    ListVisual* List() const { return fList.Get(); }
    MMPictureVisual* Picture() const { return fPicture.Get(); }
    ThreeDBoxVisual* ListFrame() const { return fListFrame.Get(); }
    ThreeDBoxVisual* HighlightBar() const { return fHighlightBar.Get(); }
    const UUBox& ListBox() const { return fListBox; }
    const UUBox& AreaAbove() const { return fAreaAbove; }
    const UUBox& AreaBelow() const { return fAreaBelow; }
    bool IsOpen() const { return fList.IsSet() && fList->IsShown(); }

protected:
    // Shown: the display and the picture; hidden: all five.
    void DoSetVisibility(MMVisual::Visibility visibility) override;

private:
    class Interpreter;
    // Where the mouse's way is: no list; held after the press that opened
    // it; held after a press on its rows; open after a plain click; held
    // after a press that closed it.
    enum class MouseState : uint8_t { kIdle, kHeldOpening, kHeldOnRows, kOpenAfterClick, kHeldClosing };

    void HideList();
    void HighlightAt(const UUPoint& point);
    void ScrollBy(int32_t step);
    // The bar under the visible row; hidden for -1.
    void MoveBarTo(int32_t visibleRow);
    void Show(MMVisual* visual, bool shown);

    int16_t fSelection = 0;
    UUOwned<TextComboBoxInitializer> fInitializer;
    UUBox fListBox = UUBox::UUBoxBaseZero();
    UUBox fAreaAbove = UUBox::UUBoxBaseZero();
    UUBox fAreaBelow = UUBox::UUBoxBaseZero();
    int32_t fLastScroll = 0;
    int16_t fBarRow = -1;
    bool fAutoScroll = false;
    MouseState fMouse = MouseState::kIdle;
    bool fWentOverRows = false;
    int16_t fSelectionAtOpening = 0;
    UUOwned<ListVisual> fDisplay;
    UUOwned<ListVisual> fList;
    UUOwned<MMPictureVisual> fPicture;
    UUOwned<ThreeDBoxVisual> fListFrame;
    UUOwned<ThreeDBoxVisual> fHighlightBar;
    UUOwned<Interpreter> fInterpreter;
};

// A modal dialog of a title, a list of named values, OK and Cancel (226 x 95
// dialog units). The lines are the entries' names in the order added, the
// first selected at the start; the dialog centres itself over its owner.
class PickListDialog {
public:
    struct Entry {
        UUFixedString fName;
        int32_t fValue = 0;
    };

    explicit PickListDialog(const char* title = "") : fTitle(title != nullptr ? title : "") {}

    void SetTitle(const char* title) { fTitle = title != nullptr ? title : ""; }
    // Adds a line; the name is cut to 255 bytes on a whole character.
    void AddEntry(const char* name, int32_t value);
    int32_t EntryCount() const { return fEntries.Count(); }

    // The value of the line last taken; what SetResult gave before one was.
    int32_t Result() const { return fResult; }
    void SetResult(int32_t value) { fResult = value; }

    // Runs the dialog over the owner until it ends: true, with the result
    // set to the selected line's value, when it ended with OK or a double
    // click; false (the result unchanged) on Cancel, when the dialog was
    // closed, or when it could not be shown.
    bool Run(plat::WindowHandle owner);

private:
    int32_t fResult = 0;
    UUGrowableArray<Entry> fEntries;
    std::string fTitle;
};
