#pragma once
// A text style that is one letter, for the styled-text tests: they write a
// text's styles as a string of these letters. Equal letters are equal
// styles; SetTag is a style change to another letter.

#include "zibs/text/StyleInformation.h"
#include "zibs/text/TSMStyledText.h"

#include <memory>

namespace zibs::testtag {

class TagStyle : public StyleInfoBase {
public:
    explicit TagStyle(char tag) : fTag(tag) {}
    std::unique_ptr<StyleInfoBase> Clone() const override { return std::make_unique<TagStyle>(fTag); }
    StyleInfoBase* CopyInto(StyleInfoBase& other) const override {
        auto* tag = dynamic_cast<TagStyle*>(&other);
        if (tag != nullptr) {
            tag->fTag = fTag;
        }
        return tag;
    }
    bool IsEqual(const StyleInfoBase& other) const override {
        auto* tag = dynamic_cast<const TagStyle*>(&other);
        return tag != nullptr && tag->fTag == fTag;
    }
    char fTag;
};

// The style's letter; '-' for none or a style of another kind.
inline char TagOf(const StyleInfoBase* style) {
    auto* tag = dynamic_cast<const TagStyle*>(style);
    return tag != nullptr ? tag->fTag : '-';
}

class SetTag : public TSMStyleChange {
public:
    explicit SetTag(char tag) : fTag(tag) {}
    void Apply(StyleInfoBase& style) override {
        if (auto* tag = dynamic_cast<TagStyle*>(&style)) {
            tag->fTag = fTag;
        }
    }
    char fTag;
};

} // namespace zibs::testtag
