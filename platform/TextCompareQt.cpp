/*
 * Compares and case-converts code-page text by way of Unicode: bytes become UTF-8, then a QString,
 * on which Qt does the locale or case work. Comparison decodes both texts whole and leaves them
 * untouched. Conversion walks the caller's buffer character by character and writes a result back
 * only when it fits exactly.
 */
#include "platform/TextCompare.h"

#include "platform/CodePage.h"

#include <QCollator>
#include <QLocale>
#include <QString>

#include <cstring>
#include <string>
#include <string_view>

namespace plat {

namespace {

QString Decode(const char* text, size_t length) {
    // A null text counts as empty, so CompareText accepts null pointers.
    if (text == nullptr || length == 0)
        return QString();
    const std::string utf8 = ToUtf8(std::string_view(text, length));
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A collator is not safe to share between threads, and building one for
// every comparison would dominate the cost of a sort: each thread keeps one
// for the user's locale.
const QCollator& Collator() {
    thread_local const QCollator collator(QLocale::system());
    return collator;
}

enum class Case { kUpper, kLower };

void ConvertCase(char* text, size_t length, Case target) {
    if (text == nullptr)
        return;
    const std::string_view view(text, length);
    size_t position = 0;
    while (position < length) {
        // Stepping by whole characters keeps the second byte of a two-byte character, which may
        // equal an ASCII letter, from being converted alone.
        const size_t next = CharNext(view, position);
        const size_t size = next - position;
        const auto byte = static_cast<uint8_t>(text[position]);
        if (size == 1 && byte < 0x80) {
            // Every page this system accepts keeps ASCII as it is.
            if (target == Case::kUpper && byte >= 'a' && byte <= 'z')
                text[position] = static_cast<char>(byte - 'a' + 'A');
            else if (target == Case::kLower && byte >= 'A' && byte <= 'Z')
                text[position] = static_cast<char>(byte - 'A' + 'a');
        } else {
            size_t bad = 0;
            const std::string utf8 = ToUtf8(view.substr(position, size), &bad);
            // Bytes that don't decode stay as they are.
            if (bad == 0) {
                const QString original = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
                const QString converted = target == Case::kUpper ? original.toUpper() : original.toLower();
                if (converted != original) {
                    const QByteArray convertedUtf8 = converted.toUtf8();
                    const std::string back =
                        FromUtf8(std::string_view(convertedUtf8.constData(), static_cast<size_t>(convertedUtf8.size())),
                                 &bad);
                    // The copy is in place: a longer result would overwrite the next character, a
                    // shorter one leave a stale byte. One byte that becomes "SS" gives 2 against 1
                    // and is skipped.
                    if (bad == 0 && back.size() == size)
                        std::memcpy(text + position, back.data(), size);
                }
            }
        }
        position = next;
    }
}

} // namespace

int CompareText(const char* a, size_t aLength, const char* b, size_t bLength) {
    const int result = Collator().compare(Decode(a, aLength), Decode(b, bLength));
    // Qt's result is used for its sign alone, so -7 would become -1.
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

void UpperText(char* text, size_t length) {
    ConvertCase(text, length, Case::kUpper);
}

void LowerText(char* text, size_t length) {
    ConvertCase(text, length, Case::kLower);
}

} // namespace plat
