/*
 * Joins the layers at start-up: project and design code is handed over as registrations and
 * function pointers, all before the application runs.
 */
#include "editions/EditionMain.h"

#include "design/DesignScene.h"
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

// Hands back a raw pointer to a new catalog, which nothing here keeps or deletes.
ContentCatalogServices* MakeContentCatalog() {
    return new ContentCatalog();
}

} // namespace

int RunEdition(int argc, char** argv, EditionKind edition, const AFSettingsNames& names) {
    // Comes first, so the edition is already named when a catalog is made.
    SetEditionKind(edition);
    RegisterAIAssetKinds();
    RegisterCalendarAssetKind();
    RegisterCookieAssetKind();
    RegisterTextAssetKind();
    SetContentCatalogMaker(&MakeContentCatalog);
    SetDesignSceneMaker(&MakeDesignScene);
    // The stage input script's "dump" (a test hook) writes the project.
    SetStageInputDumpWriter(&WriteStageProjectDump);
    // Runs the whole application, so no set-up can follow it.
    return WinMain(argc, argv, names);
}
