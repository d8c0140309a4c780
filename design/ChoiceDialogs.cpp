/*
 * Shows the successive pages on which a category, a project type, a paper and a ready-made design
 * are picked, each a grid of buttons over a page picture. A page's Start makes the picture,
 * settles the number of columns, makes the scroll bar and the hidden buttons, and ends in
 * FinishStart, which lays out the cells and shows the first screenful. A pick is stored in a
 * file-level variable, the buttons are deleted and the owning DesignScene is told to go on. The
 * stored picks outlive the page, and later pages read them to decide where Back leads.
 */
#include "design/ChoiceDialogs.h"

#include "design/DesignLayout.h"
#include "design/DesignScene.h"
#include "design/NewObject.h"
#include "design/PictureScrollBar.h"
#include "design/ThreeStateButton.h"
#include "design/ToolTippedButton.h"
#include "engine/MMBitmapPictureCollection.h"
#include "engine/MMDrawingSurfaceBlit.h"
#include "engine/MMEnclosure.h"
#include "engine/MMFont.h"
#include "engine/MMImageDescription.h"
#include "engine/MMMolecule.h"
#include "engine/MMMouseInterpreter.h"
#include "engine/MMPictureCollection.h"
#include "engine/MMScriptFile.h"
#include "engine/MMStage.h"
#include "engine/MMStageControl.h"
#include "engine/MMSurface.h"
#include "engine/MMVisual.h"
#include "foundation/MMCommand.h"
#include "foundation/UUFixedString.h"
#include "foundation/UUStrings.h"
#include "framework/DesignSceneServices.h"
#include "framework/Edition.h"
#include "framework/VantorStage.h"

#include <algorithm>
#include <utility>

// --- The chosen values ---------------------------------------------------------------------

namespace {

// The picks are shared by all pages and are not cleared when a page stops, so each holds its last
// value until the next pick of its kind.
GlobalCategoryID sChosenCategory = 0;
GlobalProjectID sChosenProject = 0;
GlobalPaperID sChosenPaper = 0;
// A borrowed pointer: the record must stay alive for as long as ChosenReadyMade is used.
const ReadyMadeShortFormInfo* sChosenReadyMade = nullptr;

// The choice table's row 0.
MMScriptTable ChoiceTable() { return MMScriptTable(BaseChoiceDialog::kChoiceTableID); }

} // namespace

void SetChosenCategory(GlobalCategoryID category) { sChosenCategory = category; }
GlobalCategoryID ChosenCategory() { return sChosenCategory; }
void SetChosenProject(GlobalProjectID project) { sChosenProject = project; }
GlobalProjectID ChosenProject() { return sChosenProject; }
void SetChosenPaper(GlobalPaperID paper) { sChosenPaper = paper; }
GlobalPaperID ChosenPaper() { return sChosenPaper; }
void SetChosenReadyMade(const ReadyMadeShortFormInfo* readyMade) { sChosenReadyMade = readyMade; }
const ReadyMadeShortFormInfo* ChosenReadyMade() { return sChosenReadyMade; }

// --- BaseChoiceDialog ------------------------------------------------------------------------

BaseChoiceDialog::BaseChoiceDialog() {
    const MMScriptTable table = ChoiceTable();
    fPagePosition = TablePoint(table, 0, kPagePositionColumn, UUPoint(0, 0));
    // A page may settle on another number of rows in its own constructor, as PaperDialog does, but
    // it must do so before Start sizes the scroll bar and the cells from it.
    SetRowsPerPage(TableLong(table, 0, kRowsColumn, 1));
}

void BaseChoiceDialog::SetRowsPerPage(int32_t rows) {
    // A damaged table must neither empty the grid nor ask for cells beyond
    // memory.
    fRowsPerPage = std::clamp(rows, 1, kMaxRowsPerPage);
}

BaseChoiceDialog::~BaseChoiceDialog() = default;

void BaseChoiceDialog::Stop() {
    fCells.clear();
    if (fBlockerInterpreter.IsSet()) {
        // The order matters: the mouse is released and the blocker loses its bare pointer before
        // the interpreter is destroyed. Otherwise the blocker would be left pointing at a deleted
        // object.
        fBlockerInterpreter->ReleaseMouse();
        // The blocker belongs to the host and outlives this for a moment.
        if (Host() != nullptr && Host()->Blocker() != nullptr) Host()->Blocker()->SetMouseInterpreter(nullptr);
        fBlockerInterpreter.Reset();
    }
    MMBaseScene::Stop();
    // These are borrowed pointers to molecules of the scene. They are forgotten once the base has
    // stopped, so that no later call reaches a molecule through them.
    fButtons.clear();
    fScrollBar = nullptr;
    fPage = nullptr;
    fCloseButton = nullptr;
    fBackButton = nullptr;
}

// The base is named outright, so the page gets MMChildScene's enclosure whatever a class in
// between would make.
UUOwned<MMEnclosureVisual> BaseChoiceDialog::CreateEnclosureVisual() { return MMChildScene::CreateEnclosureVisual(); }

UUOwned<MMVisual> BaseChoiceDialog::CreateBlocker() {
    UUOwned<MMVisual> blocker = MMDialogScene::CreateBlocker();
    if (!blocker.IsSet()) return blocker;
    blocker->SetLayer(kBlockerLayer);
    // The default filter takes a press: pressing anywhere off the page
    // closes it.
    fBlockerInterpreter.Set(NewObject<MMSingleEventInterpreter>(
        Stage(), MakeClassCommand("close cmd", Stage(), this, &BaseChoiceDialog::Close), nullptr));
    // The blocker gets only a bare pointer; fBlockerInterpreter stays the owner, which is why Stop
    // has to detach it.
    if (fBlockerInterpreter.IsSet()) blocker->SetMouseInterpreter(fBlockerInterpreter.Get());
    return blocker;
}

void BaseChoiceDialog::Close() {
    // Only hides the host window. Nothing of the page is deleted here, so the button or blocker
    // whose command called this still exists when the call returns.
    if (MMChildWindowMolecule* host = Host()) host->SetVisibility(MMVisual::kHidden);
}

int32_t BaseChoiceDialog::ColumnsFor(int32_t width, int32_t widest) {
    if (widest <= 0 || width <= 0) return 1;
    // Starts from as many of the widest buttons as fit side by side, then gives up one column if
    // the space left over makes gaps that are too narrow. With a width of 500 and a widest button
    // of 120, four fit and leave 20, or 6 for each of three gaps. If kColumnGap is more than 6 the
    // answer is 3, which leaves 140 for two gaps.
    int32_t columns = width / widest;
    if (columns > 1 && (width % widest) / (columns - 1) < kColumnGap) --columns;
    return std::max(columns, 1);
}

UUBox BaseChoiceDialog::Cell(int32_t k) const {
    // An index outside the grid gives an empty box, so callers need not check the range first.
    if (k < 0 || k >= CellCount()) return UUBox(0, 0, 0, 0);
    return fCells[static_cast<size_t>(k)];
}

void BaseChoiceDialog::MakePagePicture() {
    const MMScriptTable table = ChoiceTable();
    const MMPictureHandle picture =
        MMPictureHandle::MMPictureHandleFromID(TableLong(table, 0, kPagePictureColumn, -1));
    // Start must call this before it asks for PageBox, which measures the picture made here.
    fPage = NewObject<MMVisualMolecule>(
        this, UUOwned<MMVisual>(NewObject<MMPictureVisual>(fPagePosition, picture, kPageLayer)));
}

UUBox BaseChoiceDialog::PageBox() const {
    // Without a page picture the box is empty; ColumnsFor then answers 1, so the number of columns
    // never becomes zero.
    if (fPage == nullptr || fPage->Visual() == nullptr) return UUBox(0, 0, 0, 0);
    UUBox box = fPage->Visual()->Bounds();
    box.Shrink(TableLong(ChoiceTable(), 0, kMarginColumn, 0));
    return box;
}

DesignScene* BaseChoiceDialog::OwnerDesignScene() const {
    MMChildWindowMolecule* host = Host();
    // Null when there is no host or when the host lies in a scene of another kind. The pick
    // handlers then store the choice and go no further.
    return host != nullptr ? dynamic_cast<DesignScene*>(host->Scene()) : nullptr;
}

ToolTipManagerBase* BaseChoiceDialog::TipManager() const {
    auto* stage = dynamic_cast<VantorStage*>(const_cast<BaseChoiceDialog*>(this)->Stage());
    // Goes by way of the stage, not the host as OwnerDesignScene does. Without a design scene on
    // the stage the buttons are made with a null tip manager.
    return stage != nullptr && stage->DesignScene() != nullptr ? stage->DesignScene()->ToolTips() : nullptr;
}

BaseChoiceDialog::ButtonPictures BaseChoiceDialog::ButtonTablePictures(int32_t tableID) {
    ButtonPictures pictures;
    if (tableID == -1) return pictures;
    const MMScriptTable table(tableID);
    // Row 0 holds the three picture numbers four columns apart, in the order normal, highlighted,
    // pressed. A value that cannot be read becomes -1, which PictureWidth counts as no width.
    pictures.fNormal = TableLong(table, 0, 0, -1);
    pictures.fHighlighted = TableLong(table, 0, 4, -1);
    pictures.fPressed = TableLong(table, 0, 8, -1);
    return pictures;
}

int32_t BaseChoiceDialog::PictureWidth(int32_t pictureID) {
    if (pictureID == -1) return 0;
    return std::max(MMPictureHandle::MMPictureHandleFromID(pictureID).Size().fDx, 0);
}

void BaseChoiceDialog::AddButton(ThreeStateButton* button) {
    if (button == nullptr) return;
    // Lets the whole box of the button take the mouse, not just the drawn part of its picture.
    if (button->Visual()) button->Visual()->SetHitThreshold(kWholeBoxHits);
    // All buttons are made at the same page position, so they stay hidden until ShowButtons has
    // placed those of the current screenful.
    button->SetVisibility(MMVisual::kHidden);
    fButtons.push_back(button);
}

ToolTippedThreeStateButton* BaseChoiceDialog::MakeEntryButton(const char* tip, int32_t normal, int32_t highlighted,
                                                              int32_t pressed, UUOwned<MMCommand> command) {
    // A null tip is replaced by an empty one, which covers entries that have no name. The position
    // given here is provisional, as CentreIn moves the button into its cell.
    return NewObject<ToolTippedThreeStateButton>(this, tip != nullptr ? tip : "", TipManager(), std::move(command),
                                                 fPagePosition, normal, highlighted, pressed, kButtonLayer,
                                                 nullptr);
}

void BaseChoiceDialog::DeleteButtons() {
    // Taken out of the list first: a button's destructor may run code that
    // looks at the page.
    std::vector<ThreeStateButton*> buttons;
    buttons.swap(fButtons);
    for (ThreeStateButton* button : buttons) {
        // Taken off the scene before it is deleted, so the scene does not keep a pointer to a dead
        // button.
        RemoveMolecule(button);
        delete button;
    }
}

void BaseChoiceDialog::CreateScrollBar(int32_t count) {
    const MMScriptTable table = ChoiceTable();
    UUBox box = table.BoxAt(0, kScrollBoxColumn);
    // The table gives the box relative to the page, so it is moved by the page's position.
    box.Offset(UUDelta(fPagePosition.fX, fPagePosition.fY));
    const ButtonPictures first = ButtonTablePictures(table.ResourceIDAt(0, kFirstArrowTableColumn));
    const ButtonPictures second = ButtonTablePictures(table.ResourceIDAt(0, kSecondArrowTableColumn));
    const ButtonPictures thumb = ButtonTablePictures(table.ResourceIDAt(0, kThumbTableColumn));
    UUOwned<PictureScrollBarVisual> visual(NewObject<PictureScrollBarVisual>(
        box, first.fNormal, first.fPressed, second.fNormal, second.fPressed, thumb.fNormal, thumb.fPressed,
        TableLong(table, 0, kTrackPictureColumn, -1), kScrollBarLayer));
    if (!visual.IsSet()) return;
    fScrollBar = NewObject<PictureScrollBarMolecule>(this, std::move(visual), kScrollBarLayer);
    if (fScrollBar == nullptr) return;
    fScrollBar->SetSound(EditionScrollBarSound());
    // The number of entries is bound into the command, so every scroll calls ShowPage with the
    // same count, and ShowButtons reads the new position from the bar itself.
    fScrollBar->SetCommand(MakeClassCommand("scroll buttons", Stage(), this, &BaseChoiceDialog::ShowPage, count));
    // Rounds up to whole rows, so SetColumns must have been called before. 20 entries in 3 columns
    // make 7 rows; with 4 rows to a page the range is 3, and position 3 starts at entry 9. The
    // range is kept at 1 or more even when everything fits, in which case ShowButtons hides the
    // bar.
    const int32_t rows = (std::max(count, 0) + fColumns - 1) / fColumns;
    fScrollBar->SetRange(std::max(1, rows - fRowsPerPage));
    fScrollBar->SetLineStep(1);
    fScrollBar->SetPageSize(fRowsPerPage);
    fScrollBar->SetPosition(0);
}

void BaseChoiceDialog::LayoutCells(int32_t count) {
    const MMScriptTable table = ChoiceTable();
    const int32_t rows = fRowsPerPage;
    // The grid always has its full number of cells, however few entries there are. ShowButtons
    // stops at the last button, so surplus cells are not used.
    fCells.assign(static_cast<size_t>(fColumns) * static_cast<size_t>(rows), UUBox(0, 0, 0, 0));
    UUBox area = PageBox();
    area.fBottom -= kBottomRoom;
    // The scroll bar's width is taken off even when the bar ends up hidden, so cells are equally
    // wide with and without scrolling.
    const int32_t cellWidth = (area.Width() - table.BoxAt(0, kScrollBoxColumn).Width()) / fColumns;
    int32_t cellHeight = 0;
    // The height is shared among the rows in use, up to a full page of them. With 3 columns and 4
    // rows, 3 entries get the whole height, 5 entries make (5 + 2) / 3 = 2 rows of half the
    // height, and 13 or more get a quarter each.
    if (count <= fColumns) {
        cellHeight = area.Height();
    } else if (count <= fColumns * rows) {
        cellHeight = area.Height() / ((count + fColumns - 1) / fColumns);
    } else {
        cellHeight = area.Height() / rows;
    }
    for (int32_t k = 0; k < CellCount(); ++k) {
        // Cells run row by row: with 3 columns, cell 7 is in row 2 and column 1, both counted from
        // zero.
        const int32_t r = k / fColumns;
        const int32_t left = area.fLeft + (k - r * fColumns) * cellWidth;
        const int32_t top = area.fTop + r * cellHeight;
        fCells[static_cast<size_t>(k)] = UUBox(left, top, left + cellWidth, top + cellHeight);
    }

    // Close and Back: tool-tipped buttons of the table's button tables at
    // the table's positions, hit by their whole box; both close the page
    // until a page gives Back its target.
    const auto pageButton = [&](const char* tip, int32_t tableColumn, int32_t positionColumn, const char* name) {
        const ButtonPictures pictures = ButtonTablePictures(table.ResourceIDAt(0, tableColumn));
        auto* button = NewObject<ToolTippedThreeStateButton>(
            this, tip, TipManager(), MakeClassCommand(name, Stage(), this, &BaseChoiceDialog::Close),
            TablePoint(table, 0, positionColumn, UUPoint(0, 0)), pictures.fNormal, pictures.fHighlighted,
            pictures.fPressed, kButtonLayer, nullptr);
        if (button && button->Visual()) button->Visual()->SetHitThreshold(kWholeBoxHits);
        return button;
    };
    fCloseButton = pageButton(EditionTableText(kCloseTip, kCloseTipText).c_str(), kCloseTableColumn,
                              kClosePositionColumn, "close cmd");
    fBackButton = pageButton(EditionTableText(kBackTip, kBackTipText).c_str(), kBackTableColumn, kBackPositionColumn,
                             "back cmd");
}

void BaseChoiceDialog::SetBack(BackTarget target) {
    fBack = target;
    if (fBackButton == nullptr) return;
    if (target == BackTarget::kNone) {
        // A page with nothing before it shows no Back button at all.
        fBackButton->SetVisibility(MMVisual::kHidden);
        return;
    }
    DesignScene* scene = OwnerDesignScene();
    // Without a design scene there is nowhere to go back to: Back closes.
    if (scene == nullptr || fBackButton->Interpreter() == nullptr) return;
    UUOwned<MMCommand> command;
    switch (target) {
    case BackTarget::kCategoryPage:
        command = MakeClassCommand("back cmd", Stage(), scene, &DesignScene::ShowCategoryPage);
        break;
    case BackTarget::kChosenCategory:
        // The id is read now and bound into the command, so a pick made later does not change
        // where this button leads.
        command = MakeClassCommand("back cmd", Stage(), scene, &DesignScene::CategoryChosen, long{ChosenCategory()});
        break;
    case BackTarget::kChosenProject:
        command = MakeClassCommand("back cmd", Stage(), scene, &DesignScene::ProjectChosen, long{ChosenProject()});
        break;
    default:
        return;
    }
    // Replaces the Close command that LayoutCells gave the button. Each early return above that
    // leaves Back visible also leaves that command in force.
    fBackButton->Interpreter()->SetClickCommand(std::move(command));
}

BaseChoiceDialog::BackTarget BaseChoiceDialog::BackToCategory(const ContentCatalog* catalog) {
    UUGrowableArray<const ProjectTypeRecord*> projects;
    if (catalog != nullptr) catalog->CollectEntriesWithKey(ChosenCategory(), projects);
    // A category with a single project type has no project page worth returning to, so Back goes
    // straight to the categories. With several, or without a catalog, it goes to the chosen
    // category.
    return projects.Count() == 1 ? BackTarget::kCategoryPage : BackTarget::kChosenCategory;
}

void BaseChoiceDialog::FinishStart(int32_t count, BackTarget back) {
    // LayoutCells has to come first: SetBack works on the Back button made there, and ShowPage
    // needs the cells. The entry buttons and the scroll bar must already exist by this point.
    LayoutCells(count);
    SetBack(back);
    ShowPage(count);
    // Clicks made while the page was being built were meant for what was on
    // the stage before it (a double click on the page before would pick on
    // this one).
    if (MMStage* stage = Stage(); stage != nullptr && stage->StageControl() != nullptr) {
        stage->StageControl()->FlushInput();
    }
}

void BaseChoiceDialog::CentreIn(ThreeStateButton* button, const UUBox& box) {
    ThreeStateVisual* visual = button->Visual();
    if (visual == nullptr) return;
    const UUBox bounds = visual->Bounds();
    const UUPoint centre = box.Center();
    // Halves are rounded down: a button 41 wide centred on x = 150 is placed at 150 - 20 = 130. It
    // is shown only after the move, so it does not appear at its provisional position.
    visual->SetPosition(UUPoint(centre.fX - bounds.Width() / 2, centre.fY - bounds.Height() / 2));
    button->SetVisibility(MMVisual::kShown);
}

void BaseChoiceDialog::ShowPage(int32_t count) { ShowButtons(count, LastRow::kSpread); }

void BaseChoiceDialog::ShowButtons(int32_t count, LastRow lastRow) {
    const int32_t cells = CellCount();
    // The bar counts rows, not entries: position 2 with 3 columns starts at entry 6. Without a bar
    // the page stays at the first entry.
    const int32_t first = (fScrollBar != nullptr ? fScrollBar->Position() : 0) * fColumns;
    // Only the buttons that exist are indexed, whatever count says.
    const int32_t last = std::min(count, static_cast<int32_t>(fButtons.size()));
    // Everything is hidden first, so buttons scrolled out of view disappear; CentreIn then shows
    // those that have a cell.
    for (ThreeStateButton* button : fButtons) button->SetVisibility(MMVisual::kHidden);
    const UUBox page = fPage != nullptr && fPage->Visual() != nullptr ? fPage->Visual()->Bounds() : UUBox(0, 0, 0, 0);
    // The number of entries in an unfinished last row, or 0 when it is full: 8 entries in 3
    // columns leave 2.
    const int32_t spare = count % fColumns;
    for (int32_t i = first; i < first + cells && i < last; ++i) {
        const UUBox cell = Cell(i - first);
        if (lastRow == LastRow::kSpread && spare != 0 && i == count - spare) {
            // The last row is not full: its buttons share the page's whole
            // width.
            const int32_t n = count - i;
            // With 8 entries in 3 columns this is reached at i = 6: n is 2 and each button gets
            // half the page's width. The boxes take only their top and bottom from the cell, since
            // their sides no longer follow the columns.
            const int32_t step = page.Width() / n;
            for (int32_t j = 0; j < n && i + j < last; ++j) {
                CentreIn(fButtons[static_cast<size_t>(i + j)],
                         UUBox(page.fLeft + j * step, cell.fTop, page.fLeft + (j + 1) * step, cell.fBottom));
            }
            break;
        }
        CentreIn(fButtons[static_cast<size_t>(i)], cell);
    }
    // When all entries fit in the cells there is nothing to scroll.
    if (fScrollBar != nullptr && count <= cells) fScrollBar->SetVisibility(MMVisual::kHidden);
}

// --- CategoryDialog --------------------------------------------------------------------------

CategoryDialog::CategoryDialog(const ContentCatalog* catalog) : fCatalog(catalog) {}

void CategoryDialog::Start() {
    const int32_t categories = fCatalog != nullptr ? fCatalog->CategoryCount() : 0;
    MakePagePicture();
    int32_t widest = 0;
    fCount = 0;
    for (int32_t i = 0; i < categories; ++i) {
        const CategoryRecord* category = fCatalog->CategoryAt(i);
        // The second loop must skip the same entries as this one, because fCount sizes the scroll
        // bar and the rows and has to match the buttons made.
        if (category == nullptr || category->fNameText == 0) continue;
        widest = std::max(widest, PictureWidth(ButtonTablePictures(category->fButtonTable).fNormal));
        ++fCount;
    }
    // The columns are settled before CreateScrollBar and FinishStart, both of which divide by
    // them.
    SetColumns(ColumnsFor(PageBox().Width(), widest));
    CreateScrollBar(fCount);
    for (int32_t i = 0; i < categories; ++i) {
        const CategoryRecord* category = fCatalog->CategoryAt(i);
        if (category == nullptr || category->fNameText == 0) continue;
        const ButtonPictures pictures = ButtonTablePictures(category->fButtonTable);
        AddButton(MakeEntryButton(category->Name(), pictures.fNormal, pictures.fHighlighted, pictures.fPressed,
                                  MakeClassCommand("Category Cmd", Stage(), this, &CategoryDialog::CategoryPicked,
                                                   GlobalCategoryID{category->fCategoryID})));
    }
    FinishStart(fCount, BackTarget::kNone);
}

void CategoryDialog::CategoryPicked(GlobalCategoryID category) {
    // Stored before the scene moves on, because the later pages read it in SetBack and
    // BackToCategory.
    SetChosenCategory(category);
    DeleteButtons();
    // The design scene replaces this page: nothing of it is touched after.
    if (DesignScene* scene = OwnerDesignScene()) scene->CategoryChosen(category);
}

// --- ProjectDialog ---------------------------------------------------------------------------

ProjectDialog::ProjectDialog(const UUGrowableArray<const ProjectTypeRecord*>& projects)
    : fProjects(projects), fCount(projects.Count()) {}

void ProjectDialog::Start() {
    MakePagePicture();
    int32_t widest = 0;
    for (int32_t i = 0; i < fCount; ++i) {
        const ProjectTypeRecord* type = *fProjects.ItemAt(i);
        if (type != nullptr) widest = std::max(widest, PictureWidth(ButtonTablePictures(type->fButtonTable).fNormal));
    }
    SetColumns(ColumnsFor(PageBox().Width(), widest));
    CreateScrollBar(fCount);
    for (int32_t i = 0; i < fCount; ++i) {
        const ProjectTypeRecord* type = *fProjects.ItemAt(i);
        // A null entry still gets a button, with no pictures, an empty tip and project id 0. That
        // keeps the number of buttons in step with fCount, which counts null entries too.
        const ButtonPictures pictures = ButtonTablePictures(type != nullptr ? type->fButtonTable : -1);
        AddButton(MakeEntryButton(type != nullptr ? type->Name() : "", pictures.fNormal, pictures.fHighlighted,
                                  pictures.fPressed,
                                  MakeClassCommand("Project Cmd", Stage(), this, &ProjectDialog::ProjectPicked,
                                                   GlobalProjectID{type != nullptr ? type->fProjectID : 0})));
    }
    FinishStart(fCount, BackTarget::kCategoryPage);
}

void ProjectDialog::ProjectPicked(GlobalProjectID project) {
    // Stored first: the ready-made page uses it to look up the papers, and its Back command is
    // given this id.
    SetChosenProject(project);
    DeleteButtons();
    if (DesignScene* scene = OwnerDesignScene()) scene->ProjectChosen(project);
}

// --- PaperDialog -----------------------------------------------------------------------------

PaperDialog::PaperDialog(const UUGrowableArray<PaperListEntry>& papers, const ContentCatalog* catalog)
    : fPapers(papers), fCount(papers.Count()), fCatalog(catalog) {
    // Replaces the number of rows the base constructor read, since names in one column have a
    // setting of their own.
    SetRowsPerPage(TableLong(ChoiceTable(), 0, kPaperRowsColumn, 1));
}

PaperDialog::~PaperDialog() { DropPictures(); }

void PaperDialog::DropPictures() {
    // The handles go before the collection that holds their pictures.
    fNames.clear();
    fPictures.reset();
}

void PaperDialog::Start() {
    MakePagePicture();
    // A number of the run-time range, which no picture file can hold and
    // which comes back when the page goes; without one the names are not
    // drawn (the buttons show nothing but still pick).
    const int32_t number = MMFreeRunTimePictureNumber();
    // Three pictures for each paper, one per button state: 5 papers ask for 15 slots. The clamp
    // keeps the number within int16 and asks for one slot when the list is empty.
    const auto slots = static_cast<int16_t>(std::clamp(3 * fCount, 1, 0x7FFF));
    if (number != -1) fPictures = std::make_unique<MMBitmapPictureCollection>(slots, static_cast<int16_t>(number));
    SetColumns(1);
    CreateScrollBar(fCount);
    for (int32_t i = 0; i < fCount; ++i) {
        const PaperListEntry& paper = *fPapers.ItemAt(i);
        const MMPictureHandle normal = RenderPaperName(paper, 0);
        const MMPictureHandle highlighted = RenderPaperName(paper, 1);
        const MMPictureHandle pressed = RenderPaperName(paper, 2);
        AddButton(NewObject<ThreeStateButton>(
            this, MakeClassCommand("Paper Cmd", Stage(), this, &PaperDialog::PaperPicked, GlobalPaperID{paper.fPaperID}),
            PagePosition(), normal.GlobalID(), highlighted.GlobalID(), pressed.GlobalID(), kButtonLayer, nullptr));
    }
    FinishStart(fCount, BackToCategory(fCatalog));
}

MMPictureHandle PaperDialog::RenderPaperName(const PaperListEntry& paper, int32_t state) {
    // Without a collection there is nowhere to store a picture, so the button is made from empty
    // handles.
    if (!fPictures) return MMPictureHandle();
    const MMScriptTable table = ChoiceTable();
    UUFixedString face;
    UUGetStringWithDefault(kNameFontText, face, "");
    MMSystemFont font(face.Text(), TableLong(table, 0, kNameSizeColumn, 0), MMSystemFont::kWeightNormal, false,
                      false);
    const int32_t width = PageMolecule() != nullptr && PageMolecule()->Visual() != nullptr
                              ? PageMolecule()->Visual()->Bounds().Width()
                              : 0;
    const UUBox box(0, 0, width, kNameHeight);
    UUOwned<WinMMOffscreenSurface> surface = MakeOffscreenSurface(32, box, MMPalette256{});
    if (!surface.IsSet()) return MMPictureHandle();
    MMFillAlpha(*surface, box, 255);

    // Highlighted and pressed names share the lit colour; only their offset tells them apart.
    const int32_t colorColumn = state == 0 ? kNameColorColumn : kNameLitColorColumn;
    const auto channel = [&](int32_t offset) {
        // Each channel is a 16-bit table value, two columns after the one before. It is clamped
        // before it is narrowed, so 300 becomes 255 instead of wrapping to 44.
        return static_cast<uint8_t>(std::clamp(TableShort(table, 0, colorColumn + offset, 0), 0, 255));
    };
    MMTextAttributes attributes;
    attributes.fFont = &font;
    attributes.fColor = MMColor::MMColorFromRGB(channel(0), channel(2), channel(4));
    attributes.fJustification = 0;
    attributes.fVerticalAnchor = 2;

    const char* name = paper.fName.Text();
    // Measured at (6, 6) for every state, not at the place where the text is drawn. The three
    // pictures of a name therefore have equal boxes, and the one-pixel shift shows as letters
    // moving inside a button that stays put.
    UUBox textBox = surface->MeasureText(name, 6, 6, attributes);
    textBox.Inflate(5);
    // Lit names move up and right, pressed ones down and left.
    const UUPoint at = state == 0 ? UUPoint(6, 6) : state == 1 ? UUPoint(7, 5) : UUPoint(5, 7);
    surface->DrawStyledText(name, at.fX, at.fY, attributes);
    // With the 5 added above, this makes a margin of 6 around the measured text, enough to hold
    // the shift of one pixel either way.
    textBox.Inflate(1);
    surface->SetClip(textBox);
    MMBitmap bitmap;
    MMPictureHandle picture;
    if (surface->ClippedBitmap(bitmap)) {
        // Only the letters cover the page: the rest of the box stays clear.
        bitmap.fTransferMode = kMMTransferBlend;
        picture = fPictures->StoreBitmapInFreeSlot(bitmap, nullptr);
    }
    surface->ReleaseResources();
    // Only pictures that were really stored are kept; a failure leaves this state of the button
    // without one.
    if (picture.IsSet()) fNames.push_back(picture);
    return picture;
}

void PaperDialog::PaperPicked(GlobalPaperID paper) {
    // PaperChosen is given no id, so the paper has to be stored before the scene is called.
    SetChosenPaper(paper);
    DeleteButtons();
    // The buttons go before the pictures, because they refer to them by numbers that belong to
    // fPictures.
    DropPictures();
    if (DesignScene* scene = OwnerDesignScene()) scene->PaperChosen();
}

// --- ReadyMadeDialog -------------------------------------------------------------------------

namespace {

int32_t ThumbnailOf(const ReadyMadeShortFormInfo* readyMade) {
    return readyMade != nullptr && readyMade->fThumbnail != -1 ? readyMade->fThumbnail
                                                                : ReadyMadeDialog::kNoThumbnailPicture;
}

} // namespace

ReadyMadeDialog::ReadyMadeDialog(const UUGrowableArray<const ReadyMadeShortFormInfo*>& readyMades,
                                 const ContentCatalog* catalog)
    : fReadyMades(readyMades), fCount(readyMades.Count()), fCatalog(catalog) {}

void ReadyMadeDialog::Start() {
    MakePagePicture();
    int32_t widest = 0;
    for (int32_t i = 0; i < fCount; ++i) widest = std::max(widest, PictureWidth(ThumbnailOf(*fReadyMades.ItemAt(i))));
    // The scroll bar's width comes off before the columns are counted, in line with the cell
    // widths LayoutCells works out.
    const int32_t width = PageBox().Width() - ChoiceTable().BoxAt(0, kScrollBoxColumn).Width();
    SetColumns(ColumnsFor(width, widest));
    CreateScrollBar(fCount);
    for (int32_t i = 0; i < fCount; ++i) {
        const ReadyMadeShortFormInfo* readyMade = *fReadyMades.ItemAt(i);
        const int32_t thumbnail = ThumbnailOf(readyMade);
        const char* name = readyMade != nullptr ? readyMade->Name() : nullptr;
        // The thumbnail serves all three states, so the button looks the same when highlighted or
        // pressed.
        AddButton(MakeEntryButton(name, thumbnail, thumbnail, thumbnail,
                                  MakeClassCommand("ReadyMade Cmd", Stage(), this, &ReadyMadeDialog::ReadyMadePicked,
                                                   readyMade)));
    }
    // The paper page was skipped when the project type has a single paper:
    // Back then goes where that page's Back would have gone.
    UUGrowableArray<PaperListEntry> papers;
    if (fCatalog != nullptr) fCatalog->PapersForProjectType(ChosenProject(), papers);
    FinishStart(fCount, papers.Count() == 1 ? BackToCategory(fCatalog) : BackTarget::kChosenProject);
}

// Keeps an unfinished last row in its cells: with 8 entries in 3 columns, the last two stay under
// the first two columns instead of taking half the page each.
void ReadyMadeDialog::ShowPage(int32_t count) { ShowButtons(count, LastRow::kInCells); }

void ReadyMadeDialog::ReadyMadePicked(const ReadyMadeShortFormInfo* readyMade) {
    // MakeProject takes no arguments, so the record must be stored before it is called.
    SetChosenReadyMade(readyMade);
    DeleteButtons();
    if (DesignScene* scene = OwnerDesignScene()) scene->MakeProject();
}
