/*
 * Parses skins.json into lists of worm skins, block skins and backgrounds, and serves them by
 * index. Shipped() finds the live world's assets folder, has FromText parse the file the first
 * time that folder is seen, and returns the cached result afterwards. FromText drops entries that
 * lack required pictures, so the lookups and AllPictures() work on what was kept, and an index
 * counts kept entries rather than entries in the file.
 */
#include "scene/SkinArt.h"

#include <map>
#include <nlohmann/json.hpp>

#include "engine/DataFile.h"
#include "engine/Log.h"
#include "engine/World.h"

namespace {
using nlohmann::json;

// Elements that are not strings are left out, so the result can be shorter than the array in the
// file. A missing key and a key that is not an array both give an empty list.
std::vector<std::string> Names(const json& j, const char* key) {
    std::vector<std::string> out;
    if (!j.contains(key) || !j[key].is_array()) return out;
    for (const auto& v : j[key])
        if (v.is_string()) out.push_back(v.get<std::string>());
    return out;
}
std::string Name(const json& j, const char* key) {
    return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}
}  // namespace

SkinArt SkinArt::FromText(const std::string& text) {
    SkinArt art;
    std::string why;
    json doc = engine::ParseDataJson(text, why);
    // Unparsable text arrives as a discarded value, and valid JSON such as a bare array is refused
    // as well; either way the caller gets empty lists.
    if (doc.is_discarded() || !doc.is_object()) {
        engine::LogError("SKINS: skins.json is not a JSON object" + (why.empty() ? "" : " (" + why + ")"));
        return art;
    }
    if (doc.contains("wormSkins") && doc["wormSkins"].is_array())
        for (const auto& s : doc["wormSkins"]) {
            if (!s.is_object()) continue;
            WormSkinData w;
            w.name = Name(s, "name");
            w.headSprite = Name(s, "headSprite");
            w.listBodySprite1 = Names(s, "listBodySprite1");
            w.listBodySprite2 = Names(s, "listBodySprite2");
            w.listTailSprite1 = Names(s, "listTailSprite1");
            w.listTailSprite2 = Names(s, "listTailSprite2");
            w.listCornerSprite1 = Names(s, "listCornerSprite1");
            w.listCornerSprite2 = Names(s, "listCornerSprite2");
            w.listCornerSprite3 = Names(s, "listCornerSprite3");
            w.listCornerSprite4 = Names(s, "listCornerSprite4");
            // Both body lists are required. The head, tail and corner pictures are not checked
            // here, so a kept skin may have those empty.
            if (w.listBodySprite1.empty() || w.listBodySprite2.empty()) {
                engine::LogError("SKINS: worm skin '" + w.name + "' has no body pictures");
                continue;
            }
            art.wormSkins.push_back(std::move(w));
        }
    if (doc.contains("blockSkins") && doc["blockSkins"].is_array())
        for (const auto& s : doc["blockSkins"]) {
            if (!s.is_object()) continue;
            BlockMapData b;
            b.LeftTop = Name(s, "LeftTop");
            b.LeftMid = Name(s, "LeftMid");
            b.LeftBot = Name(s, "LeftBot");
            b.TopLeft = Name(s, "TopLeft");
            b.TopMid = Name(s, "TopMid");
            b.TopRight = Name(s, "TopRight");
            b.BotLeftCorner = Name(s, "BotLeftCorner");
            b.TopRightCorner = Name(s, "TopRightCorner");
            // Pointers to the sixteen members let the loop below fill them by number: lists[0] is
            // listBody1 and is read from the key "listBody1", lists[15] from "listBody16".
            std::vector<std::string>* lists[16] = {&b.listBody1,  &b.listBody2,  &b.listBody3,  &b.listBody4,
                                                   &b.listBody5,  &b.listBody6,  &b.listBody7,  &b.listBody8,
                                                   &b.listBody9,  &b.listBody10, &b.listBody11, &b.listBody12,
                                                   &b.listBody13, &b.listBody14, &b.listBody15, &b.listBody16};
            bool complete = true;
            for (int n = 0; n < 16; ++n) {
                *lists[n] = Names(s, ("listBody" + std::to_string(n + 1)).c_str());
                // One empty list is enough to make this false for good; the loop still reads the
                // remaining lists.
                complete = complete && !lists[n]->empty();
            }
            if (!complete) {
                engine::LogError("SKINS: block skin '" + Name(s, "name") + "' lacks a body list");
                continue;
            }
            // Both vectors grow together and only after the completeness check, so
            // blockSkinNames[i] belongs to blockSkins[i]. Adding to one without the other would
            // shift the names.
            art.blockSkins.push_back(std::move(b));
            art.blockSkinNames.push_back(Name(s, "name"));
        }
    if (doc.contains("backgrounds") && doc["backgrounds"].is_array())
        for (const auto& s : doc["backgrounds"])
            if (s.is_object() && !Name(s, "BackgroundSprite").empty())
                art.backgrounds.push_back({Name(s, "name"), Name(s, "BackgroundSprite")});
    return art;
}

const SkinArt& SkinArt::Shipped() {
    // Later insertions do not move the elements of a std::map, so references handed out earlier
    // stay valid when another folder is added.
    static std::map<std::string, SkinArt> byRoot;
    auto* w = engine::World::Current();
    std::string root = w ? w->GetAssets().Root().string() : std::string();
    auto it = byRoot.find(root);
    if (it != byRoot.end()) return it->second;
    SkinArt art;
    // Without a world or the file, the art stays empty, and that empty result is cached too: a
    // file that appears later under the same root is not picked up.
    if (w && w->GetAssets().Exists("skins.json"))
        if (auto text = w->GetAssets().LoadText("skins.json")) art = FromText(*text);
    return byRoot.emplace(root, std::move(art)).first->second;
}

const WormSkinData* SkinArt::Worm(int i) const {
    if (wormSkins.empty()) return nullptr;
    // With three skins, 2 gives the last one, while 3 and -1 both give entry 0. The pointer refers
    // into the vector, so changing wormSkins can invalidate it.
    return &wormSkins[i >= 0 && size_t(i) < wormSkins.size() ? size_t(i) : 0];
}

const BlockMapData* SkinArt::Block(int i) const {
    if (blockSkins.empty()) return nullptr;
    return &blockSkins[i >= 0 && size_t(i) < blockSkins.size() ? size_t(i) : 0];
}

std::string SkinArt::Background(int i) const {
    // An empty string stands for "no background", as there is no pointer to return as null here.
    if (backgrounds.empty()) return {};
    return backgrounds[i >= 0 && size_t(i) < backgrounds.size() ? size_t(i) : 0].BackgroundSprite;
}

// Pictures are listed skin by skin, then the backgrounds. Names shared between skins appear
// repeatedly, and an unset single picture adds an empty string, so callers must cope with both.
std::vector<std::string> SkinArt::AllPictures() const {
    std::vector<std::string> out;
    auto add = [&](const std::vector<std::string>& v) { out.insert(out.end(), v.begin(), v.end()); };
    for (const auto& w : wormSkins) {
        out.push_back(w.headSprite);
        add(w.listBodySprite1); add(w.listBodySprite2); add(w.listTailSprite1); add(w.listTailSprite2);
        add(w.listCornerSprite1); add(w.listCornerSprite2); add(w.listCornerSprite3); add(w.listCornerSprite4);
    }
    for (const auto& b : blockSkins) {
        for (const auto* s : {&b.LeftTop, &b.LeftMid, &b.LeftBot, &b.TopLeft, &b.TopMid, &b.TopRight, &b.BotLeftCorner,
                              &b.TopRightCorner})
            out.push_back(*s);
        // Body lists are numbered from 1 here, unlike the zero-based array in FromText.
        for (int n = 1; n <= 16; ++n) add(b.Body(n));
    }
    for (const auto& bg : backgrounds) out.push_back(bg.BackgroundSprite);
    return out;
}
