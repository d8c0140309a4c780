// Edition Fenk: the program entry. Everything else is the edition's shared
// application (framework/Application.h); this edition gives it its settings'
// names, registers the project layer's asset kinds, and makes the design
// layer's design scene the themed stage's, with the project layer's content
// catalog.
// Its string resources (FenkResources.txt) name the data files, the
// data disc's label and the text table.
//
//   fenk [project]
//
// The exit status is 0 when the program ran and ended without an error, 1
// when it could not start or ended with an error (both shown in a box first).
// The user leaves the program by closing its window.

#include "design/DesignScene.h"
#include "framework/AFSettings.h"
#include "framework/Application.h"
#include "framework/ContentCatalogServices.h"
#include "framework/DesignSceneServices.h"
#include "framework/StageInputScript.h"
#include "project/AIAsset.h"
#include "project/CalAsset.h"
#include "project/ContentCatalog.h"
#include "project/CookieAsset.h"
#include "project/ProjectDump.h"
#include "project/TextAsset.h"

namespace {

constexpr AFSettingsNames kFenkNames = {
    "Software\\Vantor Interactive\\Fenk Folivant\\1.0", // registry key (per machine)
    "fenk.ini",                                         // ini file in the program folder
    "kto.ini",                                          // ini file shared by the editions
    "fenk",                                             // folder in the user's data folder
};

ContentCatalogServices* MakeContentCatalog() {
    return new ContentCatalog();
}

} // namespace

int main(int argc, char** argv) {
    RegisterAIAssetKinds();
    RegisterCalendarAssetKind();
    RegisterCookieAssetKind();
    RegisterTextAssetKind();
    SetContentCatalogMaker(&MakeContentCatalog);
    SetDesignSceneMaker(&MakeDesignScene);
    // The stage input script's "dump" (a test hook) writes the project.
    SetStageInputDumpWriter(&WriteStageProjectDump);
    return WinMain(argc, argv, kFenkNames);
}
