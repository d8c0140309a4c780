#pragma once
// ProjectDump: a text picture of a project document, so that a test can see
// the model a program holds and compare two of them (the end-to-end test
// writes one before saving a project and one after opening the saved file).
//
// One line per object, indented by depth:
//   project category=<id> project=<id> paper=<id> output=<kind> name="<name>" items=<n>
//    item <i> panes=<n>
//     pane <i>.<j> index=<pane index> box=<l>,<t>,<r>,<b> inner=<l>,<t>,<r>,<b> assets=<n>
//      asset kind=<k> class=<c> layer=<l> depth=<d> location=<l>,<t>,<r>,<b> rotation=<deg> flips=<h><v> flags=<hex>
//       <the asset's own lines of the ready-made text (Asset::WriteTextDump)>
//       richText=<a text's rich text, its line ends written as \n and \r>
// Assets come back to front. Where the document was saved (folder, file
// name) is left out: it is not part of the design.
//
// WriteStageProjectDump is the program's dump writer of the stage input
// script (framework/StageInputScript.h): it dumps the current project of
// the design scene shown on the stage.
//
// Threads: the stage thread (the document's).
// Ownership: nothing is kept.

#include <string>

class MMStage;
class ProjectDocument;

// The document's dump.
std::string ProjectDumpText(const ProjectDocument& document);

// Writes the dump of the design scene's current project to the file; a
// design scene without a project writes the line "no project". False when
// the stage shows no design scene or the file cannot be written.
bool WriteStageProjectDump(MMStage* stage, const char* path);
