// Edition Plinkoro: the program entry. Everything else is the editions'
// shared application (editions/EditionMain.h); this edition names itself the
// running edition (so its print status dialog takes texts 900 to 902 of its
// text table, framework/Edition.h) and gives the application its settings'
// names.
// Its string resources (PlinkoroResources.txt) name the data files (its one
// blob file "DazoZadid.MMB" among them), the data disc's label and the text
// table.
//
//   plinkoro [project]
//
// The exit status is 0 when the program ran and ended without an error, 1
// when it could not start or ended with an error (both shown in a box first).

#include "editions/EditionMain.h"

namespace {

constexpr AFSettingsNames kPlinkoroNames = {
    "Software\\Vantor Interactive\\Plinkoro Folivant\\1.0", // registry key (per machine)
    "plinkoro.ini",                                         // ini file in the program folder
    "kto.ini",                                              // ini file shared by the editions
    "plinkoro",                                             // folder in the user's data folder
};

} // namespace

int main(int argc, char** argv) { return RunEdition(argc, argv, EditionKind::kPlinkoro, kPlinkoroNames); }
