#pragma once
// The application's font list: screen fonts shared by description and size,
// so that every run of every text in one face, size and styles uses one
// MMSystemFont. Fonts handed out stay owned by the list until it goes (with
// the application); no entry is removed before.
//
// What the list keeps with a font is the description both editions share
// (zibs::FontDescription: face, size class, bold, italic and underline; its
// stream form is 144 bytes); a run style's stored size is its size class.
//
// The list also holds the installed faces the styled text falls back among
// (FillInstalledFaceList) and the default face (ChooseDefaultFace).
//
// Threads: the main loop's thread; no lock. Ownership: the list owns its
// fonts; the application owns the list and installs it with
// SetApplicationList while it lives.

#include "zibs/text/FontList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavik {

class MMFont;
class MMSystemFont;

// How much of the default face a fallback copies over a stored face name,
// and how many leading characters tell two installed faces apart.
inline constexpr int32_t kFaceCompareLength = 32;

// A new font of the description's face and styles with size as its
// character height; null when size is 0 or less. The caller owns it.
std::unique_ptr<MMSystemFont> MakeScreenFont(int16_t size, const zibs::FontDescription& description);

class FontList {
public:
    FontList();
    ~FontList();
    FontList(const FontList&) = delete;
    FontList& operator=(const FontList&) = delete;

    // The font of an entry with this size, flags, face (exact bytes) and
    // stored size; otherwise a new one appended. Null when none can be made.
    MMSystemFont* FindOrCreate(int16_t size, const zibs::FontDescription& description);
    // The description kept with a font; null for null or a font not in the
    // list.
    const zibs::FontDescription* GetInfo(const MMFont* font) const;
    int32_t Count() const { return static_cast<int32_t>(fEntries.size()); }

    // Fills the installed faces from the display's families, leaving out a
    // name whose first 32 characters repeat its neighbour's.
    void FillInstalledFaceList();
    // The same from a given list of names (tests, and callers with their own).
    void SetInstalledFaces(const std::vector<std::string>& faces);
    bool IsInstalledFace(const char* face) const;
    const std::vector<std::string>& InstalledFaces() const { return fInstalledFaces; }
    // The preferred face when it is installed, else the first installed face
    // (empty when none is).
    void ChooseDefaultFace(const char* preferred);
    const char* DefaultFace() const { return fDefaultFace.c_str(); }

    // The list of the running application; null when none is installed.
    static FontList* ApplicationList();
    static void SetApplicationList(FontList* list);

private:
    struct Entry;
    std::vector<std::unique_ptr<Entry>> fEntries;
    std::vector<std::string> fInstalledFaces;
    std::string fDefaultFace;
};

} // namespace tavik
