#pragma once
// Edition Tavik's photo folder chooser: the shared folder chooser
// (zibs/PhotoFolders.h) with the edition's picture extensions, remembering
// the chosen folder in the preferences file (section "Preferences", the given
// key); a folder on an optical disc is not remembered as such: the
// application's own folder is written in its place.
//
// Threads: the UI thread.

#include "foundation/UUPath.h"
#include "zibs/PhotoFolders.h"

#include <string>
#include <vector>

namespace tavik {

zibs::SelectDirectoryTraits PhotoFolderTraits(const std::vector<std::string>& extensions,
                                              const std::string& preferenceFile, const std::string& preferenceKey,
                                              const UUDirectory& applicationFolder, const std::string& dataFolder);

} // namespace tavik
