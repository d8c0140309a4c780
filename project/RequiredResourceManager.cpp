#include "project/RequiredResourceManager.h"

#include "foundation/AFErrorState.h"
#include "foundation/UUFixedString.h"
#include "foundation/UUStream.h"
#include "foundation/UUStrings.h"
#include "foundation/UUText.h"
#include "framework/AFApplication.h"
#include "framework/Edition.h"
#include "project/ContentCatalog.h"
#include "project/PaperDefinition.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The pack that edition Plinkoro never reports missing.
constexpr int16_t kNeverMissingPack = 6666;

} // namespace

RequiredResourceManager::RequiredResourceManager(const ContentCatalog* catalog) : fCatalog(catalog) {}

namespace {

size_t Slot(int16_t fileNumber) { return static_cast<uint16_t>(fileNumber); }

} // namespace

bool RequiredResourceManager::HasPack(int16_t fileNumber) const { return fListed.test(Slot(fileNumber)); }

void RequiredResourceManager::AddPack(int16_t fileNumber) {
    if (HasPack(fileNumber)) return;
    EnumAndDescription entry;
    entry.fPack = fileNumber;
    const char* name = fCatalog != nullptr ? fCatalog->PackName(fileNumber) : nullptr;
    if (name != nullptr) UUCopyString(name, entry.fName, kNameBytes);
    fPacks.PushBack(entry);
    fListed.set(Slot(fileNumber));
}

void RequiredResourceManager::AddProjectTypePack(int32_t projectID) {
    const ProjectTypeRecord* type = fCatalog != nullptr ? fCatalog->FindProjectType(projectID) : nullptr;
    if (type != nullptr && type->fPack != nullptr) AddPack(type->fPack->FileNumber());
}

void RequiredResourceManager::AddPaperPack(int32_t paperID) {
    const PaperDefinition* paper = fCatalog != nullptr ? fCatalog->FindPaper(paperID) : nullptr;
    if (paper != nullptr && paper->Pack() != nullptr) AddPack(paper->Pack()->FileNumber());
}

void RequiredResourceManager::AddUsedPhoto(int32_t groupKey, int32_t slot) {
    if (!UsesPhoto(groupKey, slot)) fUsedPhotos.PushBack(UsedCookie{groupKey, slot});
}

bool RequiredResourceManager::UsesPhoto(int32_t groupKey, int32_t slot) const {
    for (auto it = fUsedPhotos.Begin(); it != fUsedPhotos.End(); ++it)
        if (it.Value()->fGroupKey == groupKey && it.Value()->fSlot == slot) return true;
    return false;
}

bool RequiredResourceManager::Write(UUWriter& writer) const {
    const int32_t count = fPacks.Count();
    if (!writer.WriteLongs(&count, 1)) return false;
    for (auto it = fPacks.Begin(); it != fPacks.End(); ++it) {
        // The name's bytes behind its terminator are written as zeros.
        char name[kNameBytes] = {};
        UUCopyString(it.Value()->fName, name, kNameBytes);
        if (!writer.WriteShorts(&it.Value()->fPack, 1) || !writer.WriteBytes(name, kNameBytes)) return false;
    }
    return true;
}

bool RequiredResourceManager::Read(UUReader& reader) {
    int32_t count = 0;
    if (!reader.ReadLongs(&count, 1)) return false;
    if (count < 0) return false;
    for (int32_t i = 0; i < count; ++i) {
        EnumAndDescription entry;
        if (!reader.ReadShorts(&entry.fPack, 1) || !reader.ReadBytes(entry.fName, kNameBytes)) return false;
        entry.fName[kNameBytes - 1] = '\0'; // a name without its terminator is cut
        // A pack named again (only a damaged file does) is the same pack.
        if (HasPack(entry.fPack)) continue;
        fPacks.PushBack(entry);
        fListed.set(Slot(entry.fPack));
    }
    return true;
}

namespace {

// What replaces the message's "%s" for the missing packs, in list order.
std::string MissingPacksText(const std::vector<const RequiredResourceManager::EnumAndDescription*>& missing) {
    std::string text;
    const size_t named = std::min(missing.size(), size_t{RequiredResourceManager::kNamedMissingPacks});
    for (size_t i = 0; i < named; ++i) {
        if (i > 0) text += ", ";
        text += missing[i]->fName;
    }
    if (missing.size() > named) text += " and " + std::to_string(missing.size() - named) + " more packs";
    return text;
}

} // namespace

bool RequiredResourceManager::CheckAvailable() const {
    std::vector<const EnumAndDescription*> missing;
    for (auto it = fPacks.Begin(); it != fPacks.End(); ++it) {
        if (fCatalog != nullptr && fCatalog->HasPack(it.Value()->fPack)) continue;
        if (it.Value()->fPack == kNeverMissingPack && CurrentEditionKind() == EditionKind::kPlinkoro) continue;
        missing.push_back(it.Value());
    }
    if (missing.empty()) return true;
    const std::string names = MissingPacksText(missing);
    UUFixedString format;
    UUGetStringWithDefault(kMissingPackText, format, kMissingPackDefault);
    std::vector<char> message(std::strlen(format.Text()) + names.size() + 1);
    AFReplaceFileMark(format.Text(), names.c_str(), message.data(), static_cast<uint32_t>(message.size()));
    AFMessageBox box(message.data(), AFMessageBox::kButtonsOk, AFMessageBox::kIconStop);
    (void)box.Show();
    return false;
}
