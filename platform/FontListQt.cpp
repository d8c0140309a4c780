#include "platform/FontList.h"

#include "platform/CodePage.h"
#include "platform/DrawingQt.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QString>
#include <QStringList>

namespace plat {

namespace {

// The character set that stands for a script, or 0xFF for none.
constexpr uint8_t kNoCharSet = 0xFF;

uint8_t CharSetOf(QFontDatabase::WritingSystem system) {
    switch (system) {
    case QFontDatabase::Latin: return kAnsiCharSet;
    case QFontDatabase::Greek: return kGreekCharSet;
    case QFontDatabase::Cyrillic: return kRussianCharSet;
    case QFontDatabase::Hebrew: return kHebrewCharSet;
    case QFontDatabase::Arabic: return kArabicCharSet;
    case QFontDatabase::Thai: return kThaiCharSet;
    case QFontDatabase::SimplifiedChinese: return kGb2312CharSet;
    case QFontDatabase::TraditionalChinese: return kChineseBig5CharSet;
    case QFontDatabase::Japanese: return kShiftJisCharSet;
    case QFontDatabase::Korean: return kHangulCharSet;
    case QFontDatabase::Vietnamese: return kVietnameseCharSet;
    case QFontDatabase::Symbol: return kSymbolCharSet;
    default: return kNoCharSet;
    }
}

// "Family [Foundry]", as Qt names a family that several foundries offer,
// without the foundry.
QString WithoutFoundry(const QString& family) {
    const qsizetype open = family.lastIndexOf(QLatin1Char('['));
    if (open > 0 && family.endsWith(QLatin1Char(']'))) {
        return family.left(open).trimmed();
    }
    return family;
}

// True for the generic names Qt adds to the families of the font
// configuration ("Sans Serif", "Serif", "Monospace"): asked for by name they
// give another, installed family. Qt gives their faces only the style names
// made from the plain styles, so only families like that are looked up (a
// lookup loads a face, which is too slow to do for every family).
bool IsGenericAlias(const QString& family) {
    const QStringList styles = QFontDatabase::styles(family);
    for (const QString& style : styles) {
        if (style != QLatin1String("Normal") && style != QLatin1String("Italic") &&
            style != QLatin1String("Oblique")) {
            return false;
        }
    }
    return !QFontInfo(QFont(family)).exactMatch();
}

} // namespace

std::vector<FontFamily> FontFamilies() {
    dq::EnsureGuiApplication();
    std::vector<FontFamily> result;
    const QStringList families = QFontDatabase::families();
    for (const QString& family : families) {
        if (QFontDatabase::isPrivateFamily(family) || IsGenericAlias(family)) {
            continue;
        }
        size_t unconvertible = 0;
        const QByteArray utf8 = WithoutFoundry(family).toUtf8();
        const std::string face = FromUtf8(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())),
                                          &unconvertible);
        if (face.empty() || unconvertible != 0) {
            continue;
        }
        FontFamily entry;
        entry.face = face;
        entry.pitchAndFamily =
            QFontDatabase::isFixedPitch(family) ? (kFixedPitch | kFamilyModern) : (kVariablePitch | kFamilyDontCare);
        entry.scalable = QFontDatabase::isSmoothlyScalable(family);

        // Latin (the Western set) comes first in Qt's order of scripts.
        bool reported = false;
        for (QFontDatabase::WritingSystem system : QFontDatabase::writingSystems(family)) {
            const uint8_t charSet = CharSetOf(system);
            if (charSet == kNoCharSet) {
                continue;
            }
            entry.charSet = charSet;
            result.push_back(entry);
            reported = true;
        }
        if (!reported) {
            entry.charSet = kDefaultCharSet;
            result.push_back(entry);
        }
    }
    return result;
}

} // namespace plat
