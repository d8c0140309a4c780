// Edition Plinkoro: the program entry. Everything else is the edition's
// shared application (framework/Application.h); this edition names itself the
// running edition (so its print status dialog takes texts 900 to 902 of its
// text table, framework/Edition.h), gives the application its settings'
// names, registers the project layer's asset kinds, and makes the design
// layer's design scene the themed stage's, with the project layer's content
// catalog.
// Its string resources (PlinkoroResources.txt) name the data files (its one
// blob file "DazoZadid.MMB" among them), the data disc's label and the text
// table.
//
//   plinkoro [project]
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

constexpr AFSettingsNames kPlinkoroNames = {
    "Software\\Vantor Interactive\\Plinkoro Folivant\\1.0", // registry key (per machine)
    "plinkoro.ini",                                         // ini file in the program folder
    "kto.ini",                                              // ini file shared by the editions
    "plinkoro",                                             // folder in the user's data folder
};

ContentCatalogServices* MakeContentCatalog() {
    return new ContentCatalog();
}

} // namespace

int main(int argc, char** argv) {
    SetEditionKind(EditionKind::kPlinkoro);
    RegisterAIAssetKinds();
    RegisterCalendarAssetKind();
    RegisterTextAssetKind();
    SetContentCatalogMaker(&MakeContentCatalog);
    SetDesignSceneMaker(&MakeDesignScene);
    return WinMain(argc, argv, kPlinkoroNames);
}
