/*
 * Turns asset names into bytes, from pictures kept in memory or from files under one root folder,
 * and judges whether a name from a data file may be used. Existence questions are answered from a
 * listing of the folder, built once in the background or at the first question, and fall back to
 * the disk for a name it lacks. LoadText tries memory first and then the disk, and picture sizes
 * are read from the bytes it returns. Changing the root drops the listing, so the next question
 * builds a new one.
 */
#include "engine/Assets.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/DataFile.h"
#include "engine/Log.h"

#ifndef WRIGGLE_SOURCE_ASSETS
#define WRIGGLE_SOURCE_ASSETS ""
#endif

namespace engine {
namespace fs = std::filesystem;

fs::path Assets::PathOf(const std::string& name) const { return root_ / name; }

namespace {
// The plain files under root, by their names relative to it.
std::unordered_set<std::string> ListFiles(const fs::path& root) {
    std::unordered_set<std::string> files;
    // Errors end the walk instead of throwing, so an unreadable root gives an empty or partial
    // set.
    std::error_code ec;
    // Bounded: a folder linked into itself must not keep us here.
    constexpr size_t kMostFiles = 100000;
    const std::string& base = root.native();
    // The length to cut, counting the separator unless root already ends in one: "assets" gives 7,
    // so "assets/lang/es.po" becomes "lang/es.po".
    const size_t skip = base.size() + (base.empty() || base.back() == '/' ? 0 : 1);
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator() && files.size() < kMostFiles; it.increment(ec)) {
        std::error_code e2;
        // is_regular_file follows links, so links are tested for first. CheckName counts on a
        // listed name not being a link.
        if (it->is_symlink(e2) || e2 || !it->is_regular_file(e2) || e2) continue;
        const std::string& full = it->path().native();
        // The iterator's paths all begin with the root as given.
        if (full.size() > skip && full.compare(0, base.size(), base) == 0) files.insert(full.substr(skip));
        else files.insert(it->path().lexically_relative(root).generic_string());
    }
    return files;
}
}  // namespace

void Assets::ListAhead() {
#ifndef __EMSCRIPTEN__
    if (root_.empty() || listed_ || ahead_) return;
    // The thread works on its own copy of root_. Dropping this future before the walk ends waits
    // for the thread, as futures from std::async do.
    ahead_ = std::make_shared<std::future<std::unordered_set<std::string>>>(
        std::async(std::launch::async, ListFiles, root_));
#endif
}

bool Assets::Listed(const std::string& name) const {
    if (root_.empty()) return false;
    if (!listed_) {
        listed_ = true;
        // A future gives its result once, so ahead_ is let go right after and later calls use
        // files_.
        files_ = ahead_ ? ahead_->get() : ListFiles(root_);
        ahead_.reset();
    }
    return files_.count(name) != 0;
}

bool Assets::Exists(const std::string& name) const {
    if (made_.count(name)) return true;
    if (Listed(name)) return true;
    std::string why;
    // Reached for links, files inside linked folders and files added after the listing; the name
    // is checked before the disk is asked.
    if (!SafeName(name, why)) return false;
    std::error_code ec;
    return fs::is_regular_file(PathOf(name), ec);
}

std::optional<std::string> Assets::LoadText(const std::string& name) const {
    if (auto it = made_.find(name); it != made_.end()) return it->second;
    // Names are ours or checked when their data file was read; still, none climbs out.
    std::string why;
    if (!SafeName(name, why)) { LogError("ASSET REFUSED " + why); return std::nullopt; }
    std::error_code ec;
    // symlink_status looks at the link itself, so a dangling link is not called missing here but
    // goes on to ReadDataFile.
    if (!fs::exists(fs::symlink_status(PathOf(name), ec))) { LogError("ASSET MISSING " + name); return std::nullopt; }
    std::string text, error;
    if (!ReadDataFile(PathOf(name), kMaxAssetBytes, text, error)) { LogError("ASSET UNREADABLE " + error); return std::nullopt; }
    return text;
}

bool Assets::CheckName(const std::string& name, std::string& why) const {
    if (!SafeName(name, why)) return false;
    // A listed name needs no link test, because ListFiles leaves links out.
    if (root_.empty() || Listed(name)) return true;
    // A link put in place of a picture or sound must not lead out of the folder
    // it sits in. (Folders may be links: an assets folder is often assembled.)
    std::error_code ec;
    const fs::path path = root_ / name;
    // A name with nothing behind it passes as well: this judges where a name leads, not whether it
    // exists.
    if (!fs::is_symlink(fs::symlink_status(path, ec))) return true;
    // Both paths are resolved before they are compared, so a linked folder is measured by its real
    // place.
    const fs::path folder = fs::weakly_canonical(path.parent_path(), ec);
    if (ec) return true;
    const fs::path real = fs::weakly_canonical(path, ec);
    if (ec) return true;
    auto r = folder.begin();
    auto p = real.begin();
    // Compared part by part, not as text: "/a/pics2/x.png" begins with "/a/pics" as a string but
    // is not inside it.
    for (; r != folder.end(); ++r, ++p)
        if (p == real.end() || *p != *r) {
            why = name + ": a link that leads out of the assets folder";
            return false;
        }
    return true;
}

bool Assets::SafeName(const std::string& name, std::string& why) {
    if (name.empty()) { why = "an empty name"; return false; }
    if (name.find('\0') != std::string::npos) { why = "a name with a NUL byte"; return false; }
    const fs::path rel(name);
    // Joining root_ with an absolute path would discard root_ altogether.
    if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) {
        why = name + ": an absolute name (names are relative to the assets folder)";
        return false;
    }
    // Whole parts are compared, so "a..b.png" passes while "x/../y.png" is refused.
    for (auto& part : rel)
        if (part == "..") { why = name + ": climbs out of the assets folder (\"..\")"; return false; }
    return true;
}

namespace {
// The number at the start of an SVG length ("48", "48px", "12.5"); 0 when none
// or when it is relative ("%" means nothing without a viewport).
float SvgLength(const std::string& v) {
    char* end = nullptr;
    float f = std::strtof(v.c_str(), &end);
    // "48px" stops at the "p" and gives 48; "100%" gives 0, which sends PictureSize on to the
    // viewBox.
    if (end == v.c_str() || (end && *end == '%')) return 0;
    return f > 0 ? f : 0;
}
std::string SvgAttribute(const std::string& tag, const std::string& name) {
    size_t at = 0;
    while ((at = tag.find(name, at)) != std::string::npos) {
        // Without a blank before it, "width" would also match inside "stroke-width".
        bool boundary = at == 0 || std::isspace(static_cast<unsigned char>(tag[at - 1]));
        size_t p = at + name.size();
        while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
        if (boundary && p < tag.size() && tag[p] == '=') {
            ++p;
            while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
            if (p < tag.size() && (tag[p] == '"' || tag[p] == '\'')) {
                size_t close = tag.find(tag[p], p + 1);
                if (close != std::string::npos) return tag.substr(p + 1, close - p - 1);
            }
        }
        at += name.size();
    }
    return {};
}
}  // namespace

std::optional<std::pair<float, float>> Assets::PictureSize(const std::string& name) const {
    auto bytes = LoadText(name);
    if (!bytes) return std::nullopt;
    const std::string& b = *bytes;
    static const char kPng[] = "\x89PNG\r\n\x1a\n";
    // 24 bytes reach the end of the height: signature 8, chunk length 4, "IHDR" 4, width 4, height
    // 4.
    if (b.size() >= 24 && b.compare(0, 8, kPng, 8) == 0 && b.compare(12, 4, "IHDR") == 0) {
        // Big-endian, so 00 00 01 00 is 256. The uint8_t casts keep bytes above 127 from turning
        // negative where char is signed.
        auto be32 = [&](size_t at) {
            return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
                   uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 3]));
        };
        return std::make_pair(float(be32(16)), float(be32(20)));
    }
    size_t open = b.find("<svg");
    if (open == std::string::npos) return std::nullopt;
    size_t close = b.find('>', open);
    if (close == std::string::npos) return std::nullopt;
    // Cut to the opening tag, so the width of a shape inside the drawing is not taken for the
    // picture's.
    std::string tag = b.substr(open, close - open);
    float w = SvgLength(SvgAttribute(tag, "width")), h = SvgLength(SvgAttribute(tag, "height"));
    if (w > 0 && h > 0) return std::make_pair(w, h);
    std::string box = SvgAttribute(tag, "viewBox");
    for (char& c : box)
        if (c == ',') c = ' ';
    // "0,0,32,16" has become "0 0 32 16" and gives 32 by 16; the origin is read only to get past
    // it.
    std::istringstream nums(box);
    float x = 0, y = 0, vw = 0, vh = 0;
    if (nums >> x >> y >> vw >> vh && vw > 0 && vh > 0) return std::make_pair(vw, vh);
    return std::nullopt;
}

fs::path Assets::FindRoot(const char* argv0) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Without /proc the program's own path stands in; with neither, exe is empty and the climb is
    // skipped.
    if (ec && argv0) exe = fs::absolute(argv0, ec);
    for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
        if (fs::is_directory(dir / "assets", ec)) return dir / "assets";
        // The parent of "/" is "/" itself, so without this the climb would never end.
        if (dir == dir.parent_path()) break;
    }
    if (fs::is_directory(WRIGGLE_SOURCE_ASSETS, ec)) return WRIGGLE_SOURCE_ASSETS;
    return "assets";
}

}  // namespace engine
