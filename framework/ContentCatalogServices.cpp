/*
 * Keeps the program's catalog maker in one atomic slot, null until set, and gives the base
 * catalog's answer: no cell has a prompt.
 */
#include "framework/ContentCatalogServices.h"

#include <atomic>

namespace {

std::atomic<ContentCatalogMaker> gContentCatalogMaker{nullptr};

} // namespace

ContentCatalogServices::~ContentCatalogServices() = default;

const char* ContentCatalogServices::PagePrompt(int32_t, int32_t) const { return nullptr; }

void SetContentCatalogMaker(ContentCatalogMaker maker) { gContentCatalogMaker.store(maker); }

ContentCatalogMaker CurrentContentCatalogMaker() { return gContentCatalogMaker.load(); }
