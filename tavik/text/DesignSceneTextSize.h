#pragma once
// The design scene's conversion of a stored text size (the size a text
// asset keeps in its run styles) to the size its fonts are made with on the
// screen, for an asset kind.
//
// The styled-text code sits below the design scene, so it calls the
// conversion through this interface: the design scene implements
// LayoutTextSize and installs itself with SetCurrent while it runs. With none
// installed the stored size is used as it is.
//
// Threads: the main loop's thread. Ownership: the installed object is not
// owned; whoever installs it removes it (SetCurrent(nullptr)) before it goes.

#include <cstdint>

namespace tavik {

class DesignSceneTextSize {
public:
    virtual ~DesignSceneTextSize() = default;

    // The screen size for a stored size of a text of the asset kind.
    virtual int32_t LayoutTextSize(int32_t storedSize, int32_t assetKind) const = 0;

    static void SetCurrent(const DesignSceneTextSize* conversion);
    static const DesignSceneTextSize* Current();
    // Through the installed conversion; the stored size when none is.
    static int32_t Convert(int32_t storedSize, int32_t assetKind);
};

} // namespace tavik
