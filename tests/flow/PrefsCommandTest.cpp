#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/SqlitePreferenceStore.h"

namespace {
std::string RunPrefsTool(const std::string& args, int& status) {
    std::string cmd = std::string(WRIGGLE_BINARY) + " prefs " + args + " 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    std::string out;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe.get())) > 0) out.append(buf.data(), n);
    status = pclose(pipe.release());
    return out;
}
}  // namespace

TEST(PrefsCommand, PrintsEveryKeyWithItsTypeAndValue) {
    auto dir = std::filesystem::temp_directory_path() / ("wriggle-prefs-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    int status = 0;
    EXPECT_EQ(nlohmann::json::parse(RunPrefsTool("--data-dir " + dir.string(), status)), nlohmann::json::object());
    EXPECT_FALSE(std::filesystem::exists(dir)) << "reading creates no store";
    {
        engine::SqlitePreferenceStore store(engine::SqlitePreferenceStore::FileIn(dir));
        store.SetInt("Hint", 3);
        store.SetFloat("IQ", 90.5f);
        store.SetString("PlayerName", "Ana \"the worm\"");
    }
    auto j = nlohmann::json::parse(RunPrefsTool("--data-dir " + dir.string(), status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(j["Hint"], (nlohmann::json{{"type", "int"}, {"value", 3}}));
    EXPECT_EQ(j["IQ"]["type"], "float");
    EXPECT_FLOAT_EQ(float(j["IQ"]["value"].get<double>()), 90.5f);
    EXPECT_EQ(j["PlayerName"], (nlohmann::json{{"type", "text"}, {"value", "Ana \"the worm\""}}));
    EXPECT_EQ(j.size(), 3u);
    RunPrefsTool("--bogus", status);
    EXPECT_NE(status, 0);
    std::filesystem::remove_all(dir);
}
