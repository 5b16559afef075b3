// The child's names as the web page hands them to the program: the
// address's %XX decoded before the one rule for forenames, which the table
// in settings_test.cpp holds for every way of giving the names.
#include <gtest/gtest.h>

#include <string>

#include "hosts/web/names.h"

namespace pobo::test {
namespace {

TEST(WebNames, GoodNamesReachTheConfigInCapitals) {
    struct Case {
        const char* text;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"ANNA%20B,b%2Ec", "ANNA B", "B.C"},  // as the address writes a space and a dot
        {"ANNA%2cBEN", "ANNA", "BEN"},
        {"ANNA,%20BEN%20", "ANNA", "BEN"},
        {"%41%42%43%44%45%46%47%48%49%4A%4B%4c", "ABCDEFGHIJKL", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ProgramConfig config{"OLD", "NAMES"};
        std::string error;
        EXPECT_TRUE(web::names_from_page(c.text, config, error));
        EXPECT_EQ(config.forename_1, c.first);
        EXPECT_EQ(config.forename_2, c.second);
        EXPECT_EQ(error, "");
    }
}

TEST(WebNames, BadNamesAreRefusedWithAReasonAndChangeNothing) {
    struct Case {
        std::string text;
        const char* reason;
    };
    const Case cases[] = {
        {"ANNA%2CBEN%2cCARL", "at most two names"},
        {"ANNA,%41%42%43%44%45%46%47%48%49%4A%4B%4C%4D", "at most 12 characters"},
        {"AN%07NA", "no accents"},
        {"ANNA%0A", "no accents"},
        {"AN%00NA", "no accents"},
        {"ANNA%7F", "no accents"},
        {"REN%C3%A9", "no accents"},  // e acute in UTF-8
        {"100%", "two hexadecimal digits"},
        {"AN%4", "two hexadecimal digits"},
        {"AN%G1NA", "two hexadecimal digits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ProgramConfig config{"OLD", "NAMES"};
        std::string error;
        EXPECT_FALSE(web::names_from_page(c.text, config, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(config.forename_1, "OLD");
        EXPECT_EQ(config.forename_2, "NAMES");
    }
}

}  // namespace
}  // namespace pobo::test
