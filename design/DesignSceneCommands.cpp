// The design scene's user commands: the new-project road through the choice
// pages, open, save, print, the e-mail picture and clearing the pane.
// FIXME: stand-ins until the choice pages and the commands are written.

#include "design/DesignScene.h"

#include "engine/MMStage.h"

bool DesignScene::ShowCategoryPage() { return true; }
void DesignScene::CategoryChosen(long) {}
void DesignScene::ProjectChosen(long) {}
void DesignScene::PaperChosen() {}
void DesignScene::MakeProject() {}

UUOwned<MMCommand> DesignScene::MakeNewProjectCommand() {
    return MakeClassCommand("New Project", Stage(), this, &DesignScene::ShowCategoryPage);
}
UUOwned<MMCommand> DesignScene::MakePaperChoiceCommand(long project) {
    return MakeClassCommand("Paper Choice", Stage(), this, &DesignScene::ProjectChosen, project);
}
UUOwned<MMCommand> DesignScene::MakeReadyMadeChoiceCommand() {
    return MakeClassCommand("Ready Made Choice", Stage(), this, &DesignScene::PaperChosen);
}
UUOwned<MMCommand> DesignScene::MakeMakeProjectCommand() {
    return MakeClassCommand("Make Project", Stage(), this, &DesignScene::MakeProject);
}

void DesignScene::Open() {}
bool DesignScene::Save() { return false; }
void DesignScene::Print() {}
void DesignScene::EmailPane() {}
void DesignScene::ClearPane() {}
bool DesignScene::CanPrint() const { return false; }
bool DesignScene::CanEmail() const { return false; }
void DesignScene::DeselectEditedText() {}
