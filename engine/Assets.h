#pragma once
// Named assets of the application, read from the assets folder.
#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

namespace engine {

class Assets {
public:
    explicit Assets(std::filesystem::path root = {}) : root_(std::move(root)) {}
    const std::filesystem::path& Root() const { return root_; }
    void SetRoot(std::filesystem::path root) {
        // The same folder again keeps a listing already under way.
        if (root == root_ && ahead_) return;
        root_ = std::move(root);
        listed_ = false;
        files_.clear();
        ahead_.reset();
    }
    // Lists the folder on a thread of its own from now (a start does it
    // while the window opens); the first question about it waits for that.
    void ListAhead();
    // The asset's bytes; a missing asset gives nothing and an error-log line.
    std::optional<std::string> LoadText(const std::string& name) const;
    bool Exists(const std::string& name) const;
    // A picture's own size in pixels (PNG header; SVG width/height, else its
    // viewBox); nothing when it is missing or unreadable.
    std::optional<std::pair<float, float>> PictureSize(const std::string& name) const;
    std::filesystem::path PathOf(const std::string& name) const;
    // A name from a data file: relative, without "..". False with the reason.
    static bool SafeName(const std::string& name, std::string& why);
    // SafeName, and the name is not a link leading out of the folder it is in.
    bool CheckName(const std::string& name, std::string& why) const;
    // No asset we ship comes near this; a larger file is refused unread.
    static constexpr std::uintmax_t kMaxAssetBytes = 64u << 20;
    // A picture the game makes itself (a level's preview), kept in memory under
    // its name and served like a file from then on.
    void Put(const std::string& name, std::string bytes) { made_[name] = std::move(bytes); }
    // The assets folder next to the executable or in the source tree.
    static std::filesystem::path FindRoot(const char* argv0);

private:
    // The plain files (no links) the folder held when first asked, so that
    // checking a catalogue's hundreds of pictures, or a coin in a label every
    // frame, asks the file system nothing. A name not listed is looked up.
    bool Listed(const std::string& name) const;
    mutable bool listed_ = false;
    mutable std::unordered_set<std::string> files_;
    mutable std::shared_ptr<std::future<std::unordered_set<std::string>>> ahead_;
    std::filesystem::path root_;
    std::map<std::string, std::string> made_;
};

}  // namespace engine
