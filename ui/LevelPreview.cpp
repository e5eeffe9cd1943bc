#include "ui/LevelPreview.h"

#include <algorithm>
#include <sstream>

#include "core/LevelFile.h"
#include "core/ZindleData.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "flow/LevelManager.h"

namespace ui {
namespace {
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

std::string LevelPreviewSvg(const MapData& map) {
    const int w = std::max(1, map.SizeX), h = std::max(1, map.SizeY);
    constexpr int kCell = 16;
    std::ostringstream s;
    s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w * kCell << "\" height=\"" << h * kCell
      << "\" viewBox=\"0 0 " << w * kCell << ' ' << h * kCell << "\">";
    s << "<rect width=\"" << w * kCell << "\" height=\"" << h * kCell << "\" fill=\"#CFEAF7\"/>";
    for (int y = 0; y < map.SizeY; ++y)
        for (int x = 0; x < map.SizeX; ++x) {
            const char16_t c = map.Get(x, y);
            const int px = x * kCell, py = y * kCell;
            if (c == ZindleData::VAL_BLOCK) {
                // Walls as a mass with a grass top where the cell above is open.
                s << "<rect x=\"" << px << "\" y=\"" << py << "\" width=\"" << kCell << "\" height=\"" << kCell
                  << "\" fill=\"#8A6245\"/>";
                if (y > 0 && map.Get(x, y - 1) != ZindleData::VAL_BLOCK)
                    s << "<rect x=\"" << px << "\" y=\"" << py << "\" width=\"" << kCell << "\" height=\"5\" fill=\"#5DBB4A\"/>";
                continue;
            }
            const char* fill = Fill(c);
            if (!fill) continue;
            const bool round = c == ZindleData::VAL_APPLE || c == ZindleData::VAL_APPLEVIP ||
                               c == ZindleData::VAL_SNAKE || c == ZindleData::VAL_SNAKEHEAD ||
                               c == ZindleData::VAL_DESTINATION || c == ZindleData::VAL_BOMB;
            if (round)
                s << "<circle cx=\"" << px + kCell / 2 << "\" cy=\"" << py + kCell / 2 << "\" r=\""
                  << (c == ZindleData::VAL_SNAKEHEAD || c == ZindleData::VAL_DESTINATION ? 8 : 6) << "\" fill=\"" << fill
                  << "\"/>";
            else
                s << "<rect x=\"" << px + 2 << "\" y=\"" << py + 2 << "\" width=\"" << kCell - 4 << "\" height=\""
                  << kCell - 4 << "\" rx=\"3\" fill=\"" << fill << "\"/>";
        }
    s << "</svg>";
    return s.str();
}

std::string LevelPreviewPicture(int level, GameMode mode) {
    engine::World* world = engine::World::Current();
    if (!world) return {};
    auto& assets = world->GetAssets();
    const std::string name = "preview/" + GameModeName(mode) + "_" + std::to_string(level) + ".svg";
    if (assets.Exists(name)) return name;
    const std::string file = LevelManager::LevelAssetName(level, mode);
    LevelFile lf;
    std::string error = "NO LEVEL FILE " + file;
    auto text = assets.Exists(file) ? assets.LoadText(file) : std::nullopt;
    if (!text || !ParseLevel(*text, file, lf, error)) {
        // Said once: the plain picture stands in from then on.
        engine::LogError("PREVIEW: " + error);
        assets.Put(name, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"160\" height=\"160\" viewBox=\"0 0 160 160\">"
                         "<rect width=\"160\" height=\"160\" fill=\"#CFEAF7\"/></svg>");
        return name;
    }
    assets.Put(name, LevelPreviewSvg(lf.mapData));
    return name;
}
}  // namespace ui
