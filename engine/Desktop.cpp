/*
 * Finds the per-user data folder and hands web and mail addresses to the system's opener. In a
 * browser build the page opens the address; elsewhere a child process does, and its pid is kept
 * until a later Reap collects it. Each OpenURL call reaps first, so ended children do not pile up.
 */
#include "engine/Desktop.h"

#include <spawn.h>
#include <sys/wait.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <cstdlib>

#include "engine/Log.h"

extern char** environ;

namespace engine {
namespace fs = std::filesystem;

fs::path DefaultDataFolder(const std::string& appName) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / appName;
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::path(home) / ".local" / "share" / appName;
    return {};
}

bool IsOpenableUrl(const std::string& url) {
    // Refuses spaces, control characters and DEL anywhere in the address.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    for (const char* scheme : {"https://", "http://", "mailto:"}) {
        std::string s(scheme);
        if (url.size() > s.size() && url.compare(0, s.size(), s) == 0) return true;
    }
    return false;
}

DesktopPlatform::~DesktopPlatform() { Reap(); }

void DesktopPlatform::Reap() {
    // WNOHANG gives 0 while the child still runs, so it stays listed; a collected pid or an error
    // drops it. The destructor therefore never waits for an open browser.
    std::erase_if(children_, [](int pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

void DesktopPlatform::OpenURL(const std::string& url) {
    openedUrls.push_back(url);
    Reap();
    if (!IsOpenableUrl(url)) {
        LogError("OPEN URL REFUSED " + url);
        return;
    }
#ifdef __EMSCRIPTEN__
    // In the browser the page's own window opener is the system's.
    EM_ASM({ window.open(UTF8ToString($0), '_blank', 'noopener'); }, url.c_str());
#else
    std::string program = opener_;
    std::string address = url;
    // The address is one argument with no shell in between, so characters such as & or ; keep no
    // special meaning.
    char* argv[] = {program.data(), address.data(), nullptr};
    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        LogError("OPEN URL FAILED " + url);
        return;
    }
    children_.push_back(int(pid));
#endif
}

}  // namespace engine
