/*
 * Turns a mode and level number into a level on a node of its own, and answers the play's
 * questions about progress. The first instance to reach Awake or Start becomes Instance and lends
 * PlayHost its callbacks, which its destructor takes back. SetUp drops the old level, reads and
 * checks the new one, builds its map and only then updates currentLevel and the labels; failure is
 * reported through lastSetUpFailed and lastError. Level counts sit in totalLevels by mode number,
 * and progress read from PrefInfo is measured against them.
 */
#include "flow/LevelManager.h"

#include <nlohmann/json.hpp>
#include <variant>

#include "engine/DataFile.h"
#include "core/LevelFile.h"
#include "core/LevelMap.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "flow/PrefInfo.h"
#include "gameplay/PlayHost.h"
#include "scene/MapPreviewer.h"

LevelManager* LevelManager::Instance = nullptr;

namespace {
// The play reads the level store through these while this store runs.
void AttachToPlay() {
    // The callbacks look Instance up at each call and use it without a null test, so they must not
    // stay attached once it is gone; the destructor clears them.
    PlayHost& h = PlayHost::Get();
    h.maxLevelCanPlay = [](GameMode mode) { return LevelManager::Instance->GetMaxLevelCanPlay(mode); };
    h.storeCurrentLevel = [] { return LevelManager::Instance->currentLevel; };
}
}  // namespace

void LevelManager::Awake() {
    if (!Instance) Instance = this;
    if (Instance == this) AttachToPlay();
    // Counts handed to the constructor win over the scene's.
    if (!totalsFromScene) return;
    auto* world = engine::World::Current();
    if (!world || !world->GetAssets().Exists("scene.json")) return;
    auto text = world->GetAssets().LoadText("scene.json");
    std::string why;
    auto j = engine::ParseDataJson(text ? *text : std::string(), why);
    if (j.is_discarded() || !j.is_object()) {
        engine::LogError("LEVEL MANAGER: scene.json is not a JSON object" + (why.empty() ? "" : " (" + why + ")") +
                         "; default level counts");
        return;
    }
    if (!j.contains("totalLevels")) return;
    const auto& totals = j["totalLevels"];
    std::vector<int> read;
    if (totals.is_array()) {
        for (const auto& t : totals) {
            // The integer test comes first because get on a text value would throw. The upper
            // bound keeps the later narrowing to int exact.
            const bool count = t.is_number_integer() && t.get<long long>() >= 0 && t.get<long long>() < 100000;
            // One bad entry discards the whole list, since entries go by position: dropping just
            // the second of 275, -1, 70 would give mode 1 the count meant for mode 2.
            if (!count) { read.clear(); break; }
            read.push_back(t.get<int>());
        }
    }
    if (read.empty()) {
        engine::LogError("LEVEL MANAGER: scene.json \"totalLevels\" is not a list of level counts; default level counts");
        return;
    }
    totalLevels = std::move(read);
}

void LevelManager::Start() {
    if (!Instance) Instance = this;
    if (Instance == this) AttachToPlay();
    if (!PrefInfo::IsLevelOpenned(1, GameMode::RoridAdove)) PrefInfo::OpenLevel(1, GameMode::RoridAdove);
}

LevelManager::~LevelManager() {
    // A manager that never became Instance must leave the callbacks of the one that did alone.
    if (Instance != this) return;
    Instance = nullptr;
    PlayHost::Get().maxLevelCanPlay = nullptr;
    PlayHost::Get().storeCurrentLevel = nullptr;
}

void LevelManager::Init() {
    if (isInit) return;
    isInit = true;
    // With 275 levels, an unlocked total of 275 leaves this false and 276 makes it true.
    isRandom = PrefInfo::GetTotalUnlockedLevel(GameMode::RoridAdove) > GetTotalLevel(GameMode::RoridAdove);
}

int LevelManager::GetTotalLevel(GameMode mode) const {
    const int i = int(mode);
    // A mode beyond the list has 0 levels, so a short list from the scene is allowed.
    return i >= 0 && size_t(i) < totalLevels.size() ? totalLevels[size_t(i)] : 0;
}

// One read of the store rather than one (or two) per level: the home screen
// asks at start, and 345 reads of the store took about 4 ms of it.
int LevelManager::GetMaxLevelCanPlay(GameMode mode) const {
    const auto stored = PrefInfo::Store().All();
    // Counting down makes the highest opened level win, whatever gaps lie below: with 1 to 5 and 9
    // opened the answer is 9. A missing key or a value that is no int counts as locked, without an
    // error line.
    for (int n = GetTotalLevel(mode); n >= 1; --n) {
        auto it = stored.find(PrefInfo::LevelKey(n, mode));
        const int* state = it == stored.end() ? nullptr : std::get_if<int>(&it->second);
        if (state && *state > 0) return n;
    }
    return 0;
}

void LevelManager::CheckRandom(GameMode mode) {
    isRandom = PrefInfo::GetTotalUnlockedLevel(mode) > GetTotalLevel(mode);
}

std::string LevelManager::LevelAssetName(int level, GameMode mode) {
    const std::string name = GameModeName(mode);
    if (mode == GameMode::RoridAdove) return name + "/Easy/Level " + std::to_string(level) + ".json";
    return name + "/Level " + std::to_string(level) + ".json";
}

void LevelManager::DestroyCurrentLevel() {
    // selectedLevelMap points at a component of this node, so both pointers are cleared together.
    if (currentLevelNode_) currentLevelNode_->Destroy();
    currentLevelNode_ = nullptr;
    selectedLevelMap = nullptr;
}

void LevelManager::SetUpLevelText() {
    for (auto* label : levelText)
        if (label) label->text = LVTEXT + std::to_string(currentLevel);
    if (!levelText.empty() && levelText.front() && levelText.front()->nodePtr()) {
        const engine::Vec2 p = currentMode == 1 ? rectPosChallenge : rectPosNormal;
        auto& t = levelText.front()->node().transform.localPosition;
        t.x = p.x;
        t.y = p.y;
    }
}

engine::Routine LevelManager::SetUp(int level, GameMode mode) {
    co_await engine::WaitNextFrame();  // the rest runs after the caller has returned
    engine::Log("LEVEL MANAGER: " + std::to_string(level) + " mode " + std::to_string(int(mode)));
    // Until the routine resumes here, both fields still tell the outcome of the previous set-up.
    lastSetUpFailed = false;
    lastError.clear();
    DestroyCurrentLevel();

    if (mode != GameMode::RoridAdove && challengeModeLevelText) challengeModeLevelText->SetActive(true);
    const std::string asset = LevelAssetName(level, mode);
    auto* world = engine::World::Current();
    LevelFile file;
    std::string error;
    bool ok = false;
    if (world) {
        // A level the scene cannot show (more teleports or doors than it has) is refused like a broken one.
        const LevelCapacities capacities = MapPreviewer::Instance ? MapPreviewer::Instance->Capacities() : LevelCapacities{};
        // The guest level is written out and parsed again, so it meets the same checks as an
        // asset, capacities included. When none is set, level 0 is looked up as an asset like any
        // other number.
        if (level == kGuestLevel && guestLevel) ok = ParseLevel(WriteLevel(*guestLevel), "the guest level", file, error, capacities);
        else if (auto text = world->GetAssets().LoadText(asset)) ok = ParseLevel(*text, asset, file, error, capacities);
        else error = "level asset " + asset + " is missing";
    } else {
        error = "no world to load " + asset;
    }
    if (mode == GameMode::RoridAdove && challengeModeLevelText) challengeModeLevelText->SetActive(false);
    if (!ok) {
        // The previous level is already gone; the flow reports and goes home.
        lastSetUpFailed = true;
        lastError = error;
        engine::LogError("LEVEL MANAGER: " + error);
        co_return;
    }

    // The world cannot be null here, since ok is set only when there is one.
    engine::Node& levelNode = nodePtr() ? node().AddChild("Level " + std::to_string(level))
                                        : world->Root().AddChild("Level " + std::to_string(level));
    auto& map = levelNode.AddComponent<ZindleLevelMap>();
    map.mapData = std::move(file.mapData);
    map.hintData = std::move(file.hintData);
    currentLevelNode_ = &levelNode;
    selectedLevelMap = &map;

    // Set before SetUpLevelText, which reads both. A failed set-up returns earlier, so they then
    // keep the previous level's values.
    currentLevel = level;
    currentMode = int(mode);
    SetUpLevelText();
    map.Init();
    map.SetUp(level);
    map.Show();
}
