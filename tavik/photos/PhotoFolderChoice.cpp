/*
 * Fills in the shared folder chooser's settings and supplies the callback that writes the chosen
 * folder to the preferences.
 */
#include "tavik/photos/PhotoFolderChoice.h"

#include "tavik/engine/Preferences.h"

namespace tavik {

zibs::SelectDirectoryTraits PhotoFolderTraits(const std::vector<std::string>& extensions,
                                              const std::string& preferenceFile, const std::string& preferenceKey,
                                              const UUDirectory& applicationFolder, const std::string& dataFolder) {
    zibs::SelectDirectoryTraits traits;
    traits.fExtensions = extensions;
    traits.fDataFolder = dataFolder;
    // Everything is captured by value because the callback lives on in the returned traits, when
    // the referenced arguments may be gone.
    traits.fRemember = [preferenceFile, preferenceKey, applicationFolder](const UUDirectory& chosen) {
        const UUDirectory& folder = zibs::IsOnCdRomDrive(chosen.Text()) ? applicationFolder : chosen;
        WritePreferenceFolder(preferenceFile.c_str(), preferenceKey.c_str(), folder);
    };
    return traits;
}

} // namespace tavik
