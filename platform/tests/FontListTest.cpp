#include "platform/FontList.h"

#include "platform/tests/MachineNeeds.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace plat;

// The character sets reported for each face, in report order.
std::map<std::string, std::vector<uint8_t>> SetsByFace(const std::vector<FontFamily>& families) {
    std::map<std::string, std::vector<uint8_t>> sets;
    for (const FontFamily& family : families) sets[family.face].push_back(family.charSet);
    return sets;
}

const FontFamily* Find(const std::vector<FontFamily>& families, const std::string& face) {
    for (const FontFamily& family : families) {
        if (family.face == face) return &family;
    }
    return nullptr;
}

// A face is reported once per script it covers, the Western set first; the
// pitch tells fixed-pitch faces apart. (The machine's exact font list is not
// known: only faces every test machine has are named.)
TEST(FontList, ReportsEachFamilyPerCharacterSet) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    const std::vector<FontFamily> families = FontFamilies();
    ASSERT_FALSE(families.empty());

    const FontFamily* sans = Find(families, "DejaVu Sans");
    ASSERT_NE(sans, nullptr);
    EXPECT_TRUE(sans->scalable);
    EXPECT_EQ(sans->pitchAndFamily, kVariablePitch | kFamilyDontCare);
    const std::vector<uint8_t> sansSets = SetsByFace(families)["DejaVu Sans"];
    ASSERT_FALSE(sansSets.empty());
    EXPECT_EQ(sansSets.front(), kAnsiCharSet);
    EXPECT_EQ(std::set<uint8_t>(sansSets.begin(), sansSets.end()).count(kGreekCharSet), 1u);
    EXPECT_EQ(std::set<uint8_t>(sansSets.begin(), sansSets.end()).count(kRussianCharSet), 1u);

    const FontFamily* mono = Find(families, "DejaVu Sans Mono");
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(mono->pitchAndFamily, kFixedPitch | kFamilyModern);
}

// Every installed public family of the font configuration is reported, under
// its name without a foundry; the generic names that stand for another family
// are not.
TEST(FontList, ReportsInstalledFamiliesByTheirPlainNames) {
    const std::vector<FontFamily> families = FontFamilies();
    std::set<std::string> faces;
    for (const FontFamily& family : families) {
        EXPECT_FALSE(family.face.empty());
        EXPECT_EQ(family.face.find('['), std::string::npos) << family.face;
        faces.insert(family.face);
    }
    for (const char* generic : {"Sans Serif", "Serif", "Monospace"}) {
        EXPECT_EQ(faces.count(generic), 0u) << generic;
    }
    for (const QString& family : QFontDatabase::families()) {
        if (QFontDatabase::isPrivateFamily(family) || family.contains(QLatin1Char('['))) continue;
        if (!QFontInfo(QFont(family)).exactMatch()) continue; // a generic name
        // Names beyond ASCII are reported in the system code page (or left
        // out when it cannot hold them), so they are not compared here.
        const std::string name = family.toStdString();
        if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            continue;
        const FontFamily* found = Find(families, name);
        ASSERT_NE(found, nullptr) << name;
        EXPECT_EQ(found->scalable, QFontDatabase::isSmoothlyScalable(family)) << name;
    }
}

} // namespace
