#pragma once
// Private to the platform layer's Qt files: texts in the system code page to
// and from Qt's strings. Any thread.

#include "platform/CodePage.h"

#include <QString>

#include <string>
#include <string_view>

namespace plat {

inline QString ToQt(std::string_view text) {
    const std::string utf8 = ToUtf8(text);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::string FromQt(const QString& text) { return FromUtf8(text.toStdString()); }

} // namespace plat
