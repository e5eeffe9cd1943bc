/*
 * Checks where the data folder lies, which addresses may be opened, and how an address reaches the
 * opener program. The folder test changes environment variables of the whole process and puts them
 * back at its end. The opener test uses a small shell script as the opener, which writes down the
 * arguments it was given.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "engine/Desktop.h"
#include "engine/Log.h"

using namespace engine;
namespace fs = std::filesystem;

TEST(Desktop, DataFolderFollowsXdgDataHomeThenHome) {
    // Copied into strings, because a later setenv may invalidate the pointer getenv returned.
    std::string oldXdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", "/home/player", 1);
    ::setenv("XDG_DATA_HOME", "/data/xdg", 1);
    EXPECT_EQ(DefaultDataFolder(), fs::path("/data/xdg/wriggle"));
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(DefaultDataFolder(), fs::path("/home/player/.local/share/wriggle"));
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(DefaultDataFolder(), fs::path("/home/player/.local/share/wriggle"));
    oldXdg.empty() ? ::unsetenv("XDG_DATA_HOME") : ::setenv("XDG_DATA_HOME", oldXdg.c_str(), 1);
    oldHome.empty() ? ::unsetenv("HOME") : ::setenv("HOME", oldHome.c_str(), 1);
}

TEST(Desktop, OnlyPlainWebAndMailAddressesAreOpenable) {
    struct Case { const char* url; bool ok; };
    for (Case c : {Case{"https://example.org/privacy?a=1&b=2", true}, Case{"http://x.y", true},
                   Case{"mailto:help@example.org", true}, Case{"https://", false}, Case{"file:///etc/passwd", false},
                   Case{"--help", false}, Case{"https://a.b/x y", false}, Case{"https://a.b/\n", false},
                   Case{"javascript:alert(1)", false}, Case{"", false}})
        EXPECT_EQ(IsOpenableUrl(c.url), c.ok) << c.url;
}

TEST(Desktop, OpenUrlPassesTheAddressAsOneArgumentWithoutAShell) {
    fs::path dir = fs::temp_directory_path() / ("wriggle-opener-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path script = dir / "opener", out = dir / "args";
    // The script writes the argument count and the first argument to a .tmp file and then renames
    // it, so the wait below cannot see a half-written result.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << out.string() << ".tmp\"\nmv \""
                          << out.string() << ".tmp\" \"" << out.string() << "\"\n";
    fs::permissions(script, fs::perms::owner_all);
    // A shell would run the touch and the $(id) in this address; passed directly, it has to arrive
    // letter for letter.
    const std::string url = "https://example.org/a;touch${IFS}pwned&b=$(id)|x'\"";
    {
        DesktopPlatform platform(script.string());
        platform.OpenURL(url);
        // Waits at most 500 times 10 ms, 5 seconds, since the script may still be running when
        // OpenURL returns.
        for (int i = 0; i < 500 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(out);
    std::string count, arg;
    std::getline(in, count);
    std::getline(in, arg);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(arg, url);
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
    fs::remove_all(dir);

    LogCapture log;
    DesktopPlatform refused(script.string());
    refused.OpenURL("-x");
    EXPECT_TRUE(log.HasError("OPEN URL REFUSED -x"));
}
