/*
 * Draws a level as one self-contained SVG for the level lists. LevelPreviewPicture looks for a
 * stored preview, and otherwise loads and parses the level, lets LevelPreviewSvg draw it and
 * stores the result under the preview's asset name. LevelPreviewSvg walks the cells row by row and
 * uses Place to insert the scene's own pictures, which Picture reads, strips of their outer tag
 * and caches. Where a picture is missing, the cell falls back to a coloured shape from Fill.
 */
#include "ui/LevelPreview.h"

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>

#include "core/LevelFile.h"
#include "core/ZindleData.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "flow/LevelManager.h"
#include "scene/SkinArt.h"
#include "scene/WallLayout.h"

namespace ui {
namespace {
// The fallback colour of a cell value, or null for a value that gets no shape at all.
const char* Fill(char16_t c) {
    using Z = ZindleData;
    if (c == Z::VAL_SNAKEHEAD) return "#2E9E4A";
    if (c == Z::VAL_SNAKE) return "#7BD66A";
    if (c == Z::VAL_APPLE) return "#D55E00";
    if (c == Z::VAL_APPLEVIP) return "#F0C020";
    if (c == Z::VAL_DESTINATION) return "#CC79A7";
    if (c == Z::VAL_ROCK || c == Z::VAL_ROCKNSPIKE || c == Z::VAL_ROCKNTOXIC) return "#9AA0AC";
    if (c == Z::VAL_TOXIC) return "#A040C0";
    if (c == Z::VAL_LASERBLOCK) return "#F5A0A0";
    if (c == Z::VAL_BLOCK_DOOR) return "#46598C";
    if (c == Z::VAL_SPIDER_NET) return "#E8E8F0";
    if (c == Z::VAL_BOMB) return "#33333F";
    if (c == Z::VAL_BOMB_REMOTE) return "#B02040";
    if (Z::Matches(Z::VALS_SPIKE, c)) return "#D0D4DC";
    if (Z::Matches(Z::VALS_LASER, c)) return "#E04020";
    if (Z::Matches(Z::VALS_TELEPORT, c)) return "#56B4E9";
    if (Z::Matches(Z::VALS_TELEPORT1, c)) return "#0072B2";
    if (Z::Matches(Z::VALS_BUTTON1, c)) return "#E69F00";
    if (Z::Matches(Z::VALS_BUTTON2, c)) return "#F0E442";
    if (Z::Matches(Z::VALS_DOOR1, c)) return "#5A78BE";
    return nullptr;
}
}  // namespace

namespace {
// The scene's pictures, inlined into the preview (an SVG picture cannot point
// at another file): each one's inside, its size, and its ids made its own.
struct Inlined {
    // What stands between the outer svg tags. That tag and its size are lost in the cut, so w and
    // h are kept for Place to scale by.
    std::string body;
    float w = 0, h = 0;
};

// Returns null for a missing or unusable picture. The pointer leads into the cache: a std::map
// keeps its entries in place when others are added, so it stays valid until the cache is cleared
// for another assets folder.
const Inlined* Picture(const std::string& name) {
    static std::map<std::string, std::optional<Inlined>> cache;
    static std::string cachedFor;  // the assets folder the cache was read from
    engine::World* world = engine::World::Current();
    if (!world || name.empty()) return nullptr;
    if (cachedFor != world->GetAssets().Root().string()) {
        cache.clear();
        cachedFor = world->GetAssets().Root().string();
    }
    // An entry without a value means that the picture was tried and failed, so it is not read
    // again for each cell.
    auto it = cache.find(name);
    if (it != cache.end()) return it->second ? &*it->second : nullptr;
    std::optional<Inlined> pic;
    auto& assets = world->GetAssets();
    if (assets.Exists(name)) {
        auto text = assets.LoadText(name);
        auto size = assets.PictureSize(name);
        size_t open = text ? text->find("<svg") : std::string::npos;
        size_t head = open == std::string::npos ? open : text->find('>', open);
        size_t close = text ? text->rfind("</svg>") : std::string::npos;
        // The closing tag must lie after the end of the opening one, or the length of the cut
        // below would wrap around.
        if (size && head != std::string::npos && close != std::string::npos && close > head) {
            std::string body = text->substr(head + 1, close - head - 1);
            // The cache size before this entry is added gives each picture its own number. In the
            // first one id="a" becomes id="p0_a" and url(#a) becomes url(#p0_a), so equal ids in
            // two pictures do not clash in the joined SVG.
            const std::string prefix = "p" + std::to_string(cache.size()) + "_";
            for (const char* key : {"id=\"", "url(#", "href=\"#"}) {
                const std::string k = key;
                // The search goes on behind the inserted prefix, so the same match is not found
                // and prefixed again.
                for (size_t at = body.find(k); at != std::string::npos; at = body.find(k, at + k.size() + prefix.size()))
                    body.insert(at + k.size(), prefix);
            }
            pic = Inlined{std::move(body), size->first, size->second};
        }
    }
    auto& slot = cache[name] = std::move(pic);
    return slot ? &*slot : nullptr;
}

constexpr int kCell = 16;

// A picture of (w, h) cells centred at cell (x, y) + (dx, dy); false when it is missing.
bool Place(std::ostringstream& s, const std::string& name, float x, float y, float w, float h, float dx = 0,
           float dy = 0) {
    const Inlined* p = Picture(name);
    if (!p || p->w <= 0 || p->h <= 0) return false;
    // SVG's y grows downwards while dy counts upwards, hence the minus. Cell (2, 1) without offset
    // has its centre at (40, 24); a picture one cell wide then starts at (32, 16), and one of 64 x
    // 64 is scaled by 0.25.
    const float cx = (x + 0.5f + dx) * kCell, cy = (y + 0.5f - dy) * kCell;
    const float pw = w * kCell, ph = h * kCell;
    s << "<g transform=\"translate(" << cx - pw / 2 << ' ' << cy - ph / 2 << ") scale(" << pw / p->w << ' ' << ph / p->h
      << ")\">" << p->body << "</g>";
    return true;
}

// An index outside the four directions gives "up", so the result can always be used in a file
// name.
const char* Direction(int i) {
    static const char* names[4] = {"up", "down", "left", "right"};
    return i >= 0 && i < 4 ? names[i] : "up";
}
}  // namespace

std::string LevelPreviewSvg(const MapData& map) {
    // An empty map still yields a picture of one cell, 16 x 16, and not an SVG without size.
    const int w = std::max(1, map.SizeX), h = std::max(1, map.SizeY);
    const SkinArt& skins = SkinArt::Shipped();
    // Either skin may be null. Without the block skin walls become plain squares; without the worm
    // skin its cells take their colour from Fill.
    const BlockMapData* block = skins.Block(0);
    const WormSkinData* worm = skins.Worm(0);
    std::ostringstream s;
    s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w * kCell << "\" height=\"" << h * kCell
      << "\" viewBox=\"0 0 " << w * kCell << ' ' << h * kCell << "\">";
    s << "<rect width=\"" << w * kCell << "\" height=\"" << h * kCell << "\" fill=\"#CFEAF7\"/>";
    using Z = ZindleData;
    for (int y = 0; y < map.SizeY; ++y)
        for (int x = 0; x < map.SizeX; ++x) {
            const char16_t c = map.Get(x, y);
            const float fx = float(x), fy = float(y);
            if (c == Z::VAL_BLOCK) {
                // Walls as the level shows them: the body of their neighbour layout and the open edges.
                const auto n = wall_layout::FlatNeighbours(map, {x, y});
                // A missing block skin gives an empty list and so takes the plain square below.
                // Past that test block is known to be set, which the edge pieces rely on when they
                // read from it.
                const auto& bodies = block ? block->Body(wall_layout::LayoutNumber(n)) : std::vector<std::string>{};
                if (bodies.empty() || !Place(s, bodies.front(), fx, fy, 1, 1)) {
                    s << "<rect x=\"" << x * kCell << "\" y=\"" << y * kCell << "\" width=\"" << kCell
                      << "\" height=\"" << kCell << "\" fill=\"#8A6245\"/>";
                    continue;
                }
                // Edges follow the body in the SVG and so lie over it. The strip is 0.203 cells
                // thick, about 3 pixels, and centred 0.45 above the middle, so it reaches slightly
                // past the cell's border. A missing edge picture just leaves the body bare.
                if (wall_layout::ShowTopEdge(n)) {
                    const auto top = wall_layout::ChooseTop(n);
                    Place(s, top == wall_layout::TopPiece::TopLeft ? block->TopLeft
                             : top == wall_layout::TopPiece::TopMid ? block->TopMid : block->TopRight,
                          fx, fy, 1, 0.203f, 0, 0.45f);
                }
                if (wall_layout::ShowLeftEdge(n)) {
                    const auto left = wall_layout::ChooseLeft(n);
                    Place(s, left == wall_layout::LeftPiece::LeftTop ? block->LeftTop
                             : left == wall_layout::LeftPiece::LeftMid ? block->LeftMid : block->LeftBot,
                          fx, fy, 0.203f, 1, -0.45f, 0);
                }
                // The corner uses both offsets of the strips above, to the right and up.
                if (wall_layout::ShowTopRightCorner(n)) Place(s, block->TopRightCorner, fx, fy, 0.203f, 0.203f, 0.45f, 0.45f);
                continue;
            }
            std::string picture;
            // The size, in cells, for pictures that set none of their own, such as the rock and
            // the bomb.
            float size = 0.95f;
            // The first match sets the picture and, after the comma, its size. The directional
            // kinds come last: an index of 0 or more both confirms the kind and picks the file, so
            // index 2 of the spikes gives "spike_left.svg".
            if (c == Z::VAL_SNAKEHEAD && worm) picture = worm->headSprite, size = 1.1f;
            else if (c == Z::VAL_SNAKE && worm && !worm->listBodySprite1.empty()) picture = worm->listBodySprite1.front(), size = 0.9f;
            else if (c == Z::VAL_APPLE) picture = "Sprites/objects/apple.svg", size = 0.75f;
            else if (c == Z::VAL_APPLEVIP) picture = "Sprites/objects/apple_vip.svg", size = 0.85f;
            else if (c == Z::VAL_DESTINATION) picture = "Sprites/objects/portal.svg", size = 1;
            else if (c == Z::VAL_ROCK || c == Z::VAL_ROCKNSPIKE || c == Z::VAL_ROCKNTOXIC) picture = "Sprites/objects/rock.svg";
            else if (c == Z::VAL_TOXIC) picture = "Sprites/objects/toxic_0.svg", size = 1;
            else if (c == Z::VAL_SPIDER_NET) picture = "Sprites/objects/spider_net.svg", size = 1;
            else if (c == Z::VAL_BOMB) picture = "Sprites/objects/bomb.svg";
            else if (c == Z::VAL_BOMB_REMOTE) picture = "Sprites/objects/bomb_remote.svg", size = 0.8f;
            else if (int d = Z::DirectionIndex(Z::VALS_SPIKE, c); d >= 0) picture = std::string("Sprites/objects/spike_") + Direction(d) + ".svg", size = 0.9f;
            else if (int t = Z::DirectionIndex(Z::VALS_TELEPORT, c); t >= 0) picture = std::string("Sprites/teleport/teleport_a_") + Direction(t) + ".svg", size = 1;
            else if (int u = Z::DirectionIndex(Z::VALS_TELEPORT1, c); u >= 0) picture = std::string("Sprites/teleport/teleport_b_") + Direction(u) + ".svg", size = 1;
            // Place writes nothing when it fails, so the cell can still take the coloured shape.
            if (!picture.empty() && Place(s, picture, fx, fy, size, size)) continue;
            // Anything without a picture of its own: a small shape in its colour.
            const char* fill = Fill(c);
            if (!fill) continue;
            // The shape keeps 2 pixels free on each side: cell (3, 1) gets a 12 x 12 square at
            // (50, 18).
            s << "<rect x=\"" << x * kCell + 2 << "\" y=\"" << y * kCell + 2 << "\" width=\"" << kCell - 4
              << "\" height=\"" << kCell - 4 << "\" rx=\"3\" fill=\"" << fill << "\"/>";
        }
    s << "</svg>";
    return s.str();
}

// Returns an asset name, not the SVG itself, and an empty string when there is no world. The name
// is made of mode and level, so one mode's level 5 does not share a picture with another's.
std::string LevelPreviewPicture(int level, GameMode mode) {
    engine::World* world = engine::World::Current();
    if (!world) return {};
    auto& assets = world->GetAssets();
    const std::string name = "preview/" + GameModeName(mode) + "_" + std::to_string(level) + ".svg";
    // A preview already among the assets is used as it is, and the level file is then not read.
    if (assets.Exists(name)) return name;
    const std::string file = LevelManager::LevelAssetName(level, mode);
    LevelFile lf;
    // This text is for a file that cannot be loaded, since ParseLevel is not called then; for a
    // faulty level ParseLevel gets the same string for its own message.
    std::string error = "NO LEVEL FILE " + file;
    auto text = assets.Exists(file) ? assets.LoadText(file) : std::nullopt;
    if (!text || !ParseLevel(*text, file, lf, error)) {
        // Said once: the plain picture stands in from then on.
        engine::LogError("PREVIEW: " + error);
        // The plain picture is stored under the preview's own name, so the next call ends at the
        // check above without parsing or logging again.
        assets.Put(name, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"160\" height=\"160\" viewBox=\"0 0 160 160\">"
                         "<rect width=\"160\" height=\"160\" fill=\"#CFEAF7\"/></svg>");
        return name;
    }
    assets.Put(name, LevelPreviewSvg(lf.mapData));
    return name;
}
}  // namespace ui
