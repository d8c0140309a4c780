#pragma once
// StyleInfoBase: the root of edition Zibs' text style objects. A styled
// text's runs each own one style object; the runs are joined when their
// styles compare equal, and copied by cloning. The concrete style (face,
// colour, alignment, size, effects) derives from it.
//
// Threads: the stage thread (the text editor and the text assets run
// there). Ownership: Clone's object belongs to the caller.

#include <memory>

namespace zibs {

class StyleInfoBase {
public:
    StyleInfoBase() = default;
    virtual ~StyleInfoBase() = default;
    StyleInfoBase(const StyleInfoBase&) = delete;
    StyleInfoBase& operator=(const StyleInfoBase&) = delete;

    // A new equal style owned by the caller; null when memory runs out.
    virtual std::unique_ptr<StyleInfoBase> Clone() const = 0;
    // Gives other this style's values; answers other, or null when other is
    // of another kind (then it is unchanged).
    virtual StyleInfoBase* CopyInto(StyleInfoBase& other) const = 0;
    // True when both describe the same style; the root knows no values, so
    // it answers false.
    virtual bool IsEqual(const StyleInfoBase& other) const {
        (void)other;
        return false;
    }
};

} // namespace zibs
