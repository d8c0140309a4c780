/*
 * Holds the defaults of a project without a paper, which an implementing class overrides, and the
 * one process-wide maker of default projects. The maker is kept in an atomic, so setting and
 * reading it from different threads needs no lock.
 */
#include "framework/ProjectDocumentServices.h"

#include <atomic>

namespace {

std::atomic<DefaultProjectMaker> gDefaultProjectMaker{nullptr};

} // namespace

ProjectDocumentServices::~ProjectDocumentServices() = default;

int32_t ProjectDocumentServices::PaperID() const { return 0; }

int16_t ProjectDocumentServices::FaceDPI() const { return 0; }

UUPoint ProjectDocumentServices::CellSize() const { return UUPoint(0, 0); }

// One cell, not zero, so across times down still gives 1.
UUPoint ProjectDocumentServices::CellsAcrossDown() const { return UUPoint(1, 1); }

UUPoint ProjectDocumentServices::CellGap() const { return UUPoint(0, 0); }

const char* ProjectDocumentServices::Name() const { return ""; }

int32_t ProjectDocumentServices::PaperSize() const { return 0; }

int32_t ProjectDocumentServices::Orientation() const { return 0; }

void ProjectDocumentServices::PrintSheet(int16_t, MMSurface&, const UUBox&, const UUBox&) {}

void SetDefaultProjectMaker(DefaultProjectMaker maker) { gDefaultProjectMaker.store(maker); }

DefaultProjectMaker CurrentDefaultProjectMaker() { return gDefaultProjectMaker.load(); }
