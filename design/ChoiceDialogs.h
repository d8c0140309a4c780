#pragma once
// The choice pages through which the user starts a new project, and the four
// values they choose.
//
// - BaseChoiceDialog: a dialog child scene that shows a page picture with a
//   grid of picture buttons, one per entry, a picture scroll bar that pages
//   the grid by rows, and a Close and a Back button. A press anywhere
//   outside the page (on its blocker) closes it.
// - CategoryDialog: the catalog's project categories.
// - ProjectDialog: the project types of the chosen category.
// - PaperDialog: the papers offered for the chosen project type, one per
//   row, each button showing the paper's name drawn into pictures of the
//   page's own picture collection (a run-time collection number, free
//   again when the page goes).
// - ReadyMadeDialog: the ready-made designs of the chosen project type,
//   shown by their thumbnails.
//
// Everything a page shows comes from the content catalog and from row 0 of
// the choice table (script table 15); its byte columns are the k...Column
// constants below. A "button table" is a script table whose row 0 holds the
// normal, highlighted and pressed picture ids (int32 at 0, 4 and 8).
//
// The design scene hosts a page in an MMChildWindowMolecule (which runs its
// Start) and decides which page comes next. A pick keeps the value in its
// chosen value, deletes the page's buttons and calls the design scene that
// owns the host directly (CategoryChosen, ProjectChosen, PaperChosen,
// MakeProject), which replaces or hides the page: nothing of the page is
// touched after that call. A page hosted in any other scene only keeps the
// value. Close only hides the host; the design scene deletes it later.
//
// Threads: the stage thread only; the pages are built inside the design
// scene's command handlers, and the buttons, the scroll bar and the blocker
// queue their commands on the stage's scheduler.
// Ownership: the host molecule owns the page; the page's molecules are its
// scene's (Stop deletes what is left of them); a page owns its copy of its
// list, its cell boxes, the blocker's interpreter and, for the paper page,
// the picture collection of the rendered names. The catalog and the records
// the lists point to are the design scene's and outlive the page.

#include "engine/MMPictureHandle.h"
#include "engine/MMScene.h"
#include "engine/UUBox.h"
#include "foundation/UUGrowableArray.h"
#include "foundation/UUOwned.h"
#include "project/ContentCatalog.h"

#include <cstdint>
#include <memory>
#include <vector>

class DesignScene;
class MMBitmapPictureCollection;
class MMCommand;
class MMSingleEventInterpreter;
class MMVisualMolecule;
class PictureScrollBarMolecule;
class ThreeStateButton;
class ToolTipManagerBase;
class ToolTippedThreeStateButton;

// --- The chosen values ---------------------------------------------------------------------
// The last pick of each step, kept for the rest of the process: written by
// the pages and by the design scene when it skips a page with one entry, read
// by the later steps. They start unset (0, 0, 0, null) and are never cleared.

void SetChosenCategory(GlobalCategoryID category);
GlobalCategoryID ChosenCategory();
void SetChosenProject(GlobalProjectID project);
GlobalProjectID ChosenProject();
void SetChosenPaper(GlobalPaperID paper);
GlobalPaperID ChosenPaper();
void SetChosenReadyMade(const ReadyMadeShortFormInfo* readyMade);
const ReadyMadeShortFormInfo* ChosenReadyMade();

// --- The page base ---------------------------------------------------------------------------

class BaseChoiceDialog : public MMDialogScene {
public:
    // The choice table and its row-0 byte columns.
    static constexpr int32_t kChoiceTableID = 15;
    static constexpr int32_t kPagePictureColumn = 0;  // int32 picture id
    static constexpr int32_t kPagePositionColumn = 4; // point
    static constexpr int32_t kMarginColumn = 8;       // int32
    static constexpr int32_t kScrollBoxColumn = 12;   // box, relative to the page position
    static constexpr int32_t kCloseTableColumn = 20;  // int16 relative resource id
    static constexpr int32_t kClosePositionColumn = 22;
    static constexpr int32_t kTrackPictureColumn = 26;
    static constexpr int32_t kFirstArrowTableColumn = 30;
    static constexpr int32_t kSecondArrowTableColumn = 32;
    static constexpr int32_t kThumbTableColumn = 34;
    static constexpr int32_t kBackTableColumn = 36;
    static constexpr int32_t kBackPositionColumn = 38;
    static constexpr int32_t kNameColorColumn = 42;        // red, green, blue as int16
    static constexpr int32_t kNameLitColorColumn = 50;     // highlighted and pressed
    static constexpr int32_t kNameSizeColumn = 58;         // int32
    static constexpr int32_t kRowsColumn = 62;             // int32
    static constexpr int32_t kPaperRowsColumn = 66;        // int32

    // What the pages put on the stage.
    static constexpr int32_t kPageLayer = 0;
    static constexpr int32_t kButtonLayer = 5;
    static constexpr int32_t kScrollBarLayer = 1;
    static constexpr int32_t kBlockerLayer = 399; // just under the host's 400
    static constexpr int32_t kWholeBoxHits = 255;
    // The Close and Back buttons' tips (edition Plinkoro's from its text
    // table); the scroll bar plays EditionScrollBarSound.
    static constexpr const char* kCloseTip = "Close";
    static constexpr const char* kBackTip = "Back";
    static constexpr uint32_t kCloseTipText = 263;
    static constexpr uint32_t kBackTipText = 262;
    // The least room between two columns of the grid.
    static constexpr int32_t kColumnGap = 5;
    // The extra room kept free under the last row.
    static constexpr int32_t kBottomRoom = 5;
    // The most rows a page shows, whatever the table says.
    static constexpr int32_t kMaxRowsPerPage = 256;

    // Where the Back button leads.
    enum class BackTarget : int32_t {
        kClose,             // it closes the page (until a page sets its target)
        kNone,              // hidden (the category page)
        kCategoryPage,      // DesignScene::ShowCategoryPage
        kChosenCategory,    // DesignScene::CategoryChosen with ChosenCategory
        kChosenProject,     // DesignScene::ProjectChosen with ChosenProject
    };

    // Reads the page position and the rows per page of the choice table;
    // one column, no blocker interpreter.
    BaseChoiceDialog();
    ~BaseChoiceDialog() override;

    // The page's cell boxes go, the blocker's interpreter gives back the
    // mouse and is deleted, then the molecules are deleted.
    void Stop() override;
    // The child scene's enclosure visual.
    UUOwned<MMEnclosureVisual> CreateEnclosureVisual() override;
    // The dialog's blocker at kBlockerLayer with a single-event interpreter
    // whose command ("close cmd") closes the page on a press.
    UUOwned<MMVisual> CreateBlocker() override;

    // The grid's scroll bar for the entry count: the column-12 box moved by
    // the page position, picture parts of the choice table, "scroll buttons"
    // as command, range max(1, rows needed - rows per page), page size the
    // rows per page, position 0.
    virtual void CreateScrollBar(int32_t count);
    // The cell boxes of one page of the grid, and the Close and Back
    // buttons.
    virtual void LayoutCells(int32_t count);
    // Shows the buttons of the rows from the scroll position on, each
    // centred in its cell; a last row that is not full is spread over the
    // page picture's whole width. The scroll bar is hidden when one page
    // holds every entry.
    virtual void ShowPage(int32_t count);

    // Hides the host molecule (the page stays until the design scene
    // deletes it).
    void Close();

    // The grid rule: as many columns of the widest picture as the width
    // holds, one fewer when that leaves less than kColumnGap between them;
    // at least 1.
    static int32_t ColumnsFor(int32_t width, int32_t widest);

    // --- what the page shows (tests and the design scene look)
    int32_t Columns() const { return fColumns; }
    int32_t RowsPerPage() const { return fRowsPerPage; }
    const UUPoint& PagePosition() const { return fPagePosition; }
    // The buttons made, in entry order (fewer than the entries on the
    // category page when some categories have no name).
    const std::vector<ThreeStateButton*>& Buttons() const { return fButtons; }
    PictureScrollBarMolecule* ScrollBar() const { return fScrollBar; }
    MMVisualMolecule* PageMolecule() const { return fPage; }
    ToolTippedThreeStateButton* CloseButton() const { return fCloseButton; }
    ToolTippedThreeStateButton* BackButton() const { return fBackButton; }
    BackTarget Back() const { return fBack; }
    int32_t CellCount() const { return static_cast<int32_t>(fCells.size()); }
    // Cell k of the grid; the zero box outside it.
    UUBox Cell(int32_t k) const;
    MMSingleEventInterpreter* BlockerInterpreter() const { return fBlockerInterpreter.Get(); }

protected:
    // The page picture of the choice table at the page position, in a new
    // visual molecule.
    void MakePagePicture();
    // The page molecule's bounds shrunk by the margin (zero without page).
    UUBox PageBox() const;
    // The design scene that owns the host; null when there is none.
    DesignScene* OwnerDesignScene() const;
    // The design scene's tool-tip manager, through the stage; null when
    // there is none.
    ToolTipManagerBase* TipManager() const;
    // Appends a button made for an entry: hit by its whole box, hidden.
    void AddButton(ThreeStateButton* button);
    // A tool-tipped button of the entry with the three pictures at the page
    // position, layer kButtonLayer, with the command.
    ToolTippedThreeStateButton* MakeEntryButton(const char* tip, int32_t normal, int32_t highlighted,
                                                int32_t pressed, UUOwned<MMCommand> command);
    // Removes and deletes every entry button.
    void DeleteButtons();
    // Gives the Back button its target: hidden, or "back cmd" running the
    // design scene's handler (without a design scene it keeps closing).
    void SetBack(BackTarget target);
    // The Back rule of the paper page: the category page when the chosen
    // category has a single project type in the catalog, else that
    // category's page.
    static BackTarget BackToCategory(const ContentCatalog* catalog);
    // Steps shared by every page after the buttons are made: the cell
    // layout, the Back target, the first page shown; then the mouse and key
    // input that waited for the stage while the page was built is thrown
    // away.
    void FinishStart(int32_t count, BackTarget back);
    void SetColumns(int32_t columns) { fColumns = columns < 1 ? 1 : columns; }
    // Kept between 1 and kMaxRowsPerPage.
    void SetRowsPerPage(int32_t rows);
    // How ShowButtons places the buttons of a last row that is not full.
    enum class LastRow : bool {
        kInCells, // each in its own cell, as every other row
        kSpread,  // over the page picture's whole width
    };
    // The ShowPage steps: every button hidden, then those of the rows from
    // the scroll position on shown, centred in their cells; the scroll bar
    // hidden when one page holds every entry.
    void ShowButtons(int32_t count, LastRow lastRow);
    // Centres the button in the box and shows it.
    static void CentreIn(ThreeStateButton* button, const UUBox& box);

    // The normal, highlighted and pressed pictures of a button table (-1
    // where it has none).
    struct ButtonPictures {
        int32_t fNormal = -1;
        int32_t fHighlighted = -1;
        int32_t fPressed = -1;
    };
    static ButtonPictures ButtonTablePictures(int32_t tableID);
    // The width of a picture; 0 when there is none.
    static int32_t PictureWidth(int32_t pictureID);

private:
    std::vector<ThreeStateButton*> fButtons;         // the scene's molecules
    PictureScrollBarMolecule* fScrollBar = nullptr;  // the scene's molecule
    MMVisualMolecule* fPage = nullptr;               // the scene's molecule
    std::vector<UUBox> fCells;
    int32_t fColumns = 1;
    ToolTippedThreeStateButton* fCloseButton = nullptr; // the scene's molecule
    ToolTippedThreeStateButton* fBackButton = nullptr;  // the scene's molecule
    UUOwned<MMSingleEventInterpreter> fBlockerInterpreter;
    UUPoint fPagePosition;
    int32_t fRowsPerPage = 1;
    BackTarget fBack = BackTarget::kClose;
};

// --- The pages -------------------------------------------------------------------------------

class CategoryDialog : public BaseChoiceDialog {
public:
    // The catalog is not owned.
    explicit CategoryDialog(const ContentCatalog* catalog);

    // One button per category with a name; the grid, the scroll bar and
    // the pages count those buttons, so that the button list and the
    // entries shown stay in step when a category makes no button. The Back
    // button is hidden.
    void Start() override;

    // "Category Cmd": keeps the category, deletes the buttons and calls
    // DesignScene::CategoryChosen.
    void CategoryPicked(GlobalCategoryID category);

    // The categories that have a button.
    int32_t EntryCount() const { return fCount; }

private:
    const ContentCatalog* fCatalog; // not owned
    int32_t fCount = 0;
};

class ProjectDialog : public BaseChoiceDialog {
public:
    // A copy of the list (records owned by the catalog).
    explicit ProjectDialog(const UUGrowableArray<const ProjectTypeRecord*>& projects);

    // One button per project type; Back leads to the category page.
    void Start() override;

    // "Project Cmd": keeps the project type, deletes the buttons and calls
    // DesignScene::ProjectChosen.
    void ProjectPicked(GlobalProjectID project);

    int32_t EntryCount() const { return fCount; }

private:
    UUGrowableArray<const ProjectTypeRecord*> fProjects;
    int32_t fCount = 0;
};

class PaperDialog : public BaseChoiceDialog {
public:
    // Edition text with the face of the paper names.
    static constexpr uint32_t kNameFontText = 105;
    // The box the names are drawn in: the page picture's width, this high.
    static constexpr int32_t kNameHeight = 300;

    // A copy of the list; the catalog is not owned.
    PaperDialog(const UUGrowableArray<PaperListEntry>& papers, const ContentCatalog* catalog);
    // Deletes the picture collection when a pick has not.
    ~PaperDialog() override;

    // One column, the paper rows per page, one plain button per paper
    // showing its rendered name; Back leads to the category page or the
    // chosen category's page.
    void Start() override;

    // "Paper Cmd": keeps the paper, deletes the buttons and the picture
    // collection and calls DesignScene::PaperChosen.
    void PaperPicked(GlobalPaperID paper);

    // The button pictures of a paper's name: normal (state 0), highlighted
    // (1) or pressed (2), drawn in the table's colours and size, stored in
    // the page's picture collection. Empty without a collection or when the
    // picture cannot be made.
    MMPictureHandle RenderPaperName(const PaperListEntry& paper, int32_t state);

    int32_t EntryCount() const { return fCount; }
    MMBitmapPictureCollection* Pictures() const { return fPictures.get(); }

private:
    void DropPictures();

    UUGrowableArray<PaperListEntry> fPapers;
    int32_t fCount = 0;
    const ContentCatalog* fCatalog; // not owned
    std::unique_ptr<MMBitmapPictureCollection> fPictures;
    std::vector<MMPictureHandle> fNames; // the rendered names, while the buttons show them
};

class ReadyMadeDialog : public BaseChoiceDialog {
public:
    // The picture shown for a ready-made without thumbnail.
    static constexpr int32_t kNoThumbnailPicture = 0xC8017C;

    // A copy of the list (the catalog's records); the catalog is not owned.
    ReadyMadeDialog(const UUGrowableArray<const ReadyMadeShortFormInfo*>& readyMades,
                    const ContentCatalog* catalog);

    // One button per ready-made showing its thumbnail; the grid leaves the
    // scroll bar's width free; Back leads to the project type's papers, or
    // as the paper page's when that page was skipped.
    void Start() override;
    // As the base, but every shown button is centred in its own cell.
    void ShowPage(int32_t count) override;

    // "ReadyMade Cmd": keeps the ready-made, deletes the buttons and calls
    // DesignScene::MakeProject.
    void ReadyMadePicked(const ReadyMadeShortFormInfo* readyMade);

    int32_t EntryCount() const { return fCount; }

private:
    UUGrowableArray<const ReadyMadeShortFormInfo*> fReadyMades;
    int32_t fCount = 0;
    const ContentCatalog* fCatalog; // not owned
};
