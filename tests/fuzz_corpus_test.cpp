// Replays every input the fuzzer kept (fuzz/corpus) and every regression
// input (tests/regressions): each must end without a crash and with the
// speaker silent whenever the toy waits for a key.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/key_input.h"
#include "harness.h"

namespace pobo::test {
namespace {

TEST(FuzzCorpus, EveryInputRunsToItsEnd) {
    std::size_t inputs = 0;
    for (const char* folder : {"fuzz/corpus", "tests/regressions"}) {
        const std::filesystem::path dir = std::filesystem::path(POBO_SOURCE_DIR) / folder;
        if (!std::filesystem::exists(dir)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (!entry.is_regular_file()) continue;
            SCOPED_TRACE(entry.path().string());
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
            const ReplayResult r = run_key_input(bytes.data(), bytes.size());
            EXPECT_EQ(r.key_waits_sounding, 0u);
            ++inputs;
        }
    }
    if (inputs == 0) GTEST_SKIP() << "no corpus yet";
}

}  // namespace
}  // namespace pobo::test
