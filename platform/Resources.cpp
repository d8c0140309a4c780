/*
 * Keeps registered resource tables in a linked list and answers lookups by walking it from gFirst.
 * The list nodes are the registration objects themselves, so nothing is allocated; constructors
 * append and destructors unlink. The lookups take no lock, so the list must not change while one
 * runs.
 */
#include "platform/Resources.h"

namespace plat {
namespace {

// Constant-initialised, so it is valid before any static constructor runs.
constinit ResourceRegistration* gFirst = nullptr;

// "FileVersion" equals "FILEVERSION"; bytes outside A to Z must match exactly. A shorter string
// differs at its NUL, so neither is read past its end.
bool EqualIgnoringAsciiCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char ca = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
        char cb = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (ca != cb)
            return false;
        if (ca == 0)
            return true;
    }
}

} // namespace

// As the friend of ResourceRegistration, this gives the free functions below access to its private
// members.
struct ResourceChain {
    static const ResourceTable& Table(const ResourceRegistration* r) { return r->fTable; }
    static ResourceRegistration* Next(const ResourceRegistration* r) { return r->fNext; }
    static ResourceRegistration*& NextRef(ResourceRegistration* r) { return r->fNext; }
};

ResourceRegistration::ResourceRegistration(const ResourceTable& table) : fTable(table) {
    // link addresses the pointer to be changed, first gFirst and then each fNext, so an empty list
    // needs no special case.
    ResourceRegistration** link = &gFirst;
    while (*link)
        link = &ResourceChain::NextRef(*link);
    *link = this;
}

ResourceRegistration::~ResourceRegistration() {
    // Removing B from A, B, C stores C in A's fNext.
    for (ResourceRegistration** link = &gFirst; *link; link = &ResourceChain::NextRef(*link))
        if (*link == this) {
            *link = fNext;
            break;
        }
}

const char* FindStringResource(uint16_t id) {
    // When two tables hold the same id, the one registered earlier wins.
    for (const ResourceRegistration* r = gFirst; r; r = ResourceChain::Next(r)) {
        const ResourceTable& t = ResourceChain::Table(r);
        for (size_t i = 0; i < t.stringCount; ++i)
            if (t.strings[i].id == id)
                return t.strings[i].text;
    }
    return nullptr;
}

bool FindVersionTranslation(uint16_t& language, uint16_t& codePage) {
    for (const ResourceRegistration* r = gFirst; r; r = ResourceChain::Next(r)) {
        const ResourceTable& t = ResourceChain::Table(r);
        // Tables without version strings are skipped, so their unset translation is never
        // reported; on false the outputs stay untouched.
        if (t.versionCount > 0) {
            language = t.language;
            codePage = t.codePage;
            return true;
        }
    }
    return false;
}

const char* FindVersionString(const char* name) {
    if (!name)
        return nullptr;
    // This searches every table, so a name missing from the first version table may still be found
    // in a later one.
    for (const ResourceRegistration* r = gFirst; r; r = ResourceChain::Next(r)) {
        const ResourceTable& t = ResourceChain::Table(r);
        for (size_t i = 0; i < t.versionCount; ++i)
            if (EqualIgnoringAsciiCase(t.versions[i].name, name))
                return t.versions[i].text;
    }
    return nullptr;
}

} // namespace plat
