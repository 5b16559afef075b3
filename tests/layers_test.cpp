// The program's floors hold: a file under src/ includes headers of its own
// folder and of the floors below it, never above; and nothing below the
// hosts asks the operating system (what differs between systems lives in
// the hosts).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pobo::test {
namespace {

namespace fs = std::filesystem;

// The allowed direction, written once: each floor may include the floors
// after it. Folders on one floor do not include each other.
const std::vector<std::vector<std::string>> kFloors = {
    {"hosts"}, {"shell"}, {"pictures"}, {"activities"}, {"common"}, {"platform", "audio"}, {"text"},
};

// Headers generated into the build, by the floor they belong to.
const std::vector<std::pair<std::string, std::string>> kGenerated = {{"forenames.h", "shell"}};

// System headers (or the starts of their paths) only a host may include.
const std::vector<std::string> kSystemOnly = {
    "unistd.h",  "fcntl.h",  "sys/",    "SDL",      "emscripten", "windows.h",
    "pthread.h", "signal.h", "csignal", "dirent.h", "X11/",
};

struct Include {
    char opening = 0;  // '"' or '<'; 0 when the line is no #include
    std::string path;
};

// The #include on a line, if there is one.
Include include_on(const std::string& line) {
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') return {};
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) return {};
    at = line.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || (line[at] != '"' && line[at] != '<')) return {};
    const char closing = line[at] == '"' ? '"' : '>';
    const std::size_t end = line.find(closing, at + 1);
    if (end == std::string::npos) return {};
    return {line[at], line.substr(at + 1, end - at - 1)};
}

bool system_only(const std::string& path) {
    for (const std::string& start : kSystemOnly) {
        if (path.compare(0, start.size(), start) == 0) return true;
    }
    return false;
}

int floor_of(const std::string& folder) {
    for (std::size_t floor = 0; floor < kFloors.size(); ++floor) {
        for (const std::string& name : kFloors[floor]) {
            if (name == folder) return static_cast<int>(floor);
        }
    }
    return -1;
}

// The folder an include names: "common" for "common/keys.h"; a generated
// header's floor; empty when it is none of the program's.
std::string included_folder(const std::string& path) {
    for (const auto& [header, folder] : kGenerated) {
        if (path == header) return folder;
    }
    const std::size_t slash = path.find('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

// Every upward or sideways include, and every system header below the
// hosts, in the files under root, as "file: include" lines.
std::vector<std::string> faults_under(const fs::path& root) {
    std::vector<std::string> faults;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const fs::path relative = fs::relative(entry.path(), root);
        const std::string folder = relative.begin()->string();
        const int floor = floor_of(folder);
        if (floor < 0) {
            faults.push_back(relative.string() + ": a folder on no floor (add it to kFloors)");
            continue;
        }
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            const Include include = include_on(line);
            if (include.opening == '"') {
                const std::string to = included_folder(include.path);
                const int to_floor = floor_of(to);
                if (to_floor >= 0 && to != folder && to_floor <= floor) {
                    faults.push_back(relative.string() + ": " + line);
                }
            } else if (include.opening == '<' && floor > 0 && system_only(include.path)) {
                faults.push_back(relative.string() + ": " + line);
            }
        }
    }
    return faults;
}

TEST(Layers, IncludesPointDownwards) {
    const std::vector<std::string> faults = faults_under(fs::path(POBO_SOURCE_DIR) / "src");
    std::string listed;
    for (const std::string& fault : faults) listed += "\n  " + fault;
    EXPECT_TRUE(faults.empty()) << "includes against the floors hosts -> shell -> pictures -> "
                                   "activities -> common -> platform/audio -> text:"
                                << listed;
}

}  // namespace
}  // namespace pobo::test
