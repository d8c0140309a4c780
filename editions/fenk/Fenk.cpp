// Edition Fenk: the program entry. Everything else is the editions' shared
// application (editions/EditionMain.h: the asset kinds, the content catalog,
// the design scene); this edition names itself the running edition and gives
// the application its settings' names.
// Its string resources (FenkResources.txt) name the data files, the
// data disc's label and the text table.
//
//   fenk [project]
//
// The exit status is 0 when the program ran and ended without an error, 1
// when it could not start or ended with an error (both shown in a box first).
// The user leaves the program by closing its window.

#include "editions/EditionMain.h"

namespace {

constexpr AFSettingsNames kFenkNames = {
    "Software\\Vantor Interactive\\Fenk Folivant\\1.0", // registry key (per machine)
    "fenk.ini",                                         // ini file in the program folder
    "kto.ini",                                          // ini file shared by the editions
    "fenk",                                             // folder in the user's data folder
};

} // namespace

int main(int argc, char** argv) { return RunEdition(argc, argv, EditionKind::kFenk, kFenkNames); }
