#pragma once
// What the image fuzz targets share: a promise check that aborts, and a
// collector of what one import through platform/ImageCodec.h delivers, which
// checks the promises every import keeps (one header before any row, a
// positive size, row bytes matching the row form, rows and destinations asked
// for in order, rows of four bytes ending in 0, success delivering every row).
// A target adds the promises of its own format by overriding CheckHeader.
// Pictures of more than kMaxFuzzPixels are refused in the header callback.
// Threads: the fuzz targets run on one thread.

#include "fuzz/ContainerFuzzSupport.h"
#include "platform/ImageCodec.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace imagefuzz {

constexpr int64_t kMaxFuzzPixels = int64_t(1) << 20;

inline void Check(bool condition, const char* promise) {
    if (!condition) {
        std::fprintf(stderr, "image import broke its promise: %s\n", promise);
        std::abort();
    }
}

class Collector {
public:
    Collector() = default;
    virtual ~Collector() {
        for (containerfuzz::Exact* e : fDestinations) delete e;
    }
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;

    plat::ImportCallbacks Callbacks() {
        return plat::ImportCallbacks{this, Header, fUseDestinations ? Destination : nullptr, Row};
    }
    void CheckOutcome(plat::ImageCodecResult result) const {
        if (result == plat::ImageCodecResult::kOk) {
            Check(fHeaderSeen, "success went through the header");
            Check(static_cast<int32_t>(fRows.size()) == fInfo.fHeight, "success delivered every row");
        }
    }
    bool Small() const { return !fHeaderSeen || int64_t(fInfo.fWidth) * fInfo.fHeight <= kMaxFuzzPixels; }

    bool fUseDestinations = false;
    bool fHeaderSeen = false;
    // The header as delivered; its colour table pointer is not kept (it
    // lives only during the callback).
    plat::ImageInfo fInfo;
    std::vector<std::vector<uint8_t>> fRows;

protected:
    // The format's own promises about the header.
    virtual void CheckHeader(const plat::ImageInfo&) {}

private:
    static bool Header(void* context, const plat::ImageInfo& info) {
        auto* self = static_cast<Collector*>(context);
        Check(!self->fHeaderSeen, "one header");
        self->fHeaderSeen = true;
        self->fInfo = info;
        self->fInfo.fColourTable = nullptr;
        Check(info.fWidth > 0 && info.fHeight > 0, "a positive size");
        Check(info.fRowBytes == info.fWidth * static_cast<int32_t>(info.fRowForm), "row bytes match the form");
        self->CheckHeader(info);
        return self->Small();
    }
    static uint8_t* Destination(void* context, int32_t rowIndex) {
        auto* self = static_cast<Collector*>(context);
        Check(self->fHeaderSeen, "destinations after the header");
        Check(rowIndex == static_cast<int32_t>(self->fDestinations.size()), "destinations in order");
        auto* block = new containerfuzz::Exact(static_cast<size_t>(self->fInfo.fRowBytes));
        std::memset(block->fBytes, 0xA5, block->fSize);
        self->fDestinations.push_back(block);
        return block->fBytes;
    }
    static bool Row(void* context, int32_t rowIndex, uint8_t* rowData) {
        auto* self = static_cast<Collector*>(context);
        Check(self->fHeaderSeen, "rows after the header");
        Check(rowIndex == static_cast<int32_t>(self->fRows.size()), "rows in order");
        Check(rowIndex < self->fInfo.fHeight, "no row beyond the height");
        if (self->fUseDestinations) Check(rowData == self->fDestinations.back()->fBytes, "the row is its destination");
        self->fRows.emplace_back(rowData, rowData + self->fInfo.fRowBytes);
        if (self->fInfo.fRowForm == plat::RowForm::kBgrx32)
            for (int32_t x = 0; x < self->fInfo.fWidth; ++x) Check(rowData[4 * x + 3] == 0, "fourth bytes are 0");
        return true;
    }

    std::vector<containerfuzz::Exact*> fDestinations;
};

} // namespace imagefuzz
