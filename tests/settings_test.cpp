// The children's names as a parent gives them at run time: the one-name
// check, --names, the settings file's lines, and reading the file itself.
#include "shell/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "forenames.h"
#include "harness.h"
#include "hosts/desktop/settings_file.h"
#include "shell/names.h"

namespace pobo::test {
namespace {

using desktop::config_for_run;
using desktop::kMaxSettingsBytes;
using desktop::read_settings_file;
using desktop::settings_path;
using desktop::SettingsRead;

// Each row goes through split_forenames with Capitals::kMake, so accepted names are compared in
// upper case and with the spaces around them gone. One call outside the table covers
// Capitals::kKeep, where "Anna,ben" stays as typed.
TEST(Names, SplitCheckedAndCapitalised) {
    struct Case {
        const char* text;
        bool ok;
        const char* first;
        const char* second;
        // A fragment looked for anywhere in the message, so the rest of the wording may change.
        // Accepted rows leave it empty and it is not read for them.
        const char* error_part;
    };
    // The length rows sit on either side of the limit: ABCDEFGHIJKL has 12 letters and passes,
    // ABCDEFGHIJKLM has 13 and is refused. In "JEAN PAUL,é" the first name is fine, yet the whole
    // value is refused. An empty part is a valid empty name, so ",BEN" sets only the second.
    const Case cases[] = {
        {"anna,ben", true, "ANNA", "BEN", ""},
        {" Anna , Ben ", true, "ANNA", "BEN", ""},
        {"ANNA", true, "ANNA", "", ""},
        {"", true, "", "", ""},
        {",BEN", true, "", "BEN", ""},
        {"ABCDEFGHIJKL,O'NEIL-2", true, "ABCDEFGHIJKL", "O'NEIL-2", ""},
        {"JEAN PAUL,é", false, "", "", "printable ASCII"},
        {"ABCDEFGHIJKLM", false, "", "", "at most 12 characters: 'ABCDEFGHIJKLM'"},
        {"ANNA,BEN,CARL", false, "", "", "at most two names"},
        {"AN\x01NA", false, "", "", "printable ASCII characters: 'AN\\x01NA'"},
        {"ANNA,B\x7f", false, "", "", "printable ASCII"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from OLD shows both outcomes: an accepted value must overwrite both names, even
        // with an empty one, and a refused value must leave them as they were.
        Forenames names{"OLD", "OLD"};
        std::string error;
        EXPECT_EQ(split_forenames(c.text, Capitals::kMake, names, error), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(names.first, c.first);
            EXPECT_EQ(names.second, c.second);
        } else {
            EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
            EXPECT_EQ(names.first, "OLD") << "a refused value changes nothing";
            EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
        }
    }
    // pobo-replay keeps its names exactly as given.
    Forenames kept;
    std::string error;
    ASSERT_TRUE(split_forenames("Anna,ben", Capitals::kKeep, kept, error));
    EXPECT_EQ(kept.first, "Anna");
    EXPECT_EQ(kept.second, "ben");
    // A message shows at most 40 characters of what it quotes.
    EXPECT_EQ(quoted_for_message(std::string(100, 'x')), "'" + std::string(40, 'x') + "...'");
}

TEST(Settings, FileLines) {
    using namespace std::string_literals;  // texts with NUL bytes in them
    struct Case {
        // A std::string and not a const char*, since a pointer would end the binary rows at their
        // first NUL byte.
        std::string text;
        bool ok;
        // Tells a file that sets no names from one that sets empty ones: "# nothing set" leaves
        // the optional empty, while "names =" fills it with two empty names.
        bool has_names;
        const char* first;
        const char* second;
        const char* error_part;
    };
    // A later names line replaces the earlier one whole: ANNA then BEN gives first BEN and an
    // empty second. The ELF literal is split after \x7f because the E would otherwise be read as
    // another hex digit. The PNG row's first line ends at \r\n, and the quoted text shows neither
    // character.
    const Case cases[] = {
        {"names = ANNA, BEN\n", true, true, "ANNA", "BEN", ""},
        {"# the children\n\n   names=anna\r\n", true, true, "ANNA", "", ""},
        {"names = ANNA\nnames = BEN\n", true, true, "BEN", "", ""},
        {"", true, false, "", "", ""},
        {"# nothing set\n", true, false, "", "", ""},
        {"names =\n", true, true, "", "", ""},
        {"names = ANNA,BEN,CARL\n", false, false, "", "", "line 1: names: at most two names"},
        {"\nnames = ABCDEFGHIJKLMN\n", false, false, "", "",
         "line 2: names: a forename has at most 12"},
        {"names = AN\x1bNA\n", false, false, "", "",
         "line 1: names: a forename may only hold printable"},
        {"colour = red\n", false, false, "", "", "line 1: unknown setting 'colour'"},
        {"ANNA\n", false, false, "", "", "line 1: not a setting (write key = value): 'ANNA'"},
        {"\x7f"
         "ELF\x02\x01\x01\x00\x00garbage"s,
         false, false, "", "", "line 1: not a setting"},
        {"\x89PNG\r\n\x1a\n=\x00\x00"s, false, false, "", "",
         "line 1: not a setting (write key = value): '\\x89PNG'"},
        {"\x1a\x00=\x00"s, false, false, "", "", "line 1: unknown setting '\\x1a\\x00'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Settings settings;
        std::string error;
        EXPECT_EQ(parse_settings(c.text, settings, error), c.ok) << error;
        if (c.ok) {
            // An ASSERT, because the lines below dereference the optional.
            ASSERT_EQ(settings.names.has_value(), c.has_names);
            if (c.has_names) {
                EXPECT_EQ(settings.names->first, c.first);
                EXPECT_EQ(settings.names->second, c.second);
            }
        } else {
            EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
            EXPECT_FALSE(settings.names.has_value());
        }
    }
}

// A folder of its own for each test, removed at the end.
class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, since mkdtemp puts the folder's real name over the X's in place.
        char pattern[] = "/tmp/pobo-settings-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    // Returns the full path, so a call can stand directly in a table row or an argument.
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = dir_ + "/" + name;
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the path is returned. Binary mode keeps the bytes as given.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string dir_;
};

TEST_F(SettingsFile, WhatIsReadAndWhatIsRefused) {
    std::string text;
    std::string error;
    EXPECT_EQ(read_settings_file(write("settings", "names = ANNA\n"), text, error),
              SettingsRead::kRead);
    EXPECT_EQ(text, "names = ANNA\n");
    // A file that isn't there has a result of its own, apart from kFailed, as having no settings
    // file is normal.
    EXPECT_EQ(read_settings_file(dir_ + "/none", text, error), SettingsRead::kMissing);

    ASSERT_EQ(mkdir((dir_ + "/folder").c_str(), 0755), 0);
    // Nothing ever writes to this pipe, so a reader that opened it in the ordinary blocking way
    // would hang the test.
    ASSERT_EQ(mkfifo((dir_ + "/pipe").c_str(), 0644), 0);
    // A link that points to itself, so following it can never reach a file.
    ASSERT_EQ(symlink("loop", (dir_ + "/loop").c_str()), 0);
    // /dev/zero never ends, so it has to be refused for its kind and not by reading it through.
    // The huge file is one byte over the limit; the check after the loop takes a file of exactly
    // the limit.
    const struct {
        std::string path;
        const char* error_part;
    } refused[] = {
        {dir_ + "/folder", "is not a plain file"},
        {dir_ + "/pipe", "is not a plain file"},
        {"/dev/zero", "is not a plain file"},
        {dir_ + "/loop", "cannot be read"},
        {write("huge", std::string(kMaxSettingsBytes + 1, '#')), "is larger than 4096 bytes"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path);
        // Cleared for each row, or the message of the row before could satisfy the search.
        error.clear();
        EXPECT_EQ(read_settings_file(c.path, text, error), SettingsRead::kFailed);
        EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
    }
    // Exactly the limit is still a settings file.
    EXPECT_EQ(read_settings_file(write("full", std::string(kMaxSettingsBytes, '#')), text, error),
              SettingsRead::kRead);
}

// Checks which source wins: the option, then the file, then the names built in. A source that is
// present but refused goes straight to the built-in names, not to the next source.
TEST_F(SettingsFile, OptionThenFileThenBuild) {
    const std::string file = write("settings", "names = anna, ben\n");
    const std::string bad = write("bad", "names = ANNA,BEN,CARL\n");
    // Held as strings for the whole test, because the table keeps the pointers from their c_str().
    const std::string built_1 = kBuiltForename1;
    const std::string built_2 = kBuiltForename2;
    // The ABCDEFGHIJKLM row comes with a good file, yet expects the built-in names and not ANNA
    // and BEN. A missing file and an empty path both give the built-in names without a problem
    // being reported.
    const struct {
        std::optional<std::string> option;
        std::string path;
        const char* first;
        const char* second;
        const char* problem_part;
    } cases[] = {
        {std::string("carl,dora"), file, "CARL", "DORA", ""},
        {std::nullopt, file, "ANNA", "BEN", ""},
        {std::nullopt, dir_ + "/none", built_1.c_str(), built_2.c_str(), ""},
        {std::nullopt, "", built_1.c_str(), built_2.c_str(), ""},
        {std::string("ABCDEFGHIJKLM"), file, built_1.c_str(), built_2.c_str(),
         "--names: a forename has at most 12 characters"},
        {std::nullopt, bad, built_1.c_str(), built_2.c_str(), "line 1: names: at most two names"},
        {std::nullopt, dir_, built_1.c_str(), built_2.c_str(), "is not a plain file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option.value_or("(no option)") + " " + c.path);
        // Filled beforehand to show that config_for_run empties it when there is nothing to
        // report.
        std::string problem = "stale";
        const ProgramConfig config = config_for_run(c.option, c.path, problem);
        EXPECT_EQ(config.forename_1, c.first);
        EXPECT_EQ(config.forename_2, c.second);
        if (c.problem_part[0] == '\0') {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_NE(problem.find(c.problem_part), std::string::npos) << problem;
            // Whatever was refused, the message must also say which names are used instead.
            EXPECT_NE(problem.find("playing with the built-in names"), std::string::npos);
        }
    }
}

TEST(Settings, PathFollowsTheBaseDirectoryRule) {
    const char* old_config = std::getenv("XDG_CONFIG_HOME");
    const char* old_home = std::getenv("HOME");
    // Copied at once, because the setenv and unsetenv calls below may invalidate the pointers
    // getenv returned.
    const std::string saved_config = old_config ? old_config : "";
    const std::string saved_home = old_home ? old_home : "";
    setenv("HOME", "/home/parent", 1);
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(settings_path(), "/cfg/pobo-klimpa/settings");
    // A relative XDG_CONFIG_HOME is ignored, and the path comes from HOME as if it were unset.
    setenv("XDG_CONFIG_HOME", "relative", 1);
    EXPECT_EQ(settings_path(), "/home/parent/.config/pobo-klimpa/settings");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(settings_path(), "/home/parent/.config/pobo-klimpa/settings");
    unsetenv("HOME");
    // With neither variable there is no path; config_for_run takes an empty one to mean no file.
    EXPECT_EQ(settings_path(), "");
    // Both variables are unset by now, so only those that existed before need putting back. The
    // checks above are EXPECTs, so a failing one still reaches this restore.
    if (old_config) setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);
    if (old_home) setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
}  // namespace pobo::test
