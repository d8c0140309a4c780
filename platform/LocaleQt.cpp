#include "platform/Locale.h"

#include "platform/CodePage.h"

#include <QCalendar>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

#include <cstdlib>
#include <string_view>

namespace plat {

namespace {

// The locale the environment names for time values.
QLocale TimeLocale() {
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || value[0] == '\0') continue;
        std::string_view name(value);
        // "de_DE.UTF-8@euro": the language and territory only.
        const size_t cut = name.find_first_of(".@");
        if (cut != std::string_view::npos) name = name.substr(0, cut);
        if (name == "C" || name == "POSIX") break;
        return QLocale(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    }
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

std::string ToPage(const QString& text) { return FromUtf8(text.toUtf8().toStdString()); }

// A formatted date in the active page. The locale may write its numbers in
// digits of its own script (Arabic-Indic for Arabic); a digit the page cannot
// hold is written as the ASCII digit of the same value, as dates formatted in
// that page are, instead of becoming '?'.
std::string DateToPage(QString text) {
    for (QChar& c : text) {
        if (c.unicode() < 0x80 || !c.isDigit()) continue;
        const int value = c.digitValue();
        size_t unconvertible = 0;
        FromUtf8(QString(c).toUtf8().toStdString(), &unconvertible);
        if (unconvertible != 0 && value >= 0 && value <= 9) c = QChar(static_cast<char16_t>(u'0' + value));
    }
    return ToPage(text);
}

} // namespace

DateTime LocalNow() {
    QDateTime now = QDateTime::currentDateTime();
    if (const char* today = std::getenv("PC_TODAY"); today != nullptr && today[0] != '\0') {
        const QDate date = QDate::fromString(QString::fromLatin1(today), QStringLiteral("yyyy-MM-dd"));
        if (date.isValid()) now = QDateTime(date, QTime(12, 0));
    }
    const QDate date = now.date();
    const QTime time = now.time();
    DateTime result;
    result.fYear = static_cast<int16_t>(date.year());
    result.fMonth = static_cast<int16_t>(date.month());
    result.fDayOfWeek = static_cast<int16_t>(date.dayOfWeek() % 7);
    result.fDay = static_cast<int16_t>(date.day());
    result.fHour = static_cast<int16_t>(time.hour());
    result.fMinute = static_cast<int16_t>(time.minute());
    result.fSecond = static_cast<int16_t>(time.second());
    result.fMillisecond = static_cast<int16_t>(time.msec());
    return result;
}

int FirstDayOfWeek() {
    // Qt numbers the weekdays 1 Monday to 7 Sunday.
    const int first = static_cast<int>(TimeLocale().firstDayOfWeek());
    return first >= 1 && first <= 7 ? first - 1 : 0;
}

std::string MonthName(int month) {
    if (month < 1 || month > 12) return {};
    // The stand-alone form is the name a calendar's title shows by itself;
    // the Gregorian calendar's, whatever calendar the locale prefers.
    return ToPage(TimeLocale().standaloneMonthName(month, QLocale::LongFormat));
}

std::string WeekdayName(int weekday) {
    if (weekday < 0 || weekday > 6) return {};
    return ToPage(TimeLocale().standaloneDayName(weekday + 1, QLocale::LongFormat));
}

std::string MonthYearText(int year, int month) {
    const QDate date(year, month, 1, QCalendar(QCalendar::System::Gregorian));
    if (!date.isValid()) return {};
    return DateToPage(TimeLocale().toString(date, QStringLiteral("MMMM yyyy")));
}

std::string LongDateText(int year, int month, int day) {
    const QDate date(year, month, day, QCalendar(QCalendar::System::Gregorian));
    if (!date.isValid()) return {};
    return DateToPage(TimeLocale().toString(date, QLocale::LongFormat));
}

} // namespace plat
