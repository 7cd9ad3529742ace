#include "basic/format.h"

#include <gtest/gtest.h>

#include "basic/error.h"

namespace {

using basic::Locale;

struct FormatCase {
  double value;
  const char* pattern;
  const char* comma;  // result with a decimal comma
};

class Format : public testing::TestWithParam<FormatCase> {};

TEST_P(Format, FixedDecimalsAndTime) {
  const auto [value, pattern, comma] = GetParam();
  EXPECT_EQ(basic::Format(value, pattern, Locale::DecimalComma()), comma)
      << value << " as " << pattern;
}

INSTANTIATE_TEST_SUITE_P(
    Decimals, Format,
    testing::Values(FormatCase{2.5, "0", "3"}, FormatCase{3.5, "0", "4"},
                    FormatCase{-2.5, "0", "-3"}, FormatCase{0.4, "0", "0"},
                    FormatCase{-0.4, "0", "0"}, FormatCase{1234.5678, "0.0", "1234,6"},
                    FormatCase{27.8, "0.000", "27,800"}, FormatCase{50.0 / 3.6, "0.000", "13,889"},
                    FormatCase{1.005, "0.00", "1,01"}, FormatCase{0.125, "0.00", "0,13"},
                    FormatCase{9.9999, "0.00", "10,00"}, FormatCase{999.96, "0.0", "1000,0"},
                    FormatCase{-0.001, "0.00", "0,00"}, FormatCase{0.0, "0.000", "0,000"},
                    FormatCase{1e-20, "0.00", "0,00"}, FormatCase{1e17, "0", "100000000000000000"},
                    FormatCase{-12.345, "0.00", "-12,35"}, FormatCase{7.0, "0.0", "7,0"}));

INSTANTIATE_TEST_SUITE_P(TimeOfDay, Format,
                         testing::Values(FormatCase{0.0, "hh:mm:ss", "00:00:00"},
                                         FormatCase{1.0 / 86400.0, "hh:mm:ss", "00:00:01"},
                                         FormatCase{(3600.0 + 2 * 60 + 3) / 86400.0, "hh:mm:ss",
                                                    "01:02:03"},
                                         FormatCase{45000.75, "hh:mm:ss", "18:00:00"},
                                         FormatCase{0.4999994 / 86400.0, "hh:mm:ss", "00:00:00"},
                                         FormatCase{86399.6 / 86400.0, "hh:mm:ss", "00:00:00"}));

TEST(Format, UsesTheLocaleSeparator) {
  EXPECT_EQ(basic::Format(1.5, "0.00", Locale::DecimalPoint()), "1.50");
  EXPECT_EQ(basic::Format(1.5, "0.00", Locale::DecimalComma()), "1,50");
}

TEST(Format, UnknownPatternIsAnInvalidCall) {
  try {
    basic::Format(1.0, "#,##0", Locale::DecimalComma());
    FAIL() << "no error";
  } catch (const basic::RuntimeError& e) {
    EXPECT_EQ(e.number(), 5);
  }
}

}  // namespace

namespace {

// The program's own labels: a fixed count of decimals with the separator given, and no minus
// sign on a value that rounds to zero (a conflict 0,004 m deep outside is "0,00", not "-0,00").
TEST(Fixed, KeepsTheSignOnlyWhereTheDigitsShowIt) {
  EXPECT_EQ(basic::Fixed(-0.004, 2, ','), "0,00");
  EXPECT_EQ(basic::Fixed(-0.0, 0, '.'), "0");
  EXPECT_EQ(basic::Fixed(-0.006, 2, '.'), "-0.01");
  EXPECT_EQ(basic::Fixed(7.0194, 2, ','), "7,02");
  EXPECT_EQ(basic::Fixed(-12.25, 1, '.'), "-12.2");  // printf's rounding of the double
}

}  // namespace
