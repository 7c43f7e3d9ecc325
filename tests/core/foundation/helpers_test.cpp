/*
 * Checks the text helpers with tables of inputs and expected results: splitting fields, formatting
 * times and dates, building sort keys and opening targets through the shell. Apart from the shell
 * test, which scripts the message boxes and the shell call, the tests compare plain return values
 * and need no set-up.
 */
#include "app/TextHelpers.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Shell.h"
#include "platform/win/ShellFolders.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qm::app;

TEST(TextHelpers, GetFieldPieces)
{
    struct Case {
        const char* s;
        const char* delim;
        int n;
        const char* expected;
    } cases[] = {
        {"a/b/c", "/", 1, "a"},     {"a/b/c", "/", 3, "c"},   {"a/b/c", "/", 4, ""},
        {"abc", "/", 1, "abc"},     {"abc", "/", 0, ""},      {"abc", "/", -2, ""},
        {"a//b", "/", 2, ""},       {"a//b", "/", 3, "b"},    {"/x", "/", 1, ""},
        {"15.0.4420", ".", 1, "15"}, {"aXbxc", "x", 2, "c"}, // letter case counts
        {"one--two--", "--", 2, "two"}, {"one--two--", "--", 3, ""},
        {"", "/", 1, ""},
    };
    // Fields count from 1; zero, negative and too high numbers give an empty text. Two delimiters
    // in a row enclose an empty field, and a text without the delimiter is its own field 1.
    for (const Case& c : cases)
        EXPECT_EQ(GetField(QString::fromUtf8(c.s), QString::fromUtf8(c.delim), c.n), QString::fromUtf8(c.expected))
            << c.s << " " << c.delim << " " << c.n;
    // The delimiter is a single character beyond ASCII, built from its code so that no source
    // encoding comes into play.
    const QString ff = QStringLiteral("a") + QChar(255) + QStringLiteral("b");
    EXPECT_EQ(GetField(ff, QString(QChar(255)), 2), QStringLiteral("b"));
}

TEST(TextHelpers, SlashFields)
{
    // The list begins with a slash, so its first piece is empty and the first word is piece 2.
    // Code that picks pieces by position has to count that empty one.
    const QString list = QStringLiteral("/Privat/Persönlich/Vertraulich/5/6/7");
    EXPECT_EQ(SlashField1(list), QString());
    EXPECT_EQ(SlashField2(list), QStringLiteral("Privat"));
    EXPECT_EQ(SlashField3(list), QStringLiteral("Persönlich"));
    EXPECT_EQ(SlashField4(list), QStringLiteral("Vertraulich"));
    EXPECT_EQ(SlashField5(list), QStringLiteral("5"));
    EXPECT_EQ(SlashField6(list), QStringLiteral("6"));
    EXPECT_EQ(SlashField2(QStringLiteral("/x")), QStringLiteral("x"));
    EXPECT_EQ(SlashField6(QStringLiteral("a/b")), QString());
}

TEST(TextHelpers, FormatTimeAmPm)
{
    struct Case {
        int h, m, s;
        const char* expected;
    } cases[] = {
        {9, 30, 0, " 9:30 AM"},   {14, 5, 30, " 2:05:30 PM"}, {10, 0, 0, "10:00 AM"},  {0, 0, 0, "12:00 AM"},
        {12, 0, 0, "12:00 PM"},   {23, 59, 59, "11:59:59 PM"}, {13, 0, 0, " 1:00 PM"}, {0, 0, 5, "12:00:05 AM"},
        {11, 0, 0, "11:00 AM"},   {1, 1, 1, " 1:01:01 AM"},
    };
    // Hours below 10 get a leading blank, which keeps the width equal to that of two-digit hours.
    // Seconds appear only when they are not zero, and hour 0 reads as 12 AM.
    for (const Case& c : cases) {
        EXPECT_EQ(FormatTimeAmPm(QTime(c.h, c.m, c.s)), QString::fromUtf8(c.expected)) << c.h << ":" << c.m << ":" << c.s;
        EXPECT_EQ(FormatTimeAmPm(QDateTime(QDate(2024, 3, 5), QTime(c.h, c.m, c.s))), QString::fromUtf8(c.expected));
    }
}

// The tests run with LC_ALL=en_US.UTF-8, whose short date is M/d/yyyy.
TEST(TextHelpers, FilterDateText)
{
    // Unlike FormatTimeAmPm, this form has no blank before AM or PM and drops the seconds, so
    // 0:00:59 reads 12:00AM.
    EXPECT_EQ(FilterDateText(QDateTime(QDate(2024, 3, 5), QTime(14, 7))), QStringLiteral("3/5/2024 2:07PM"));
    EXPECT_EQ(FilterDateText(QDateTime(QDate(2024, 12, 31), QTime(0, 0, 59))), QStringLiteral("12/31/2024 12:00AM"));
    EXPECT_EQ(FilterDateText(QDateTime(QDate(2024, 1, 1), QTime(12, 30))), QStringLiteral("1/1/2024 12:30PM"));
}

TEST(TextHelpers, DatesCombinedAndSortKeys)
{
    const QDateTime d(QDate(2024, 3, 5), QTime(23, 59, 58));
    // 30 December 1899 is day zero of automation dates, the date a value carries when it holds a
    // time alone. The result must take nothing but the time from it.
    const QDateTime t(QDate(1899, 12, 30), QTime(14, 7, 9));
    EXPECT_EQ(CombineDateTime(d, t), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    EXPECT_EQ(DateSortKey(QDateTime(QDate(2024, 3, 5), QTime(14, 7))), QStringLiteral("20240305140700"));
    // The year is filled to four digits; without that, 987 would sort after 2024 as text.
    EXPECT_EQ(DateSortKey(QDateTime(QDate(987, 1, 2), QTime(3, 4, 5))), QStringLiteral("09870102030405"));
    EXPECT_LT(DateSortKey(QDateTime(QDate(2024, 3, 5), QTime(9, 0))), DateSortKey(QDateTime(QDate(2024, 3, 5), QTime(10, 0))));
}

TEST(TextHelpers, NumSortKey)
{
    // The whole part is filled to 16 digits and the fraction follows with its own leading zero: 5
    // gives fifteen zeros, "5" and "0", while 1.5 ends in "10.5".
    EXPECT_EQ(NumSortKey(5), QStringLiteral("00000000000000050"));
    EXPECT_EQ(NumSortKey(90.0), QStringLiteral("00000000000000900"));
    EXPECT_EQ(NumSortKey(1.5), QStringLiteral("00000000000000010.5"));
    EXPECT_EQ(NumSortKey(qm::automation::Variant(1234567)), QStringLiteral("00000000012345670"));
    EXPECT_EQ(NumSortKey(qm::automation::Variant(2.25)), QStringLiteral("00000000000000020.25"));
    EXPECT_EQ(NumSortKey(std::int64_t(12345678901234567LL)), QStringLiteral("23456789012345670")); // last 16 digits
    // As text the keys sort like the numbers.
    const double values[] = {100, 9, 10, 0, 9.5, 1024.75, 2};
    QStringList keys;
    for (double v : values)
        keys << NumSortKey(v);
    // Sorting the keys as text must give the numeric order. The key of 9 is the beginning of the
    // key of 9.5 and so sorts before it, and the fixed width puts 10 after both.
    QStringList sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    QStringList expected;
    for (double v : {0.0, 2.0, 9.0, 9.5, 10.0, 100.0, 1024.75})
        expected << NumSortKey(v);
    EXPECT_EQ(sorted, expected);
}

TEST(TextHelpers, ShellOpenMessages)
{
    namespace win = qm::win;
    struct Case {
        int result; // -1: the real verb
        const char* target;
        const char* message; // nullptr: no message
    } cases[] = {
        {-1, "/no/such/Documentation.doc", "Problem starting.. (Error 2)"},
        {-1, "http://exa mple.com", "URL not valid: http://exa mple.com"},
        {5, "x", "Problem starting.. (Error 5)"},
        {0, "x", "Problem starting.. (Error 0)"},
        {30, "x", "Problem starting.. (Error 30)"},
        {31, "x", nullptr},
        {32, "y", "URL not valid: y"},
        {42, "x", nullptr},
    };
    // The scripts are made anew for each case, so requests and boxes count from zero. Result 31
    // stays silent, 32 reports an invalid URL, and the lower results tried report their number.
    for (const Case& c : cases) {
        win::MessageBoxScript boxes;
        win::ShellScript shell([&](const win::ShellRequest&) -> std::optional<int> {
            // No value leaves the request to the real verb, so the first two cases also show which
            // error a missing file and a malformed URL lead to.
            if (c.result < 0)
                return std::nullopt;
            return c.result;
        });
        ShellOpen(QString::fromUtf8(c.target));
        // Asserted rather than expected, because the checks below index the first request.
        ASSERT_EQ(shell.requests().size(), 1);
        EXPECT_EQ(shell.requests()[0].verb, QStringLiteral("open"));
        EXPECT_EQ(shell.requests()[0].file, QString::fromUtf8(c.target));
        EXPECT_EQ(shell.requests()[0].directory, win::programFolder());
        EXPECT_EQ(shell.requests()[0].showCommand, win::sw::ShowNormal);
        if (!c.message) {
            EXPECT_EQ(boxes.count(), 0) << c.result;
            continue;
        }
        ASSERT_EQ(boxes.count(), 1) << c.result;
        EXPECT_EQ(boxes.boxes()[0].prompt, QString::fromUtf8(c.message));
        EXPECT_EQ(boxes.boxes()[0].title, QStringLiteral("Quillmar"));
        EXPECT_EQ(boxes.boxes()[0].buttons, win::vb::OKOnly);
    }
}
