/*
 * Steps through a paper's numbered items with two arrow buttons and shows the current one between
 * them, as a picture or, without one, as text. The owner calls SetCount, which resets to the first
 * item and shows the control only when there is more than one. An arrow runs Step, which works out
 * the new index, posts it through the caller's command and redraws the label through SetCurrent.
 * Pictures are looked up through the scene's document and catalog on each call, so nothing about
 * the paper is cached here.
 */
#include "design/UIItemScroll.h"

#include "design/DesignLayout.h"
#include "design/DesignScene.h"
#include "design/NewObject.h"
#include "design/ToolTippedButton.h"
#include "design/UISubScene.h"
#include "engine/MMPictureHandle.h"
#include "engine/MMScriptFile.h"
#include "engine/MMStage.h"
#include "engine/MMVisual.h"
#include "engine/MMFont.h"
#include "foundation/UUStrings.h"
#include "framework/Edition.h"
#include "project/ContentCatalog.h"
#include "project/PaperDefinition.h"
#include "project/ProjectDocument.h"

#include <string>

namespace {

// The label's pattern: "%d of %d", edition Plinkoro's from its text table.
// The pattern is never given to printf: its first "%d" becomes the item's
// number, its second the count, every other character stays.
std::string ItemLabel(int32_t number, int32_t count) {
    UUFixedString pattern;
    if (CurrentEditionKind() != EditionKind::kPlinkoro ||
        !UUGetString(UIItemScroll::kPlinkoroLabelText, pattern) || pattern.Text()[0] == '\0') {
        pattern.Set("%d of %d");
    }
    std::string label;
    int32_t marks = 0;
    for (const char* p = pattern.Text(); *p != '\0'; ++p) {
        // With number 3 and count 12, "%d of %d" gives "3 of 12". A third "%d" is copied as it
        // stands. Reading p[1] is within bounds because p[0] is not the terminator.
        if (p[0] == '%' && p[1] == 'd' && marks < 2) {
            label += std::to_string(marks++ == 0 ? number : count);
            ++p;
        } else {
            label += *p;
        }
    }
    return label;
}

} // namespace

UIItemScroll::UIItemScroll(UISubScene* toolBar, UUOwned<MMCommand> command, const UUPoint& position,
                           int32_t labelLayer)
    : MMMolecule(toolBar), fToolBar(toolBar), fCommand(command), fLabelPosition(position) {
    // fCommand keeps the ownership and fValueCommand is a typed view of the same object. A command
    // that cannot carry a short is dropped, and the arrows then change the label without posting
    // anything.
    fValueCommand = dynamic_cast<ValuedCommand<short>*>(fCommand.Get());
    if (!fValueCommand) fCommand.Reset();
    BuildButtons(position, labelLayer);
    // Has to follow BuildButtons, since it hides the buttons and the text made there. The control
    // stays hidden until SetCount shows it.
    SetVisibility(MMVisual::kHidden);
}

// The buttons are the scene's molecules: the scene deletes them, possibly
// before this one. The label's text goes before its font.
UIItemScroll::~UIItemScroll() {
    if (fLabelText.IsSet()) fLabelText->ReleaseFocus();
    fLabelText.Reset();
    fLabelFont.reset();
}

// The cast holds because BuildButtons puts only an MMPointTextVisual into this molecule.
MMPointTextVisual* UIItemScroll::LabelText() const {
    return fLabelText.IsSet() ? static_cast<MMPointTextVisual*>(fLabelText->Visual()) : nullptr;
}

void UIItemScroll::BuildButtons(const UUPoint& position, int32_t labelLayer) {
    const MMScriptTable layout(kDesignLayoutTableID);
    // Two lookups lead to the arrows: the layout table names the scroller table, whose cells name
    // each arrow's description table.
    const MMScriptTable scroller(layout.ResourceIDAt(0, kLayoutTableColumn));
    ToolTipManagerBase* tips = fToolBar->Scene() ? fToolBar->Scene()->ToolTips() : nullptr;
    MMStage* stage = fToolBar->Stage();
    // Both arrows call the same Step and differ only in the short they pass, whose top bit gives
    // the direction.
    fPrevious = NewObject<ToolTippedThreeStateButton>(
        fToolBar, tips, MakeClassCommand("scrollCmd", stage, this, &UIItemScroll::Step, short{kPrevious}),
        scroller.ResourceIDAt(0, kPreviousColumn), nullptr);
    fNext = NewObject<ToolTippedThreeStateButton>(
        fToolBar, tips, MakeClassCommand("scrollCmd", stage, this, &UIItemScroll::Step, short{kNext}),
        scroller.ResourceIDAt(0, kNextColumn), nullptr);
    // Has no command and no pictures yet; SetCurrent gives it the item's picture and replaces the
    // tip text.
    fLabelButton = NewObject<ToolTippedThreeStateButton>(fToolBar, "tip", tips, UUOwned<MMCommand>(), position, -1,
                                                         -1, -1, labelLayer, nullptr);
    if (fLabelButton) {
        // The constructor leaves the default sounds in place, so each is switched off here to keep
        // the label silent.
        fLabelButton->SetHighlightSound(-1);
        fLabelButton->SetPressSound(-1);
        fLabelButton->SetLeaveSound(-1);
        fLabelButton->SetReleaseSound(-1);
    }
    for (ToolTippedThreeStateButton* button : {fPrevious, fNext}) {
        if (button && button->Visual()) button->Visual()->SetHitThreshold(kButtonHitThreshold);
    }
    UUFixedString face;
    (void)UUGetString(kLabelFaceText, face);
    fLabelFont = std::make_unique<MMSystemFont>(face.Text(), kLabelTextSize, MMSystemFont::kWeightBold, false, false);
    auto* text = NewObject<MMPointTextVisual>(position, "", labelLayer);
    if (text != nullptr) {
        fLabelText.Set(NewObject<MMVisualMolecule>(fToolBar, UUOwned<MMVisual>(text)));
        // Anchored half a cap height above its point: centred on it.
        text->SetStyle(fLabelFont.get(), MMColor::MMColorFromRGB(0, 0, 0), 1, 0);
    }
    if (fLabelText.IsSet()) {
        // fLabelText owns this molecule, so the scene must not delete it as well.
        fLabelText->SetOwnedByScene(0);
        fLabelText->SetVisibility(MMVisual::kHidden);
    }
}

void UIItemScroll::ShowLabelText(bool shown) {
    if (fLabelText.IsSet()) fLabelText->SetVisibility(shown ? MMVisual::kShown : MMVisual::kHidden);
}

// The text follows the buttons only while fLabelTextWanted is set; otherwise showing the control
// would draw the text over the item's picture.
void UIItemScroll::DoSetVisibility(MMVisual::Visibility visibility) {
    for (ToolTippedThreeStateButton* button : {fPrevious, fNext, fLabelButton}) {
        if (button) button->SetVisibility(visibility);
    }
    ShowLabelText(visibility == MMVisual::kShown && fLabelTextWanted);
    MMMolecule::DoSetVisibility(visibility);
}

void UIItemScroll::SetCount(int16_t count) {
    fCount = count;
    // The order matters: LayOutLabel measures the picture of fCurrent, and SetCurrent then places
    // the label at the position it computed.
    fCurrent = 0;
    if (count > 1) {
        LayOutLabel();
        SetCurrent(0);
        SetVisibility(MMVisual::kShown);
    } else {
        SetVisibility(MMVisual::kHidden);
    }
}

void UIItemScroll::LayOutLabel() {
    if (!fPrevious || !fPrevious->Visual()) return;
    const UUBox previous = fPrevious->Visual()->Bounds();
    const int32_t height = MMPictureHandle::MMPictureHandleFromID(ItemPicture(fCurrent)).Size().fDy;
    // Puts the picture against the left arrow's right edge, centred on its height: an arrow with
    // top 100 and height 40 and a picture 30 high give 100 + 20 - 15 = 105. Later items reuse this
    // position, as only SetCount calls for a new layout.
    fLabelPosition = UUPoint(previous.fRight, previous.fTop + previous.Height() / 2 - height / 2);
}

int32_t UIItemScroll::ItemPicture(int16_t index) const {
    DesignScene* scene = fToolBar->Scene();
    const ProjectDocument* document = scene ? scene->Document() : nullptr;
    const ContentCatalog* catalog = scene ? scene->TheCatalog() : nullptr;
    const PaperDefinition* paper = document && catalog ? catalog->FindPaper(document->PaperID()) : nullptr;
    return paper ? paper->ItemPicture(index) : -1;
}

void UIItemScroll::SetCurrent(int16_t index) {
    // An index out of range changes nothing. The index counts from 0 and the label from 1.
    if (index < 0 || index >= fCount) return;
    fCurrent = index;
    const std::string label = ItemLabel(index + 1, fCount);
    fLabel.Set(label.c_str());
    if (!fLabelButton) return;
    const int32_t picture = ItemPicture(index);
    if (ThreeStateVisual* visual = fLabelButton->Visual()) {
        visual->SetNormalPicture(picture);
        visual->SetHighlightedPicture(picture);
        visual->SetPressedPicture(picture);
        visual->SetPosition(fLabelPosition);
    }
    fLabelButton->SetTipText(label.c_str());
    // Without the paper's picture the text stands between the arrows.
    fLabelTextWanted = picture == -1;
    if (MMPointTextVisual* text = LabelText()) {
        const UUBox previous = fPrevious && fPrevious->Visual() ? fPrevious->Visual()->Bounds() : UUBox(0, 0, 0, 0);
        text->SetPosition(UUPoint(previous.fRight + kLabelTextGap, previous.fTop + previous.Height() / 2));
        text->SetText(label.c_str(), -1);
    }
    // While the control is hidden the text stays hidden too, and DoSetVisibility brings it up
    // later from fLabelTextWanted.
    ShowLabelText(fLabelTextWanted && !IsHidden());
}

void UIItemScroll::Step(short flags) {
    if (fCount <= 0) return;
    int16_t index = fCurrent;
    // The top bit means backwards. Both ends wrap: with five items, back from 0 gives 4 and
    // forward from 4 gives 0.
    if ((static_cast<uint16_t>(flags) & 0x8000u) != 0) {
        index = index > 0 ? static_cast<int16_t>(index - 1) : static_cast<int16_t>(fCount - 1);
    } else {
        index = index < fCount - 1 ? static_cast<int16_t>(index + 1) : int16_t{0};
    }
    // Stored before the command is posted, so whatever the command runs already finds the new
    // index. SetCurrent then checks the index against the count as it stands after the post.
    fCurrent = index;
    if (fValueCommand) {
        fValueCommand->SetValue(index);
        fValueCommand->Post();
    }
    SetCurrent(index);
}
