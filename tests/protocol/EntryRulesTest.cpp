/*
 * Checks the rules for addresses as a user types them. ValidateMacText works on the caller's
 * string, so each case states both the verdict and the text left behind. ValidateIpText gives a
 * verdict alone and is stricter than a plain number parser: signs, blanks and letters are refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "protocol/EntryRules.h"

namespace {

struct MacCase {
    std::string typed;
    bool accepted;
    // Rejected texts matter here too, because a caller may find its string already changed after a
    // refusal.
    std::string after;  // the text afterwards, partial rewrites included
};

class ValidateMacTextTest : public ::testing::TestWithParam<MacCase> {};

TEST_P(ValidateMacTextTest, AcceptsAndRewritesInPlace) {
    const MacCase& c = GetParam();
    std::string text = c.typed;
    EXPECT_EQ(ValidateMacText(text), c.accepted);
    EXPECT_EQ(text, c.after);
}

// The length picks the treatment. Six characters get 004096 in front, twelve get dashes, and at
// seventeen each third character is overwritten with a dash whatever it was, so "0A1B2C..."
// becomes "0A-B2-...". Work goes from left to right and stops at the first bad digit, which is why
// "zz" leaves the later colons in place. Other lengths are refused untouched.
INSTANTIATE_TEST_SUITE_P(
    Typed, ValidateMacTextTest,
    ::testing::Values(MacCase{"0a0b0c", true, "00-40-96-0a-0b-0c"},
                      MacCase{"0040960A0B0C", true, "00-40-96-0A-0B-0C"},
                      MacCase{"00-40-96-0a-0b-0c", true, "00-40-96-0a-0b-0c"},
                      MacCase{"00:40:96:0a:0b:0c", true, "00-40-96-0a-0b-0c"},
                      MacCase{"00 40 96 0a 0b 0c", true, "00-40-96-0a-0b-0c"},
                      MacCase{"0A1B2C3D4E5F6A7B8", true, "0A-B2-3D-E5-6A-B8"},
                      MacCase{"0g0b0c", false, "0040960g0b0c"},
                      MacCase{"00:40:96:zz:00:00", false, "00-40-96-zz:00:00"},
                      MacCase{"00:40:96:0a:0b:0z", false, "00-40-96-0a-0b-0z"},
                      MacCase{"00-40-960A0B", false, "00-40-960A0B"},
                      MacCase{"00-40-96-0a-0b", false, "00-40-96-0a-0b"},
                      MacCase{"0a0b0c0", false, "0a0b0c0"}, MacCase{"", false, ""},
                      MacCase{"\xff\xff\xff\xff\xff\xff", false, "004096\xff\xff\xff\xff\xff\xff"},
                      MacCase{"00-40-96-0a-0b-0c-", false, "00-40-96-0a-0b-0c-"}));

struct IpCase {
    std::string typed;
    bool accepted;
};

class ValidateIpTextTest : public ::testing::TestWithParam<IpCase> {};

TEST_P(ValidateIpTextTest, AcceptsFourDecimalGroupsUpTo255) {
    const IpCase& c = GetParam();
    EXPECT_EQ(ValidateIpText(c.typed), c.accepted) << '"' << c.typed << '"';
}

// Empty groups are skipped, but exactly four must remain. The value counts, not the number of
// digits: a long run of zeros before 1 passes, while 0400 is 400 and fails. A number too large for
// an integer must not wrap into the accepted range.
INSTANTIATE_TEST_SUITE_P(
    Typed, ValidateIpTextTest,
    ::testing::Values(IpCase{"192.168.1.20", true}, IpCase{"1..2.3.4", true},
                      IpCase{".1.2.3.4.", true}, IpCase{"010.001.000.255", true},
                      IpCase{"255.255.255.255", true}, IpCase{"0.0.0.0", true},
                      IpCase{"0000000000000000000001.2.3.4", true},
                      IpCase{"999.999.999.999", false}, IpCase{"256.0.0.1", false},
                      IpCase{"1.2.3.0400", false}, IpCase{"1.2.3.99999999999999999999999", false},
                      IpCase{"1.2.3", false}, IpCase{"1.2.3.4.5", false}, IpCase{"1.2.3.4a", false},
                      IpCase{"1.2.3.-4", false}, IpCase{"1.2. 3.4", false}, IpCase{"....", false},
                      IpCase{"", false}, IpCase{"1.2.3.\xb9", false}));

}  // namespace
