/*
 * Reads the catalogue file into lists of clips and answers which clip a sound plays. Load checks
 * each entry as it goes, logs what it can't use and carries on, so one bad entry doesn't cost the
 * others. GetClip and ClipsOf then search those lists in the same order: one picks a single clip
 * for playing, the other returns the whole choice.
 */
#include "audio/SoundCatalog.h"

#include <nlohmann/json.hpp>

#include "engine/DataFile.h"
#include "engine/Log.h"

std::string SoundCatalog::GetClip(SFX name, engine::Random& random) const {
    // The result is used as an index, so this relies on Range leaving out its upper bound. The
    // list must not be empty, and each caller makes sure of that.
    auto pick = [&](const std::vector<std::string>& list) { return list[size_t(random.Range(0, int(list.size())))]; };
    // The separate lists for scream and singleCoin take precedence. An ordinary entry for either
    // name counts only when its list is empty.
    if (name == SFX::scream && !ScreamClip.empty()) return pick(ScreamClip);
    if (name == SFX::singleCoin && !coinClips.empty()) return pick(coinClips);
    // The first entry with the name wins; later duplicates are never reached. A sound with one
    // clip returns it without drawing a random number.
    for (auto& s : clips)
        if (s.name == name) return s.clips.size() > 1 ? pick(s.clips) : s.clip;
    return {};
}

std::vector<std::string> SoundCatalog::ClipsOf(SFX name) const {
    if (name == SFX::scream && !ScreamClip.empty()) return ScreamClip;
    if (name == SFX::singleCoin && !coinClips.empty()) return coinClips;
    for (auto& s : clips)
        if (s.name == name) return s.clips;
    return {};
}

SoundCatalog SoundCatalog::Load(const engine::Assets& assets, const std::string& asset) {
    SoundCatalog catalog;
    auto text = assets.LoadText(asset);  // a missing file logs its own line
    // An empty catalogue is a valid result: every lookup in it finds no clip.
    if (!text) return catalog;
    std::string why;
    nlohmann::json j = engine::ParseDataJson(*text, why);
    if (j.is_discarded() || !j.is_object()) {
        engine::LogError("SOUND CATALOG UNREADABLE " + asset + (why.empty() ? "" : " (" + why + ")"));
        return catalog;
    }
    // Only clips that exist are kept, so that playing never meets a missing one.
    auto clipList = [&](const nlohmann::json& list, const std::string& what) {
        std::vector<std::string> out;
        if (!list.is_array()) {
            // A key that is absent arrives here as null and is quietly taken as an empty list.
            // Another type is logged.
            if (!list.is_null()) engine::LogError("SOUND CATALOG: " + what + " IS NOT A LIST");
            return out;
        }
        for (auto& c : list) {
            if (!c.is_string()) {
                engine::LogError("SOUND CATALOG: " + what + " HAS A CLIP THAT IS NOT A NAME");
                continue;
            }
            std::string clip = c.get<std::string>();
            std::string why;
            if (!assets.CheckName(clip, why)) engine::LogError("SOUND CATALOG: " + asset + " " + what + ": " + why);
            else if (!assets.Exists(clip)) engine::LogError("SOUND CATALOG: MISSING CLIP " + clip);
            else out.push_back(clip);
        }
        return out;
    };
    auto member = [&](const char* key) { return j.contains(key) ? j[key] : nlohmann::json(); };
    if (j.contains("clips") && j["clips"].is_array()) {
        for (auto& e : j["clips"]) {
            // An entry that is no object, or has no text as its name, becomes the empty name. That
            // matches no sound, so it is logged and skipped below.
            std::string name = e.is_object() && e.contains("name") && e["name"].is_string() ? e["name"].get<std::string>() : "";
            auto sfx = SFXFromName(name);
            if (!sfx) {
                engine::LogError("SOUND CATALOG: UNKNOWN SOUND '" + name + "'");
                continue;
            }
            nlohmann::json list = e.contains("clips") ? e["clips"] : nlohmann::json::array();
            // The single clip goes in front of the variants: clip "a" with clips "b" and "c" gives
            // a, b, c, and "a" becomes s.clip if it passes the checks.
            if (e.contains("clip")) list.insert(list.begin(), e["clip"]);
            Sound s;
            s.name = *sfx;
            s.clips = clipList(list, name);
            // A sound left with no usable clip is dropped, which also keeps front() below valid.
            if (s.clips.empty()) continue;
            s.clip = s.clips.front();
            catalog.clips.push_back(std::move(s));
        }
    } else if (j.contains("clips")) {
        engine::LogError("SOUND CATALOG: clips IS NOT A LIST");
    }
    catalog.coinClips = clipList(member("coinClips"), "coinClips");
    catalog.ScreamClip = clipList(member("ScreamClip"), "ScreamClip");
    catalog.winClips = clipList(member("winClips"), "winClips");
    catalog.loseClips = clipList(member("loseClips"), "loseClips");
    catalog.endClip = clipList(member("endClip"), "endClip");
    return catalog;
}
