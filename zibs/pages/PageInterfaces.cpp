#include "zibs/pages/PageInterfaces.h"

namespace zibs {

namespace {

PaneMolecule* gDesignPaneMolecule = nullptr;
MMPalette256 gApplicationPalette{};

} // namespace

void SetDesignPaneMolecule(PaneMolecule* molecule) {
    gDesignPaneMolecule = molecule;
}

PaneMolecule* DesignPaneMolecule() {
    return gDesignPaneMolecule;
}

void SetApplicationPalette(const MMPalette256& palette) {
    gApplicationPalette = palette;
}

const MMPalette256& ApplicationPalette() {
    return gApplicationPalette;
}

} // namespace zibs
