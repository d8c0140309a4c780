// Edition Korvad: the program entry. Everything else is the editions' shared
// application (editions/EditionMain.h); this edition names itself the running
// edition (so the content catalog reads project types and papers in Korvad's
// record forms and offers the papers that fit, project/PaperFit.h), reads
// the photo editor's layout table in its shorter form, and gives the
// application its settings' names.
// Its string resources (KorvadResources.txt) name the data files, the data
// disc's label and the text table.
//
//   korvad [project]
//
// The exit status is 0 when the program ran and ended without an error, 1
// when it could not start or ended with an error (both shown in a box first).

#include "design/CookieSubScene.h"
#include "editions/EditionMain.h"

namespace {

constexpr AFSettingsNames kKorvadNames = {
    "Software\\Vantor Interactive\\Korvad Folivant\\1.0", // registry key (per machine)
    "korvad.ini",                                         // ini file in the program folder
    "kto.ini",                                            // ini file shared by the editions
    "korvad",                                             // folder in the user's data folder
};

} // namespace

int main(int argc, char** argv) {
    // The photo editor's layout table is the shorter one of this edition.
    CookieSubScene::SetTableForm(CookieSubScene::TableForm::kShort);
    return RunEdition(argc, argv, EditionKind::kKorvad, kKorvadNames);
}
