#pragma once
// Desktop services: the player's data folder and the system web opener.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/World.h"

namespace engine {

// $XDG_DATA_HOME/<app>, else ~/.local/share/<app>; a relative XDG_DATA_HOME is
// ignored as the XDG rules ask. Empty when neither variable is usable.
std::filesystem::path DefaultDataFolder(const std::string& appName = "wriggle");

// Only web and mail addresses are opened, and only ones without spaces or
// control characters, so an address can never turn into an option or a command.
bool IsOpenableUrl(const std::string& url);

class DesktopPlatform : public Platform {
public:
    // `opener` is started with the address as its one argument (no shell).
    explicit DesktopPlatform(std::string opener = "xdg-open") : opener_(std::move(opener)) {}
    ~DesktopPlatform() override;
    void OpenURL(const std::string& url) override;

private:
    void Reap();  // collects openers that have finished
    std::string opener_;
    std::vector<int> children_;
};

}  // namespace engine
