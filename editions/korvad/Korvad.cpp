// Edition Korvad: the program entry. Everything else is the edition's shared
// application (framework/Application.h); this edition names itself the
// running edition (so the content catalog reads project types and papers in
// Korvad's record forms and offers the papers that fit, project/PaperFit.h),
// gives the application its settings' names, registers the project layer's
// asset kinds, and makes the design layer's design scene the themed stage's,
// with the project layer's content catalog.
// Its string resources (KorvadResources.txt) name the data files, the data
// disc's label and the text table.
//
//   korvad [project]
//
// The exit status is 0 when the program ran and ended without an error, 1
// when it could not start or ended with an error (both shown in a box first).

#include "design/DesignScene.h"
#include "framework/AFSettings.h"
#include "framework/Application.h"
#include "framework/ContentCatalogServices.h"
#include "framework/DesignSceneServices.h"
#include "framework/Edition.h"
#include "project/AIAsset.h"
#include "project/CalAsset.h"
#include "project/ContentCatalog.h"
#include "project/TextAsset.h"

namespace {

constexpr AFSettingsNames kKorvadNames = {
    "Software\\Vantor Interactive\\Korvad Folivant\\1.0", // registry key (per machine)
    "korvad.ini",                                         // ini file in the program folder
    "kto.ini",                                            // ini file shared by the editions
    "korvad",                                             // folder in the user's data folder
};

ContentCatalogServices* MakeContentCatalog() {
    return new ContentCatalog();
}

} // namespace

int main(int argc, char** argv) {
    SetEditionKind(EditionKind::kKorvad);
    RegisterAIAssetKinds();
    RegisterCalendarAssetKind();
    RegisterTextAssetKind();
    SetContentCatalogMaker(&MakeContentCatalog);
    SetDesignSceneMaker(&MakeDesignScene);
    return WinMain(argc, argv, kKorvadNames);
}
