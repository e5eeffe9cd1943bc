/*
 * Plays one level on the scene's side: it loads the grid, turns input into moves and shows what
 * the rules decided. Move asks rules::Step for the outcome, and the methods after it, from
 * MoveWormAndUpdateMap through WaitMove and CheckDrop to DropCompleted, replay the events of that
 * step. CurrentMapData and listSnakePosition must end each move equal to ruleState. fallCursor_
 * and doorCursor_ mark how far the events have been shown, so the scene's looks must come in the
 * rules' order. isMoving keeps input out until the worm has settled.
 */
#include "gameplay/GameplayController_Zindle.h"

#include <algorithm>

#include "audio/SoundManager.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "fx/CameraShake.h"
#include "fx/EffectManager.h"
#include "gameplay/GameplayEvents.h"
#include "gameplay/PlayHost.h"
#include "gameplay/Zindle_Apple.h"
#include "gameplay/Zindle_Portal.h"
#include "gameplay/Zindle_Worm.h"
#include "mechanisms/BaseObject.h"
#include "mechanisms/BombObject.h"
#include "mechanisms/BombRemote.h"
#include "mechanisms/RockObject.h"
#include "mechanisms/SlideBar.h"
#include "mechanisms/SpiderNet.h"
#include "mechanisms/Teleport.h"
#include "scene/MapPreviewer.h"
#include "scene/ScenePlay.h"

using Z = ZindleData;
using GC = GameplayController_Zindle;

// Set by Init and cleared by the destructor; the level map's handler finds the running controller
// through it.
GC* GC::Instance = nullptr;

namespace {

// The level plays at the player's game speed; the rules do not see it.
float FrameTime() { return engine::World::Current() ? engine::World::Current()->PlayDeltaTime() : 1.f / 60.f; }
float PlaySeconds(float s) { return engine::World::Current() ? engine::World::Current()->PlaySeconds(s) : s; }

void Sfx(SFX s, float vol, float delay = 0) {
    if (SoundManager::Instance) SoundManager::Instance->PlaySFX(s, vol, delay);
}

bool Contains(const std::vector<Vec2Int>& list, Vec2Int p) { return std::find(list.begin(), list.end(), p) != list.end(); }

}  // namespace

// Each shared pointer is cleared only while it still points to this object: another controller may
// have run Init since, and its registration must survive.
GC::~GameplayController_Zindle() {
    if (LevelSides::Get().play == this) LevelSides::Get().play = nullptr;
    // stepEvents points at a member of this object and would dangle after it is gone.
    if (MapPreviewer* mp = MapPreviewer::Instance; mp && mp->stepEvents == &ruleEvents_) mp->stepEvents = nullptr;
    if (Instance != this) return;
    Instance = nullptr;
    // ScenePlay holds pointers to this object's grid and offset and callbacks that capture this,
    // so it is emptied too.
    ScenePlay::Get() = ScenePlay{};
}

const std::vector<float>* GC::WormTurns() const { return worm ? &worm->listEuler : nullptr; }

// ---------------------------------------------------------------- game flow

void GC::Init() {
    Instance = this;
    LevelSides::Get().play = this;
    // The scene reads the grid and the offset of the controller that runs.
    ScenePlay::Get() = ScenePlay{&CurrentMapData, &mapOffset,
                                 [this](const std::vector<Vec2Int>& teleports, bool hasOpenDoor) {
                                     OnPreviewMapCompleted(teleports, hasOpenDoor);
                                 },
                                 [this](Vec2Int cell) { SetLaser(cell); }};
    // The handler looks Instance up when it is called instead of capturing this, so it does
    // nothing once the controller is gone.
    ZindleLevelMap::onSetUp = [](ZindleLevelMap& level) {
        if (Instance) Instance->SetupNewLevel(level);
    };
    if (worm) worm->Init();
}

// loadNewLevel is not set here, so once the level has been previewed, a replay skips the camera
// ride of LoadIE and takes input at once.
void GC::Replay() { SetupNewLevel(false); }

int GC::MaxNormalLevelCanPlay() const {
    const PlayHost& host = PlayHost::Get();
    if (host.HasLevelStore()) return host.MaxLevelCanPlay(GameMode::RoridAdove);
    // No level store in this scene: only the level being played is open.
    return host.HasFlow() ? std::max(1, host.CurrentLevel()) : 1;
}

bool GC::IsFirstLevelTutorial() const { return firstLevelTutorial_; }

void GC::RefreshFirstLevelTutorial() {
    // Read once per set-up: the store answers the highest level, and every
    // move and apple asks again.
    firstLevelTutorial_ =
        PlayHost::Get().HasFlow() && PlayHost::Get().CurrentLevel() == 1 && MaxNormalLevelCanPlay() == 1;
}

void GC::OnBackHome() {
    if (MapPreviewer::Instance) MapPreviewer::Instance->Clear(true, false);
    if (worm) worm->Clear();
    PlayHost::Get().HintClear();
    for (auto* a : listApple) a->DeActive();
    for (auto* a : listAppleVip) a->DeActive();
    if (Tut1_1) Tut1_1->SetActive(false);
    if (Tut1_2) Tut1_2->SetActive(false);
    StopAllAction();
}

// ---------------------------------------------------------------- set-up

void GC::SetupNewLevel(ZindleLevelMap& levelMap) {
    PlayHost::Get().LogEvent("LEVEL_" + ModeLevelTag());
    // Must be set before the set-up below: SetupVariant reads it to lock the input, and
    // OnPreviewMapCompleted reads it to start LoadIE, which opens the input again.
    loadNewLevel = true;
    // Only the address is kept, so the level map must outlive the play: Replay loads from it
    // again.
    currentLevelMap = &levelMap;
    SetupNewLevel(true);
    waitMove = 0;
}

void GC::SetupNewLevel(bool isNew) {
    // First of all, since a WaitMove or DropObjects left over from the last attempt would go on
    // changing the new grid and its objects.
    StopAllAction();
    SetupVariant();
    PlayHost::Get().HudSetupNewLevel();
    PlayHost::Get().HintClear();
    PlayHost::Get().UndoClear();
    // Fills the cached answer that the next line and CheckAppleEaten read; it must run before
    // them.
    RefreshFirstLevelTutorial();
    if (IsFirstLevelTutorial() && Tut1_1) Tut1_1->SetActive(true);
    if (currentLevelMap) LoadMapData(currentLevelMap->mapData, isNew);
}

void GC::SetupVariant() {
    isDown = isUp = isLeft = isRight = false;
    isMoving = false;
    isAlive = true;
    isTeleporting = false;
    firstMove = true;
    listMovableObj.clear();
    listDropObj.clear();
    reportedWin = reportedLose = false;
    if (winPortal) winPortal->TurnOffAllMask();
    // A new level stays locked until LoadIE has shown it; a replay keeps the false set above.
    if (loadNewLevel) isMoving = true;
    if (Tut1_1) Tut1_1->SetActive(false);
    if (Tut1_2) Tut1_2->SetActive(false);
}

void GC::StopAllAction() {
    StopAllCoroutines();
    dropRoutines_.clear();
    if (CameraShake::Instance) CameraShake::Instance->StopAllCoroutines();
    if (worm) worm->StopAllAction();
}

void GC::LoadMapData(const MapData& data, bool changeSprite) {
    if (changeSprite) {
        // A new level: the previous level's teleports must not shape this worm.
        // The builder reports the new ones and the trace runs again then.
        hasTeleport = false;
        listTeleportPositionInMap.clear();
        isAtTeleport = false;
        currentTeleport = nullptr;
    }
    // The grid, the rules' state and the worm must stand before the scene is shown, because
    // OnPreviewMapCompleted reads ruleState and may trace the worm again.
    LoadMapData(data);
    if (!MapPreviewer::Instance) return;
    // The scene shows the rules' opening: a restart keeps the fixed scenery.
    if (changeSprite || !hasRules) MapPreviewer::Instance->PreviewMap(data, ruleLevel, ruleStart);
    else ShowRuleState();
    if (hasRules && ruleStart.outcome == rules::Outcome::Lost) DieAtOpening();
}

void GC::LoadMapData(const MapData& data) {
    if (nodePtr()) node().transform.localScale = data.mapScale;
    // The play changes its grid all the time, so it works on a clone and a replay finds the level
    // data as loaded.
    data.MakeClone(CurrentMapData);
    hasRules = rules::SetUp(data, ruleLevel, ruleStart);
    ruleState = ruleStart;
    // The grid the play holds is the rules' opening: beams lit, doors closed.
    if (hasRules) CurrentMapData.Data = ruleStart.grid;
    listSnakePosition.clear();
    for (auto* a : listApple) { a->Setup(); a->DeActive(); }
    for (auto* a : listAppleVip) { a->Setup(); a->DeActive(); }

    // The head is looked for in the level's own codes (a beam may light it in the opening).
    count = 0;
    // The break leaves only the row; the test of count in the outer loop ends the search, so the
    // first head in reading order is taken.
    for (int y = 0; y < data.SizeY && count == 0; ++y)
        for (int x = 0; x < data.SizeX; ++x)
            if (data.Get(x, y) == Z::VAL_SNAKEHEAD) {
                listSnakePosition.push_back({x, y});
                count = 1;
                break;
            }

    // Centre the solid extent of the level on the authored x.
    int minX = data.SizeX + 1, maxX = -1;
    for (int y = 0; y < data.SizeY; ++y)
        for (int x = 0; x < data.SizeX; ++x) {
            char16_t c = data.Get(x, y);
            if (IsBlock(c) || IsSpike(c)) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
        }
    // With solid cells from x = 2 to x = 9 the shift is 5.5, which puts them at -3.5 and 3.5
    // around the authored x. Without a solid cell the start values add up to SizeX, and the shift
    // is half the grid's width.
    mapOffset.x = data.mapOffset.x - float(minX + maxX) * 0.5f;
    mapOffset.y = data.mapOffset.y;
    mapOffset.z = data.mapOffset.z;

    if (count == 0) {
        // A level without a head cannot be played; the reader refuses such files.
        engine::LogError("LEVEL: NO WORM HEAD");
        isAlive = false;
        PlaceApples(CurrentMapData);
        return;
    }
    if (hasRules) {
        // The worm as the rules traced it, through the level's teleports too.
        listSnakePosition = ruleStart.worm;
        count = int(listSnakePosition.size());
        UpdateSnakePosition();
    } else {
        // Without rules the body is found by walking from the head over the grid; this path ends
        // in UpdateSnakePosition as well.
        CheckSnakePosition();
    }
    PlaceApples(CurrentMapData);
}

void GC::PlaceApples(const MapData& grid) {
    size_t apple = 0, vip = 0;
    auto take = [this](std::vector<Zindle_Apple*>& pool, size_t index) -> Zindle_Apple* {
        if (pool.empty()) return nullptr;
        // The pool grows by copies of its first apple when a level holds more apples than it has,
        // and keeps them for later levels. An empty pool has nothing to copy, so its apples are
        // not shown.
        while (pool.size() <= index) {
            engine::Node& src = pool.front()->node();
            engine::Node& copy = src.Instantiate(src.Parent());
            auto* a = copy.GetComponent<Zindle_Apple>();
            a->Setup();
            pool.push_back(a);
        }
        return pool[index];
    };
    for (int y = 0; y < grid.SizeY; ++y)
        for (int x = 0; x < grid.SizeX; ++x) {
            char16_t c = grid.Get(x, y);
            Zindle_Apple* a = nullptr;
            if (c == Z::VAL_APPLE) a = take(listApple, apple++);
            else if (c == Z::VAL_APPLEVIP) a = take(listAppleVip, vip++);
            else continue;
            if (a) a->SetupPosition({x, y}, PosMapToWordPoint({x, y}));
        }
}

bool GC::CheckSnakePosition(Vec2Int pos, int index) {
    // The order decides which way the trace goes where two untraced body cells touch the same
    // cell.
    static constexpr Vec2Int kSteps[4] = {Up, Down, Right, Left};
    if (index < 0 || index > 3) return false;
    Vec2Int p = pos + kSteps[index];
    if (!CurrentMapData.InBounds(p) || Contains(listSnakePosition, p) || CurrentMapData.Get(p) != Z::VAL_SNAKE)
        return false;
    listSnakePosition.push_back(p);
    // count must equal the list's size: the trace takes the cell at count - 1 as the end to go on
    // from.
    ++count;
    return true;
}

void GC::CheckSnakePosition() {
    auto trace = [this] {
        // Goes on from the last cell found until none of its four neighbours is an untraced body
        // cell. With the head at (3, 2) and body cells at (4, 2) and (5, 2), the step to the right
        // succeeds twice and count ends at 3.
        for (bool found = true; found && !listSnakePosition.empty();) {
            found = false;
            Vec2Int p = listSnakePosition[size_t(count - 1)];
            for (int i = 0; i < 4 && !found; ++i) found = CheckSnakePosition(p, i);
        }
    };
    trace();
    if (hasTeleport && MapPreviewer::Instance) {
        // A body that crosses a teleport lies on the grid in two pieces. An active teleport whose
        // cell holds a worm code but is not in the list yet is where the other piece starts; the
        // trace goes on from there, and only one such crossing is followed.
        for (Teleport* t : MapPreviewer::Instance->listTeleportObject) {
            if (!t || !t->IsActive()) continue;
            char16_t c = CurrentMapData.Get(t->CurrentPosInMap);
            if (!Contains(listSnakePosition, t->CurrentPosInMap) && (c == Z::VAL_SNAKE || c == Z::VAL_SNAKEHEAD)) {
                listSnakePosition.push_back(t->CurrentPosInMap);
                ++count;
                trace();
                break;
            }
        }
    }
    if (hasTeleport && MapPreviewer::Instance && !listSnakePosition.empty()) {
        auto& tele = MapPreviewer::Instance->listTeleportObject;
        // The cells and the teleport objects are matched by index, so both lists must keep the
        // same order.
        for (size_t i = 0; i < listTeleportPositionInMap.size(); ++i)
            if (listTeleportPositionInMap[i] == listSnakePosition[0] && i < tele.size()) {
                isAtTeleport = true;
                currentTeleport = tele[i];
            }
    }
    UpdateSnakePosition();
}

void GC::UpdateSnakePosition() {
    if (worm) worm->SetupNewLevel();
    // Head minus neck is the way the worm faces: a head at (4, 2) and a neck at (3, 2) give (1,
    // 0). A worm of one cell keeps the old direction.
    if (listSnakePosition.size() >= 2) lastMoveDirection = listSnakePosition[0] - listSnakePosition[1];
    if (worm) worm->UpdatePosition(listSnakePosition, mapOffset.x, mapOffset.y, CurrentMapData.SizeY);
    if (listSnakePosition.empty() || !MapPreviewer::Instance) return;
    for (Teleport* t : MapPreviewer::Instance->listTeleportObject)
        if (t && t->IsActive() && t->CurrentPosInMap == listSnakePosition[0]) {
            isAtTeleport = true;
            currentTeleport = t;
            break;
        }
}

void GC::OnPreviewMapCompleted(const std::vector<Vec2Int>& listTeleportPosition, bool hasOpenDoor) {
    listTeleportPositionInMap.clear();
    hasButtonOpenDoor = hasOpenDoor;
    if (loadNewLevel) {
        // Used up here, so that a later preview of the same level does not start the camera ride
        // again.
        loadNewLevel = false;
        StartCoroutine(LoadIE());
    }
    // Places the second tutorial sign above the portal. On later levels it shows at once without
    // its first child; on level 1 it waits for CheckAppleEaten.
    if (MaxNormalLevelCanPlay() <= 3 && Tut1_2 && winPortal) {
        Tut1_2->SetLocalPosition(winPortal->node().LocalPosition() + Vec3{0, 2.347f, 0});
        if (PlayHost::Get().HasFlow() && PlayHost::Get().CurrentLevel() > 1) {
            Tut1_2->SetActive(true);
            if (Tut1_2->Child(0)) Tut1_2->Child(0)->SetActive(false);
        }
    }
    // The flag and the cells must be set before the trace below, which looks for teleports only
    // when hasTeleport is true.
    hasTeleport = !listTeleportPosition.empty();
    if (hasTeleport) {
        listTeleportPositionInMap.insert(listTeleportPositionInMap.end(), listTeleportPosition.begin(),
                                         listTeleportPosition.end());
    }
    if (hasRules) {
        // Which teleport the head stands on is the state's memory.
        isAtTeleport = ruleState.atTeleport;
        // A negative index, or one beyond the scene's teleports, leaves the pointer null.
        currentTeleport = nullptr;
        if (MapPreviewer* mp = MapPreviewer::Instance; mp && ruleState.currentTeleport >= 0 &&
                                                       size_t(ruleState.currentTeleport) < mp->listTeleportObject.size())
            currentTeleport = mp->listTeleportObject[size_t(ruleState.currentTeleport)];
    } else if (hasTeleport) {
        // Trace the worm again now that this level's teleports are known.
        if (!listSnakePosition.empty()) {
            // Only the head is kept: the first trace of a new level ran with hasTeleport false and
            // could not follow the body through a teleport. count goes back to 1 with it.
            listSnakePosition.resize(1);
            count = 1;
            CheckSnakePosition();
        }
    }
}

engine::Routine GC::LoadIE() {
    Vec3 portal = winPortal ? winPortal->node().WorldPosition() : Vec3{};
    if (CameraShake::Instance) {
        CameraShake::Instance->SetPos(portal - Vec3{0, 2, 0});
        CameraShake::Instance->SetSize(0.9f);
    }
    co_await engine::WaitForSeconds(PlaySeconds(0.6f));
    if (CameraShake::Instance) CameraShake::Instance->ZoomOut({0, 0, 0}, 1, PlaySeconds(1));
    co_await engine::WaitForSeconds(PlaySeconds(1));
    // Opens the input that SetupVariant locked, after 0.6 s at the portal and 1 s of zooming out,
    // both scaled by the game speed.
    isMoving = false;
    if (PlayHost::Get().IsHintOpened()) Hint();
    PlayHost::Get().HudCheckButtons();
}

void GC::ReloadData() { ShowRuleState(); }

// Map rows count downwards and world y upwards. With SizeY 10, row 0 lies 10 units above the
// offset and row 9 lies 1 above it.
Vec3 GC::PosMapToWordPoint(Vec2Int pos) const {
    return {mapOffset.x + float(pos.x), mapOffset.y + float(CurrentMapData.SizeY - pos.y), 0};
}

// Hint() and Undo() live with the undo and hint boosters.

// ---------------------------------------------------------------- input

void GC::Update(float deltaTime) {
    if (!isAlive) return;
    // Keys reach the worm through the HUD's move buttons (the same locks);
    // here only a held direction repeats.
    auto moveHeld = [this] {
        // One direction is taken per call; when several are held, down goes before up, left and
        // right.
        if (isDown) MoveDown();
        else if (isUp) MoveUp();
        else if (isLeft) MoveLeft();
        else if (isRight) MoveRight();
    };
    if (waitMove > 0) moveHeld();
    // A held direction starts to repeat once timerPress has reached 0.3 s. From then on each frame
    // asks for a move, and Move drops the requests that come while isMoving is set.
    if (timerPress < 0.3f) {
        timerPress += deltaTime;
        return;
    }
    moveHeld();
}

// ---------------------------------------------------------------- moves

void GC::MoveUp() { Move({Up, 1, "MoveUp: "}); }
// The number is cast to rules::Move and also goes to the hint, so it must match the values of that
// enum.
void GC::MoveDown() { Move({Down, 2, "MoveDown: "}); }
void GC::MoveLeft() { Move({Left, 3, "MoveLeft: "}); }
void GC::MoveRight() { Move({Right, 4, "MoveRight: "}); }

void GC::RefuseMove(Vec2Int step) {
    // Only a played level answers (the solver's scenes have no HUD): the head
    // bumps against what stopped it, with a soft knock.
    if (!PlayHost::Get().HasHud() || !worm) return;
    worm->Bump(step);
    Sfx(SFX::blocked, 0.35f);
}

// Call it right after the swap in Move, when ruleNext_ holds the state before the step. Its
// content may be gone afterwards; the next Move assigns it again before using it.
void GC::RecordUndoState() {
    // The state before the move, kept from the step's scratch without a copy.
    if (hasRules) PlayHost::Get().UndoRecord(std::move(ruleNext_));
    didRecord = true;
}

void GC::Move(const MoveRequest& m) {
    const std::string_view prefix = m.prefix;
    auto log = [&](std::string_view what) {
        if (engine::DebugLogOn()) engine::Log(std::string(prefix) + std::string(what));
    };
    didRecord = false;
    if (isMoving || !isAlive || listSnakePosition.size() < 2 || !hasRules) {
        log("Blocked 1");
        return;
    }
    waitMove = 0;
    if (worm) worm->EndBump();
    // The rules decide every move, from the state they settled on. What the
    // last move still shows (objects falling, doors changing, bars sliding)
    // is finished at once rather than holding the worm back.
    if (!AtRest()) FinishShowing();
    else if (CurrentMapData.Data != ruleState.grid || listSnakePosition != ruleState.worm) {
        // The comparison is made only at rest. While something still falls or slides,
        // FinishShowing sets the scene to the rules' state anyway; at rest a difference means that
        // the display replayed the events wrongly, and the rules' state is put back.
        engine::LogError(std::string(prefix) + "THE SCENE DRIFTED FROM THE RULES");
        ShowRuleState();
    }
    lastMoveDirection = m.step;
    // The step runs on a copy, so a refused move leaves ruleState untouched and an accepted one
    // still has the earlier state for the undo.
    ruleNext_ = ruleState;
    // Step fills ruleEvents_ with this move's events, and a cursor left from the last move would
    // skip some of them.
    fallCursor_ = 0;
    doorCursor_ = 0;
    if (MapPreviewer* mp = MapPreviewer::Instance) {
        mp->stepEvents = &ruleEvents_;
        mp->beamCursor = 0;
    }
    const bool accepted = rules::Step(ruleLevel, ruleNext_, rules::Move(m.hintDirection), &ruleEvents_);
    // An empty event list counts as a refusal.
    const rules::Event first = ruleEvents_.empty() ? rules::Event{rules::EventKind::Refused, -1} : ruleEvents_.front();
    bool pastTeleport = first.kind == rules::EventKind::Refused  ? first.c != 0
                        : first.kind == rules::EventKind::Jumped ? first.a != 0
                                                                 : false;
    // A crossing by the head is reported before its Moved event, so the search stops there.
    // pastTeleport only chooses the log lines; the play does not depend on it.
    if (accepted)
        for (const rules::Event& e : ruleEvents_) {
            if (e.kind == rules::EventKind::Moved) break;
            if (e.kind == rules::EventKind::Teleported) pastTeleport = true;
        }
    if (pastTeleport || (!accepted && first.b == int(rules::RefusedBy::Blocked))) log("Blocked 2");
    if (pastTeleport && (accepted || first.b == int(rules::RefusedBy::Object))) log("TELEPORT");
    if (!accepted) {
        if (first.b == int(rules::RefusedBy::Object)) log("ROCK Blocked");
        RefuseMove(m.step);
        return;
    }
    // A jump on the spot changes no cell: ruleState is not swapped and no undo is recorded.
    // isMoving holds the input until JumpIdleCompleted.
    if (first.kind == rules::EventKind::Jumped) {
        isMoving = true;
        if (worm) worm->DoJumpIdle();
        return;
    }
    // The hint compares the cell beside the head, in the direction pressed. After a crossing the
    // head ends elsewhere, at posTemp.
    hintCell_ = listSnakePosition[0] + m.step;
    hintDirection_ = m.hintDirection;

    // The move's own events come before the worm's step: objects it pushed
    // or carried through a teleport, and its own crossing.
    listMovableObj.clear();
    MapPreviewer* mp = MapPreviewer::Instance;
    for (const rules::Event& e : ruleEvents_) {
        if (e.kind == rules::EventKind::Moved) {
            posTemp = ruleLevel.PosOf(e.b);
            enteredType_ = e.c;
            break;
        }
        if (e.kind == rules::EventKind::Teleported) {
            isTeleporting = true;
            // After a crossing the worm faces against the dir of the teleport that the event
            // names: a dir of (1, 0) gives (-1, 0).
            lastMoveDirection = Vec2Int{0, 0} - ruleLevel.teleports[size_t(e.b)].dir;
            continue;
        }
        if (e.kind != rules::EventKind::Pushed || !mp || e.b < 0) continue;
        const Vec2Int from = ruleLevel.PosOf(e.a), to = ruleLevel.PosOf(e.b);
        // Rocks and bombs share one numbering with the rocks first: with 3 rocks, c = 2 is a rock
        // and c = 3 is the first bomb.
        const bool isRock = e.c < int(ruleState.rocks.size());
        LooseObject* obj = nullptr;
        if (isRock) {
            for (auto* r : mp->listRockObject)
                if (r && r->isUsing && r->CurrentPosInMap == from) { obj = r; break; }
        } else {
            for (auto* b : mp->listBombObject)
                if (b && b->isUsing && b->CurrentPosInMap == from) { obj = b; break; }
        }
        Teleport* carrier = nullptr;
        // A plain push ends one step further on. Any other target means that a teleport carried
        // the object: the active one on its cell whose partner stands on the target.
        if (to != from + m.step)
            for (Teleport* t : mp->listTeleportObject)
                if (t && t->IsActive() && t->CurrentPosInMap == from && t->other && t->other->CurrentPosInMap == to) {
                    carrier = t;
                    break;
                }
        if (obj) {
            listMovableObj.push_back(obj);
            if (carrier) obj->SetupMoveNewPos(to, carrier);
            else obj->SetupMoveNewPos(to);
        }
        // The grid follows the event even when no object was found, because it has to agree with
        // ruleState.grid at the next move.
        UpdateNewPosRock(from, to, isRock);
    }
    // Read before the swap: AddVipSegment needs the tail cell remembered by the state this move
    // started from.
    vipTail_ = ruleState.prevTail;
    std::swap(ruleState, ruleNext_);
    RecordUndoState();
    MoveWormAndUpdateMap();
}

// The state the rules settled on, shown at once: falls, doors and slide bars
// still under way end where the rules put them.
void GC::FinishShowing() {
    // The routines are stopped rather than left to run out: they would go on moving objects that
    // ShowRuleState has placed, and their last look at the buttons would use up events of the next
    // move.
    for (engine::RoutineHandle h : dropRoutines_) StopCoroutine(h);
    dropRoutines_.clear();
    listDropObj.clear();
    lastDropID = 0;
    isMoveSlideBar = false;
    ShowRuleState();
}

void GC::MoveWormAndUpdateMap() {
    if (firstMove) {
        firstMove = false;
        if (worm && worm->head) worm->head->Anim_Start();
    }
    PlayHost::Get().HintStep(hintCell_, hintDirection_);
    // What the head entered, as the rules classed it: it decides how the step ends.
    moveType = enteredType_;
    isMoving = true;
    Sfx(SFX::slide, 1);

    if (MapPreviewer::Instance) MapPreviewer::Instance->CheckSpiderNetEffect(listSnakePosition);

    const size_t n = listSnakePosition.size();
    const Vec2Int tailCell = listSnakePosition[n - 1];
    // Types 1 and 2 grow the worm: the old tail cell is appended and stays filled. Type 2 may add
    // one more segment. Type 3 eats without growing, so its tail cell is freed as in a plain step.
    if (moveType == 1) {
        listSnakePosition.push_back(tailCell);
        CheckAppleEaten(posTemp);
    } else if (moveType == 2) {
        const std::vector<Vec2Int> wormBefore = listSnakePosition;
        listSnakePosition.push_back(tailCell);
        AddVipSegment(wormBefore);
        CheckAppleEaten(posTemp);
    } else if (moveType == 3) {
        CurrentMapData.Set(tailCell, Z::VAL_FREE);
        CheckAppleEaten(posTemp);
    } else {
        CurrentMapData.Set(tailCell, Z::VAL_FREE);
    }

    // Comes after the tail cell was freed: if the head enters that very cell, the other order
    // would wipe it out.
    CurrentMapData.Set(posTemp, Z::VAL_SNAKEHEAD);
    // Runs from the tail towards the head, so each segment takes its forerunner's cell before that
    // one changes. A worm on (5, 2), (4, 2), (3, 2) that steps to (6, 2) ends on (6, 2), (5, 2),
    // (4, 2); with an apple eaten, (3, 2) stays as the fourth cell. Move lets no worm under two
    // cells get here, so n - 1 is at least 1.
    for (size_t i = n - 1; i >= 1; --i) {
        listSnakePosition[i] = listSnakePosition[i - 1];
        CurrentMapData.Set(listSnakePosition[i], Z::VAL_SNAKE);
    }
    listSnakePosition[0] = posTemp;
    for (size_t i = n; i < listSnakePosition.size(); ++i) CurrentMapData.Set(listSnakePosition[i], Z::VAL_SNAKE);

    if (worm) {
        if (isTeleporting)
            worm->SetupMovePositionTele(listSnakePosition, mapOffset.x, mapOffset.y, CurrentMapData.SizeY, currentTeleport);
        else
            worm->SetupMovePosition(listSnakePosition, mapOffset.x, mapOffset.y, CurrentMapData.SizeY);
    }
    CheckButtonOpenDoor();
    // Only now, as the worm's animation above needs the flag that Move set for this crossing. From
    // here it says whether the body still spans a teleport, which keeps CheckDrop from letting it
    // fall.
    CheckTeleporting();
    didMoveCompleted = false;
    if (moveType == 1 || moveType == 2 || moveType == 3) {
        if (worm && worm->head) worm->head->Anim_Eat();
        Sfx(moveType == 3 ? SFX::bombEat : SFX::appleEat, 1);
    }
    if (MapPreviewer::Instance) MapPreviewer::Instance->CheckObjects(1);
    StartCoroutine(WaitMove());
}

// The VIP apple's second segment goes where the tail was one move earlier, or
// else next to the tail; only an empty cell that the worm does not hold will do.
void GC::AddVipSegment(const std::vector<Vec2Int>& wormBefore) {
    // Without a remembered tail cell the VIP apple adds only the one segment already appended.
    if (vipTail_ < 0) return;
    auto usable = [&](Vec2Int p) { return !Contains(wormBefore, p) && CurrentMapData.Get(p) == Z::VAL_FREE; };
    const Vec2Int p = ruleLevel.PosOf(vipTail_);
    if (usable(p)) {
        listSnakePosition.push_back(p);
        return;
    }
    const Vec2Int tail = wormBefore.back();
    // GetPlus makes this right, left, up, down. The choice has to agree with the rules', or the
    // worm would differ from ruleState.worm at the next move. If no neighbour is usable, nothing
    // is added.
    for (int d = 0; d < 4; ++d) {
        Vec2Int q = GetPlus(tail, d);
        if (usable(q)) {
            listSnakePosition.push_back(q);
            return;
        }
    }
}

void GC::CheckAppleEaten(Vec2Int pos) {
    for (auto* a : listApple)
        if (a->IsActivated && a->PositionInMap == pos) { a->DoEaten(); break; }
    for (auto* a : listAppleVip)
        if (a->IsActivated && a->PositionInMap == pos) { a->DoEaten(); break; }
    if (MapPreviewer::Instance)
        for (auto* r : MapPreviewer::Instance->listBombRemote)
            if (r && r->isUsing && r->CurrentPosInMap == pos) { r->DoExplore(ruleEvents_); break; }
    if (IsFirstLevelTutorial()) {
        if (Tut1_1) Tut1_1->SetActive(false);
        if (Tut1_2) Tut1_2->SetActive(true);
    }
}

void GC::JumpIdleCompleted() { isMoving = false; }

Vec2Int GC::GetPlus(Vec2Int input, int direction) const {
    switch (direction) {
        case 0: return input + Right;
        case 1: return input + Left;
        case 3: return input + Down;
        default: return input + Up;
    }
}

// ---------------------------------------------------------------- gravity and death

engine::Routine GC::WaitMove() {
    float timer = 0;
    while (timer < Zindle_Settings::Time_Move) {
        timer += FrameTime();
        // The last frame may run past Time_Move; the clamp makes the worm and the pushed objects
        // end exactly on their cells.
        const float t = engine::Clamp01(timer / Zindle_Settings::Time_Move);
        if (worm) worm->MovePositionIE(t);
        for (IMovable* o : listMovableObj) o->MoveToPos(t);
        if (MapPreviewer::Instance) MapPreviewer::Instance->MoveObjects(t);
        co_await engine::WaitNextFrame();
    }
    // The entered type decides the end: 4, 5 and 6 kill, 10 wins. These branches return with
    // isMoving still set, so no further move is taken; the other types go on to the falls below.
    if (moveType == 5 || moveType == 6) {
        isAlive = false;
        Sfx(SFX::waterDrop, 0.8f);
        Sfx(SFX::hitToxic, 0.5f, 0.1f);
        if (worm) { worm->MoveComepleted(); worm->Dead(); }
        Lose();
        co_return;
    }
    if (moveType == 4) {
        isAlive = false;
        Sfx(SFX::hitSpike, 0.7f);
        if (worm) { worm->MoveComepleted(); worm->Dead(); }
        Lose();
        co_return;
    }
    if (moveType == 10) {
        if (worm) worm->MoveComepleted();
        Win();
        if (IsFirstLevelTutorial()) {
            if (Tut1_1) Tut1_1->SetActive(false);
            if (Tut1_2) Tut1_2->SetActive(false);
        }
        co_return;
    }
    if (worm) worm->MoveComepleted();
    if (MapPreviewer::Instance && !listSnakePosition.empty()) {
        MapPreviewer::Instance->CheckSpiderNetEffect(listSnakePosition[0]);
        MapPreviewer::Instance->CheckRockSpiderNet();
    }
    co_await engine::WaitNextFrame();
    // Loose objects come before the worm, in the order of the rules' looks; with none falling, the
    // scene is told at once that the drops are over.
    if (!CheckDropObjects() && MapPreviewer::Instance) MapPreviewer::Instance->CheckObjectsDropCompleted();
    // When the worm falls, the input stays locked and DropCompleted opens it after a landing that
    // the worm survives.
    if (CheckDrop()) co_return;
    co_await engine::WaitNextFrame();
    PlayHost::Get().HintShow();
    isMoving = false;
    PlayHost::Get().HudCheckButtons();
}

// The falls the rules found at this look at loose objects, shown: rocks and
// bombs in the rules' order, each pass of them falling as one group that
// starts when the rules started it (the innermost first).
bool GC::CheckDropObjects() {
    MapPreviewer* mp = MapPreviewer::Instance;
    if (!mp) return false;
    if (dropRoutines_.size() > 64) RunningDropGroups();  // forgets the groups that ended
    using K = rules::EventKind;
    // One call shows one look: the events from the next FallCheck up to the one after it, where
    // the cursor stops. The scene must therefore call this once for each look of the rules, even
    // when nothing falls.
    size_t i = fallCursor_;
    while (i < ruleEvents_.size() && ruleEvents_[i].kind != K::FallCheck) ++i;
    if (i == ruleEvents_.size()) {
        fallCursor_ = i;
        return false;
    }
    bool dropped = false;
    for (++i; i < ruleEvents_.size() && ruleEvents_[i].kind != K::FallCheck; ++i) {
        const rules::Event& e = ruleEvents_[i];
        if (e.kind == K::ObjectFell) {
            const Vec2Int from = ruleLevel.PosOf(e.a), to = ruleLevel.PosOf(e.b);
            const bool isRock = e.c < int(ruleState.rocks.size());
            LooseObject* o = nullptr;
            if (isRock) {
                for (RockObject* r : mp->listRockObject)
                    if (r && r->isUsing && r->CurrentPosInMap == from) { o = r; break; }
            } else {
                for (BombObject* b : mp->listBombObject)
                    if (b && b->isUsing && b->CurrentPosInMap == from) { o = b; break; }
            }
            // Passes can nest, so the objects are gathered under their pass number d until the
            // FallGroup event of that pass starts them together.
            if (fallPasses_.size() <= size_t(e.d)) fallPasses_.resize(size_t(e.d) + 1);
            if (o) {
                // The distance is taken as positive because reversed gravity makes the row
                // difference negative.
                o->SetupDrop(std::abs(to.y - from.y));
                listDropObj.push_back(o);
                fallPasses_[size_t(e.d)].push_back(o);
            }
            // The grid gets the end of the fall at once while the picture takes its time, so the
            // events that follow find the cells as the rules had them.
            UpdateNewPosRock(from, to, isRock);
        } else if (e.kind == K::FallGroup) {
            if (fallPasses_.size() <= size_t(e.d)) fallPasses_.resize(size_t(e.d) + 1);
            ++lastDropID;
            // The time grows by 0.1 s with b: for b = 3 the group gets 0.2 s on top of Time_Move.
            auto h = StartCoroutine(DropObjects(std::move(fallPasses_[size_t(e.d)]),
                                                float(e.b - 1) * 0.1f + Zindle_Settings::Time_Move, lastDropID));
            // A later pass with the same number must start with an empty list.
            fallPasses_[size_t(e.d)].clear();
            if (h) dropRoutines_.push_back(h);
            // Only the outermost pass, number 0, makes the answer true.
            if (e.d == 0) dropped = true;
        }
    }
    fallCursor_ = i;
    return dropped;
}

// The list is passed by value because the coroutine goes on after the call has returned and the
// caller empties its own.
engine::Routine GC::DropObjects(std::vector<IMovable*> listDrop, float timeMax, int id) {
    engine::LogError("START DROP OBJECT");
    float elapsed = 0;
    // The group's start is one look at the beams, whose change the first object's fall shows.
    if (MapPreviewer* mp = MapPreviewer::Instance)
        listDrop.empty() ? mp->CheckObjectsDropCompleted() : mp->CheckObjects(listDrop[0]->GetInstanceID());
    while (elapsed < timeMax) {
        elapsed += FrameTime();
        for (IMovable* o : listDrop) o->DropToPos(std::min(elapsed, timeMax));
        co_await engine::WaitNextFrame();
    }
    for (IMovable* o : listDrop) o->DropToPos(timeMax);
    // Only the group started last clears the shared list; an earlier group that ends first must
    // not remove objects that are still falling.
    if (id == lastDropID) {
        if (MapPreviewer::Instance)
            for (IMovable* o : listDrop) MapPreviewer::Instance->DropObject(1, o->GetInstanceID());
        listDropObj.clear();
        lastDropID = 0;
    }
    if (MapPreviewer::Instance) MapPreviewer::Instance->CheckRockSpiderNet();
    if (worm) worm->CheckEmotion();
    // The end of a group is one of the looks at the buttons and shows the next stretch of door
    // events.
    CheckButtonOpenDoor();
}

void GC::UpdateTeleportUnderHead() {
    // currentTeleport keeps its last value when the head stands on none; isAtTeleport tells
    // whether it applies to the head.
    isAtTeleport = false;
    if (listSnakePosition.empty()) return;
    auto* mp = MapPreviewer::Instance;
    for (size_t i = 0; i < listTeleportPositionInMap.size(); ++i)
        if (listTeleportPositionInMap[i] == listSnakePosition[0]) {
            isAtTeleport = true;
            if (mp && i < mp->listTeleportObject.size()) currentTeleport = mp->listTeleportObject[i];
        }
}

bool GC::CheckDrop() {
    engine::Log("GP CONTROLLER: Check Drop");
    // A body that spans a teleport does not fall, whatever lies below it.
    if (isTeleporting) return false;
    // A worm killed during its move (a blast, a beam) stays where it died: the
    // level is over, and a fall now would change it after its end.
    if (!isAlive) return false;
    UpdateTeleportUnderHead();
    minDistanceToGround = -1;
    // The rules decided the fall with the move: here it is shown.
    const rules::Event* fall = nullptr;
    for (const rules::Event& e : ruleEvents_)
        if (e.kind == rules::EventKind::WormFell) {
            fall = &e;
            break;
        }
    if (!fall) return false;
    minDistanceToGround = fall->b;
    // c packs the end of the fall: bit 0 for death, bit 1 for leaving the map, bits 2 and 3 for
    // the reason, and the distance to the death from bit 4 up. c = 37 means death with reason 1
    // after 2 cells and sets moveType to 4, the spikes' type in WaitMove.
    const bool die = fall->c & 1, fallsOut = fall->c & 2;
    if (die) {
        const int reason = (fall->c >> 2) & 3;
        moveType = 3 + reason;
        if (worm) {
            worm->dropDieReasonIndex = reason;
            worm->dropDieDistance = fall->c >> 4;
        }
        engine::Log("DROP DIE");
    }
    engine::Log("DROP");
    // Each cell adds 0.05 s to a base of 0.2 s, so a fall of 4 cells takes 0.4 s.
    const float time = float(minDistanceToGround) * 0.05f + 0.2f;
    // Kept for DropCompleted, which moves the worm's cells by this count when the animation is
    // over.
    wormDropCount_ = fall->a;
    if (worm) worm->DoDrop(wormDropCount_, time, die, fallsOut);
    return true;
}

void GC::DropCompleted() {
    if (!worm || !worm->head) return;
    // Where the fall ends follows from the worm's cells and the fall's length,
    // not from where its pictures came to rest.
    std::vector<Vec2Int> parts;
    parts.reserve(listSnakePosition.size());
    // With a count of 3 and gravity towards higher rows, a part on (4, 2) lands on (4, 5).
    for (Vec2Int c : listSnakePosition) parts.push_back(c + Gravity() * wormDropCount_);
    // The rules decided how the fall ends: out of the open edge or onto a
    // hazard kills, else the worm rests where it fell.
    bool rests = true;
    for (const rules::Event& e : ruleEvents_)
        if (e.kind == rules::EventKind::WormLanded) {
            rests = e.a != 0;
            break;
        }
    // A deadly fall leaves the grid and the worm's list as they were before it. Without a
    // WormLanded event the worm counts as resting.
    if (!rests) {
        isAlive = false;
        worm->Dead();
        Lose();
        return;
    }
    // All old cells are freed before a new one is written, since the two sets can overlap: a worm
    // on (4, 2) and (4, 3) that falls one row lands on (4, 3) and (4, 4), and freeing (4, 3) later
    // would erase its head.
    for (Vec2Int c : listSnakePosition) CurrentMapData.Set(c, Z::VAL_FREE);
    for (size_t k = 0; k < listSnakePosition.size() && k < parts.size(); ++k) {
        listSnakePosition[k] = parts[k];
        CurrentMapData.Set(parts[k], k == 0 ? Z::VAL_SNAKEHEAD : Z::VAL_SNAKE);
    }
    UpdateTeleportUnderHead();
    if (MapPreviewer::Instance) MapPreviewer::Instance->CheckSpiderNetEffect(listSnakePosition);
    // The landing is a new look at the buttons and at the loose objects, which may have lost the
    // worm's support; both cursors move on by one look.
    CheckButtonOpenDoor();
    CheckDropObjects();
    isMoving = false;
    PlayHost::Get().HintShow();
    PlayHost::Get().HudCheckButtons();
}

bool GC::AtRest() const {
    return RunningDropGroups() == 0 && !isMoveSlideBar && !(MapPreviewer::Instance && MapPreviewer::Instance->IsBusy());
}

int GC::RunningDropGroups() const {
    auto* w = engine::World::Current();
    if (!w) return 0;
    // Groups that ended are forgotten, so the answer costs what still falls.
    std::erase_if(dropRoutines_, [&](engine::RoutineHandle h) { return !w->Routines().IsRunning(h); });
    return int(dropRoutines_.size());
}

// ---------------------------------------------------------------- winning

void GC::Win() {
    reportedWin = true;
    // Stored now: closing the game during the win sequence keeps the win.
    PlayHost::Get().RecordWin();
    PlayHost::Get().HintSave();
    // The flow hears of the win only at the end of WinIE, after its one second of play time.
    StartCoroutine(WinIE());
    PlayHost::Get().LogEvent("LEVEL_WIN_" + ModeLevelTag());
}

engine::Routine GC::WinIE() {
    PlayHost::Get().DoneLevel();
    if (worm && worm->head) worm->head->Anim_Win();
    Vec3 portal = winPortal ? winPortal->node().WorldPosition() : Vec3{};
    if (EffectManager::Instance) EffectManager::Instance->ShowConfetti(portal);
    if (CameraShake::Instance) CameraShake::Instance->ZoomIn(portal - Vec3{0, 2.5f, 0}, 0.85f, 0.8f);
    if (worm) worm->MoveComepleted();
    if (winPortal) winPortal->TurnOnMask(lastMoveDirection);
    if (worm) worm->DoMoveWin();
    co_await engine::WaitForSeconds(PlaySeconds(1));
    // The qualified call is needed: a plain Win() would run this class's own and start the
    // sequence again.
    GameplayControllerAbstract::Win();
}

// ---------------------------------------------------------------- cell predicates

bool GC::IsBlocked(char16_t val) {
    // Rocks and bombs are not listed, so a caller that must stop at them has to test for them
    // separately.
    return val == Z::VAL_BLOCK || val == Z::VAL_SNAKE || val == Z::VAL_SNAKEHEAD || val == Z::VAL_BLOCK_DOOR ||
           val == MapData::OUTSIDE;
}
bool GC::IsBlocked(Vec2Int pos) const { return IsBlocked(CurrentMapData.Get(pos)); }

// Unlike IsBlocked, this leaves out the worm and OUTSIDE and takes in rocks, bombs, apples and the
// destination. LoadMapData centres the level by it, and BombExplore asks it whether a blast may
// free the cell.
bool GC::IsBlock(char16_t val) {
    switch (val) {
        case Z::VAL_BLOCK: case Z::VAL_DESTINATION: case Z::VAL_ROCK: case Z::VAL_APPLE: case Z::VAL_APPLEVIP:
        case Z::VAL_BLOCK_DOOR: case Z::VAL_ROCKNSPIKE: case Z::VAL_ROCKNTOXIC: case Z::VAL_BOMB: case Z::VAL_BOMB_REMOTE:
            return true;
        default:
            return false;
    }
}
bool GC::IsBlock(Vec2Int pos, bool isOriginBlock) const {
    const char16_t c = CurrentMapData.Get(pos);
    // isOriginBlock narrows the test to VAL_BLOCK, leaving out doors, rocks and the other codes of
    // the list above.
    return isOriginBlock ? c == Z::VAL_BLOCK : IsBlock(c);
}

bool GC::IsBlockHeadEmotion(char16_t val) {
    return val == Z::VAL_BLOCK || val == Z::VAL_ROCK || val == Z::VAL_BLOCK_DOOR || val == Z::VAL_ROCKNSPIKE ||
           val == Z::VAL_ROCKNTOXIC;
}
bool GC::IsBlockHeadEmotion(Vec2Int pos) const { return IsBlockHeadEmotion(CurrentMapData.Get(pos)); }

bool GC::IsApple(Vec2Int pos) const {
    const char16_t c = CurrentMapData.Get(pos);
    return c == Z::VAL_APPLE || c == Z::VAL_APPLEVIP;
}
// The answer comes from the grid, not from listSnakePosition: a worm cell that SetLaser has lit
// holds the beam's code and no longer counts.
bool GC::IsSnake(Vec2Int pos) const {
    const char16_t c = CurrentMapData.Get(pos);
    return c == Z::VAL_SNAKE || c == Z::VAL_SNAKEHEAD;
}
