/*
 * Brings a photo into the design screen, either read from a picture file or acquired from a
 * scanner or camera. The holder makes the dialog when it is first needed and afterwards only hides
 * and shows its molecule. A file import finishes within the dialog's event, while an acquisition
 * is only started there and its picture is fetched later by the holder's Command. Both ways end in
 * the host's PlacePhoto. The program's own scanner is asked first at each step, and the
 * application's session only without one.
 */
#include "zibs/design/GetPhotoDialog.h"

#include "engine/MMBitmap.h"
#include "engine/MMMolecule.h"
#include "engine/MMPhotoImage.h"
#include "engine/MMSurface.h"
#include "engine/MMVisual.h"
#include "foundation/TwainChooseDevice.h"
#include "framework/Application.h"
#include "framework/TwainSession.h"
#include "zibs/design/DesignSceneScanner.h"
#include "zibs/design/PictureImportDialog.h"

#include <cstring>
#include <new>
#include <utility>

namespace zibs {

namespace {

// Stores the value low byte first, as DIB header fields are laid out, whatever the machine's byte
// order: 640 (0x280) becomes 0x80, 0x02, 0, 0.
void PutInt32(uint8_t* at, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    at[0] = static_cast<uint8_t>(u);
    at[1] = static_cast<uint8_t>(u >> 8);
    at[2] = static_cast<uint8_t>(u >> 16);
    at[3] = static_cast<uint8_t>(u >> 24);
}

} // namespace

CDibPtr DibFromPhoto(const MMPhotoImage& photo) {
    if (!photo.HasImage()) return nullptr;
    const UUBox bounds = photo.Bounds();
    const int32_t width = bounds.Width();
    const int32_t height = bounds.Height();
    // Sizes out of range are turned away before a surface is made for them.
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return nullptr;
    // The photo drawn as it shows (whatever its depth and palette), then its
    // pixels stored as 24-bit rows, bottom row first.
    const UUBox box(0, 0, width, height);
    // At 32 bits each pixel holds its colours in bytes of their own, so the copy below takes p[0]
    // to p[2] without a palette lookup and drops the fourth byte.
    UUOwned<WinMMOffscreenSurface> surface = MMMakeOffscreenSurface(32, box, MMPalette256{});
    if (!surface.IsSet() || !photo.Draw(*surface, box)) return nullptr;
    MMBitmap bitmap;
    if (!surface->GetBitmap(bitmap) || bitmap.fPixelBase == nullptr) return nullptr;
    // Fields not written below stay 0, which for the compression field means plain pixels. The
    // positive height is what declares the rows to be stored bottom row first.
    uint8_t header[kDibHeaderSize] = {};
    PutInt32(header, kDibHeaderSize);
    PutInt32(header + 4, width);
    PutInt32(header + 8, height);
    header[12] = 1;  // planes
    header[14] = 24; // bits a pixel
    const int64_t size = DibBlockSize(header);
    if (size <= 0 || size > kMaxDibBytes) return nullptr;
    std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[static_cast<size_t>(size)]());
    if (!block) return nullptr;
    std::memcpy(block.get(), header, sizeof header);
    // DIB rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes but takes 16.
    // The padding stays zero because the block was allocated zero-filled.
    const int32_t rowBytes = DibRowBytes(width, 24);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = block.get() + kDibHeaderSize + static_cast<int64_t>(height - 1 - y) * rowBytes;
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = bitmap.PixelAddress(x, y);
            row[3 * x] = p[0];
            row[3 * x + 1] = p[1];
            row[3 * x + 2] = p[2];
        }
    }
    CDibPtr dib(new (std::nothrow) CDib);
    if (!dib || !dib->AttachBlock(std::move(block), static_cast<size_t>(size))) return nullptr;
    return dib;
}

GetPhotoDialog::GetPhotoDialog(GetPhotoDialogHost& host, ScriptedLeafID dialogLeaf, ScriptedLeafID standInLeaf)
    : fHost(host), fDialogLeaf(dialogLeaf), fStandInLeaf(standInLeaf) {
    if (Application* application = Application::Current()) application->PhotoFolder(fImportFolder);
}

void GetPhotoDialog::Start() {
    ++fBuildCount;
    BuildFromLeaf(fDialogLeaf);
}

bool GetPhotoDialog::IsTwainUsable() {
    // A program of its own scanner asks it (its first question starts it).
    if (DesignSceneScanner* scanner = ProgramScanner()) return scanner->IsAvailable();
    Application* application = Application::Current();
    TwainSession* session = application != nullptr ? application->Twain() : nullptr;
    // The wait is bounded by the session: a device that never answers counts
    // as no scanner rather than holding the stage.
    return session != nullptr && session->WaitForTransfer() && session->Sources().Count() > 0;
}

void GetPhotoDialog::UpdateTwainButtons() {
    const bool usable = IsTwainUsable();
    const int32_t standIn = PictureLeaf(fStandInLeaf).PictureID();
    for (MMPictureMolecule* picture : Pictures()) {
        const auto* visual = dynamic_cast<const MMPictureBasedVisual*>(picture->Visual());
        if (visual == nullptr || visual->Picture().GlobalID() != standIn) continue;
        picture->SetVisibility(usable ? MMVisual::kHidden : MMVisual::kShown);
        break;
    }
    for (BaseButton* button : Buttons()) {
        if (button->Event() != kEventAcquire) continue;
        button->HidePart(!usable);
        break;
    }
}

void GetPhotoDialog::ForwardEvent(EventEnum event, int32_t value) {
    switch (event) {
    case kEventImportFile:
        ImportFile();
        return;
    case kEventAcquire:
        Acquire();
        return;
    case kEventClose:
        fHost.CloseGetPhotoDialog();
        return;
    default:
        BaseDialogScene::ForwardEvent(event, value);
        return;
    }
}

void GetPhotoDialog::ImportFile() {
    std::string path;
    CDibPtr picture = RunPictureImportDialog(fImportFolder, &path);
    // The path is filled only for the host's use; without a picture neither it nor the host is
    // touched.
    if (!picture) return; // cancelled: the dialog stays open
    fHost.PlacePhoto(std::move(picture), path);
    fHost.CloseGetPhotoDialog();
}

void GetPhotoDialog::Acquire() {
    // With several sources the user picks one first; a cancelled choice
    // starts nothing. The picture comes back as a stage command.
    if (DesignSceneScanner* scanner = ProgramScanner()) {
        if (scanner->ChooseSource()) (void)scanner->BringUp();
        return;
    }
    Application* application = Application::Current();
    TwainSession* session = application != nullptr ? application->Twain() : nullptr;
    if (session == nullptr) return;
    // The chooser is skipped for a single source. A session with none passes as well, since
    // UpdateTwainButtons has already hidden the button then.
    if (session->Sources().Count() > 1 && !TwainChooseDevice(*session, plat::kNoWindow)) return;
    application->BringUpTwain();
}

// The dialog is looked up through the molecule at each call, so no second pointer has to be
// cleared by Forget.
GetPhotoDialog* GetPhotoDialogHolder::Dialog() const {
    return fMolecule != nullptr ? dynamic_cast<GetPhotoDialog*>(fMolecule->ChildScene()) : nullptr;
}

bool GetPhotoDialogHolder::MakeGetPhotoDialog() {
    if (fMolecule != nullptr) return true;
    if (fScene == nullptr) return false;
    auto* dialog = new (std::nothrow) GetPhotoDialog(fHost, fDialogLeaf, fStandInLeaf);
    if (dialog == nullptr) return false;
    // Without a folder of its own the holder leaves the one the dialog's constructor took from the
    // application.
    if (fHasImportFolder) dialog->SetImportFolder(fImportFolder);
    // The molecule takes the dialog and starts it: the leaf is built here,
    // once.
    fMolecule = new (std::nothrow) MMChildWindowMolecule(fScene, UUOwned<MMChildScene>(dialog));
    // When the molecule's allocation fails, its constructor arguments are not evaluated, so
    // nothing has taken the dialog and it is deleted here. fMolecule stays null and the next Show
    // tries again.
    if (fMolecule == nullptr) delete dialog;
    return fMolecule != nullptr;
}

void GetPhotoDialogHolder::Show() {
    if (!MakeGetPhotoDialog()) return;
    // The scanner may have come or gone since the last showing, so the button is brought up to
    // date before the molecule becomes visible.
    if (GetPhotoDialog* dialog = Dialog()) dialog->UpdateTwainButtons();
    if (fMolecule->IsHidden()) fMolecule->SetVisibility(MMVisual::kShown);
}

void GetPhotoDialogHolder::Hide() {
    if (fMolecule != nullptr) fMolecule->SetVisibility(MMVisual::kHidden);
}

bool GetPhotoDialogHolder::Command(int32_t code) {
    if (code == GetPhotoDialog::kCommandTwainShutDown) {
        fHost.CloseGetPhotoDialog();
        return true;
    }
    if (code != GetPhotoDialog::kCommandTwainPicture) return false;
    fHost.CloseGetPhotoDialog();
    // The dialog is already closed here, even if no picture turns up. The empty path tells the
    // host that the photo was acquired.
    if (CDibPtr picture = TakeAcquiredPicture()) fHost.PlacePhoto(std::move(picture), std::string());
    return true;
}

CDibPtr GetPhotoDialogHolder::TakeAcquiredPicture() {
    if (DesignSceneScanner* scanner = ProgramScanner()) return scanner->TakePicture();
    Application* application = Application::Current();
    TwainSession* session = application != nullptr ? application->Twain() : nullptr;
    if (session == nullptr) return nullptr;
    UUOwned<MMPhotoImage> photo = session->TakeImage();
    return photo.IsSet() ? DibFromPhoto(*photo) : nullptr;
}

} // namespace zibs
