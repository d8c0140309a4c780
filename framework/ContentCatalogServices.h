#pragma once
// ContentCatalogServices: what the application framework asks of the content
// catalog (the project layer's ContentCatalog implements it): the prompt a
// paper shows before one of its sheet cells prints. The design scene owns
// the catalog; the edition's program tells the scene how to make it
// (SetContentCatalogMaker), since the framework cannot build the project
// layer's classes itself. Without a maker the scene's catalog is this class
// itself: a catalog without papers.
//
// Threads: the stage thread builds and reads the catalog; the print code
// reads it while the stage waits for the print to finish.
// Ownership: the maker's result belongs to the design scene.

#include <cstdint>

class ContentCatalogServices {
public:
    ContentCatalogServices() = default;
    virtual ~ContentCatalogServices();
    ContentCatalogServices(const ContentCatalogServices&) = delete;
    ContentCatalogServices& operator=(const ContentCatalogServices&) = delete;

    // The prompt to act on before the paper's sheet cell prints; null when
    // no paper has the id, the cell is outside the paper or has no prompt.
    virtual const char* PagePrompt(int32_t paperID, int32_t cellIndex) const;
};

// Makes the design scene's catalog; the result is owned by the caller and
// may be null (the scene then has none).
using ContentCatalogMaker = ContentCatalogServices* (*)();

// The maker every design scene made afterwards uses; null: a catalog without
// papers. Set by the program before its stage is made.
void SetContentCatalogMaker(ContentCatalogMaker maker);
ContentCatalogMaker CurrentContentCatalogMaker();
