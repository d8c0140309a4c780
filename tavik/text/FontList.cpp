/*
 * Shares screen fonts through a linear search of the entries, adding a new entry on a miss, and
 * finds a font's description again by comparing pointers. Separately it keeps the installed face
 * names, which must be filled before ChooseDefaultFace picks from them; FindOrCreate does not
 * consult them. A process-wide pointer that owns nothing names the application's list.
 */
#include "tavik/text/FontList.h"

#include "platform/FontList.h"
#include "tavik/engine/MMFont.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tavik {

namespace {

FontList* gApplicationList = nullptr;

// compare clamps the count to each string's length, so names shorter than the limit are compared
// whole.
bool SameLeadingCharacters(const std::string& a, const std::string& b) {
    return a.compare(0, kFaceCompareLength, b, 0, kFaceCompareLength) == 0;
}

} // namespace

// Allocated one by one, so the font and description pointers handed out stay valid when the vector
// grows.
struct FontList::Entry {
    std::unique_ptr<MMSystemFont> font;
    int16_t size = 0;
    zibs::FontDescription description;
};

std::unique_ptr<MMSystemFont> MakeScreenFont(int16_t size, const zibs::FontDescription& description) {
    if (size <= 0) {
        return nullptr;
    }
    char face[zibs::FontDescription::kFaceBytes];
    std::memcpy(face, description.face, sizeof face);
    // Forces an end to the name, since a face that fills the whole array carries no terminator.
    face[zibs::FontDescription::kFaceBytes - 1] = '\0';
    return std::unique_ptr<MMSystemFont>(new (std::nothrow) MMSystemFont(
        face, size, description.bold != 0, description.italic != 0, description.underline != 0));
}

// --- FontList -------------------------------------------------------------------------------

FontList::FontList() = default;

FontList::~FontList() {
    // Another list may have been installed since, and its pointer must survive this destructor.
    if (gApplicationList == this) {
        gApplicationList = nullptr;
    }
}

MMSystemFont* FontList::FindOrCreate(int16_t size, const zibs::FontDescription& description) {
    for (const auto& entry : fEntries) {
        const zibs::FontDescription& d = entry->description;
        // Both sizes must match: fonts of equal height but different size class get separate
        // entries, because GetInfo has to return the right class for each.
        if (entry->size == size && d.bold == description.bold && d.italic == description.italic &&
            d.underline == description.underline && std::strncmp(d.face, description.face, zibs::FontDescription::kFaceBytes) == 0 &&
            d.sizeClass == description.sizeClass) {
            return entry->font.get();
        }
    }
    std::unique_ptr<MMSystemFont> font = MakeScreenFont(size, description);
    if (font == nullptr) {
        return nullptr;
    }
    std::unique_ptr<Entry> entry(new (std::nothrow) Entry);
    if (entry == nullptr) {
        // The new font is still held by its local pointer and is freed here.
        return nullptr;
    }
    entry->font = std::move(font);
    entry->size = size;
    entry->description = description;
    entry->description.face[zibs::FontDescription::kFaceBytes - 1] = '\0';
    MMSystemFont* result = entry->font.get();
    fEntries.push_back(std::move(entry));
    return result;
}

const zibs::FontDescription* FontList::GetInfo(const MMFont* font) const {
    if (font == nullptr) {
        return nullptr;
    }
    for (const auto& entry : fEntries) {
        if (entry->font.get() == font) {
            return &entry->description;
        }
    }
    return nullptr;
}

void FontList::FillInstalledFaceList() {
    std::vector<std::string> faces;
    for (const plat::FontFamily& family : plat::FontFamilies()) {
        faces.push_back(family.face);
    }
    SetInstalledFaces(faces);
}

void FontList::SetInstalledFaces(const std::vector<std::string>& faces) {
    fInstalledFaces.clear();
    for (const std::string& face : faces) {
        // Compares with the last name kept only, so equal names must be adjacent to merge: A, A,
        // B, A becomes A, B, A.
        if (!fInstalledFaces.empty() && SameLeadingCharacters(fInstalledFaces.back(), face)) {
            continue;
        }
        fInstalledFaces.push_back(face);
    }
}

bool FontList::IsInstalledFace(const char* face) const {
    if (face == nullptr) {
        return false;
    }
    for (const std::string& installed : fInstalledFaces) {
        // Compares the full name with case, unlike the 32-character test used when filling the
        // list.
        if (installed == face) {
            return true;
        }
    }
    return false;
}

void FontList::ChooseDefaultFace(const char* preferred) {
    if (preferred != nullptr && IsInstalledFace(preferred)) {
        fDefaultFace = preferred;
    } else if (!fInstalledFaces.empty()) {
        fDefaultFace = fInstalledFaces.front();
    } else {
        fDefaultFace.clear();
    }
}

FontList* FontList::ApplicationList() { return gApplicationList; }

void FontList::SetApplicationList(FontList* list) { gApplicationList = list; }

} // namespace tavik
