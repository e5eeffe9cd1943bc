/*
 * Shows a level and its rule state as pooled scene objects and keeps their looks in step during
 * play. `PreviewMap` clears the scene, places the fixed scenery from the map's codes and hands
 * over to `PreviewMapNoChangeSprite`, which sets loose objects, buttons, doors, bars and beams
 * from the `RuleState` and can also run alone on a level already placed. Objects are matched to
 * the rules by number: the k-th one placed stands for entry k of the state's list, so placement
 * must keep the rules' order. Blasts, spider nets and beams each keep a little extra state (a cell
 * index, a list of holders, a cursor into the step's events) that spans several calls.
 */
#include "scene/MapPreviewer.h"

#include <algorithm>
#include <type_traits>

#include "engine/Log.h"
#include "engine/World.h"
#include "fx/CameraShake.h"
#include "mechanisms/BombObject.h"
#include "mechanisms/BombRemote.h"
#include "mechanisms/BoxObject.h"
#include "mechanisms/Hazards.h"
#include "mechanisms/Laser.h"
#include "mechanisms/LooseObject.h"
#include "mechanisms/OpenDoor.h"
#include "mechanisms/RockObject.h"
#include "mechanisms/SlideBar.h"
#include "mechanisms/SpiderNet.h"
#include "mechanisms/Teleport.h"
#include "scene/LevelObjectTemplates.h"
#include "scene/ScenePlay.h"

MapPreviewer* MapPreviewer::Instance = nullptr;

namespace {
// The four grid steps, up, down, left, right (y grows downwards).
constexpr Vec2Int kUp{0, -1}, kDown{0, 1}, kLeft{-1, 0}, kRight{1, 0};

// Covers the bare rock and the two codes where it shares its cell with a hazard; `PreviewMap`
// places the hazard, while the rock itself comes from the state.
bool IsRockCode(char16_t c) {
    return c == ZindleData::VAL_ROCK || c == ZindleData::VAL_ROCKNSPIKE || c == ZindleData::VAL_ROCKNTOXIC;
}

// Keeps the children's order, so the template, added first, ends up at the front, where `Grow`
// takes its copies from.
template <class T>
void CollectPool(engine::Node& container, std::vector<T*>& pool) {
    pool.clear();
    for (size_t i = 0; i < container.ChildCount(); ++i)
        if (auto* c = container.Child(i)->GetComponent<T>()) pool.push_back(c);
}

// Marks a freshly copied pool entry free, whatever state its template was in.
void MakeFree(BaseObject* o) { o->Deactive(); }
// Free means different things: the searches below test a teleport's `type` for -1, but the node's
// active flag for spikes and toxic water. An overload must leave what its search looks for.
void MakeFree(Teleport* t) { t->Clear(); }
void MakeFree(SpikeObject* s) { s->node().SetActive(false); }
void MakeFree(Toxic* t) { t->node().SetActive(false); }
}  // namespace

// The first previewer to wake keeps both global slots; a later one does not displace it.
void MapPreviewer::Awake() {
    if (!Instance) Instance = this;
    if (!LevelSides::Get().scene) LevelSides::Get().scene = this;
}

// The slots are emptied only if they hold this previewer, so destroying a second one leaves the
// first registered.
MapPreviewer::~MapPreviewer() {
    if (Instance == this) Instance = nullptr;
    if (LevelSides::Get().scene == this) LevelSides::Get().scene = nullptr;
}

// Rocks are searched before bombs. `isRock` is written only when something is found, so on a null
// result the caller's value is unchanged.
LooseObject* MapPreviewer::ObjectHeldAt(Vec2Int cell, bool* isRock) const {
    // NextPosInMap is the cell the grid holds the object in, also while a
    // push of this same move has not been drawn yet.
    for (RockObject* r : listRockObject)
        if (r->isUsing && r->NextPosInMap == cell) {
            if (isRock) *isRock = true;
            return r;
        }
    for (BombObject* b : listBombObject)
        if (b->isUsing && b->NextPosInMap == cell) {
            if (isRock) *isRock = false;
            return b;
        }
    return nullptr;
}

const std::string& MapPreviewer::SlideBarButtonSprite(bool on, bool side) const {
    if (on) return side ? SpriteBtnSlideBarActivated_LeftRight : SpriteBtnSlideBarActivated_UpDown;
    return side ? SpriteBtnSlideBar_LeftRight : SpriteBtnSlideBar_UpDown;
}

// Adds one copy at the end of the pool, or returns null when the pool is empty, its kind may not
// grow, or the copy lacks the component. The copied front entry may be in use at that moment, so
// the copy is marked free before it joins. Entries are pointers, so objects already handed out
// stay valid when the vector reallocates.
template <class T>
T* MapPreviewer::Grow(std::vector<T*>& pool, PoolKind kind) {
    if (pool.empty() || !pools_[kind].grows) return nullptr;
    engine::Node& copy = pool.front()->node().Instantiate();
    T* obj = copy.GetComponent<T>();
    if (!obj) return nullptr;
    MakeFree(obj);
    pool.push_back(obj);
    return obj;
}

// Later calls return at once, so the first configuration stays in force. Call it before anything
// that reaches `EnsurePools` if the pools should not come from the assets.
void MapPreviewer::BuildPools(const ScenePools& config) {
    if (poolsBuilt_) return;  // pools only ever grow
    pools_ = config;
    poolsBuilt_ = true;
    poolRoot_ = &node().AddChild("LevelObjects");
    boxObject = nullptr;
    // A destination node set beforehand is kept; one is made only when there is none.
    if (!destinationObject) destinationObject = &level_templates::MakeDestination(*poolRoot_);
    GravityObject = &level_templates::MakeGravityMarker(node());
    for (size_t k = 0; k < size_t(PoolKind::Count); ++k) {
        auto kind = PoolKind(k);
        engine::Node& container = poolRoot_->AddChild(std::string(ScenePools::KeyOf(kind)));
        engine::Node& tmpl = level_templates::MakeTemplate(kind, container);
        tmpl.SetActive(false);
        // The template counts as one of the pool, so a count of 3 makes two copies. A count of 0
        // still leaves the template.
        for (int i = 1; i < pools_[kind].count; ++i) tmpl.Instantiate();
    }
    auto container = [&](PoolKind k) -> engine::Node& { return *poolRoot_->Find(ScenePools::KeyOf(k)); };
    CollectPool(container(PoolKind::WallTile), listBoxObject);
    CollectPool(container(PoolKind::Laser), listLaser);
    CollectPool(container(PoolKind::SlideBarButton), listSlideBarBtn);
    CollectPool(container(PoolKind::SlideBar), listSlideBar);
    CollectPool(container(PoolKind::Rock), listRockObject);
    CollectPool(container(PoolKind::ToxicWater), listToxicWater);
    CollectPool(container(PoolKind::Spike), listSpikeObject);
    CollectPool(container(PoolKind::Teleport), listTeleportObject);
    CollectPool(container(PoolKind::DoorButton), listButtonOpenDoor);
    CollectPool(container(PoolKind::Door), listOpenDoor);
    CollectPool(container(PoolKind::SpiderNet), listSpiderNet);
    CollectPool(container(PoolKind::Bomb), listBombObject);
    CollectPool(container(PoolKind::BombRemote), listBombRemote);
    for (auto* t : listTeleportObject) t->Clear();
    // A skin that already has pictures for layout 1 is taken as set and is not fetched again.
    if (CurrentBlockMapData.Body(1).empty() && currentBlockSkin) CurrentBlockMapData = currentBlockSkin();
}

void MapPreviewer::EnsurePools() {
    if (!poolsBuilt_) BuildPools(ScenePools::FromAssets());
}

// Asking for the capacities builds the pools if that has not happened yet.
LevelCapacities MapPreviewer::Capacities() {
    EnsurePools();
    return pools_.LevelCapacity();
}

// Grid y grows downwards and scene y upwards, so y is turned over. With 10 rows and no offset,
// cell (3, 0) lies at (3, 10) and cell (3, 9) at (3, 1). While a play is attached, its offset and
// row count replace those of `currentMapData`.
engine::Vec3 MapPreviewer::CellToLocal(Vec2Int cell) const {
    engine::Vec3 offset{0, 0, 0};
    int sizeY = currentMapData.SizeY;
    if (const ScenePlay& play = ScenePlay::Get(); play.Attached()) {
        offset = *play.mapOffset;
        sizeY = play.grid->SizeY;
    }
    return {offset.x + float(cell.x), offset.y + float(sizeY - cell.y), 0};
}

// Looks through the whole wall pool; a blast series uses the index made by `BeginBlasts` instead.
BoxObject* MapPreviewer::TileAt(Vec2Int cell) const {
    for (auto* b : listBoxObject)
        if (b->isUsing && b->CurrentPosInMap == cell) return b;
    return nullptr;
}

// ---- Building -------------------------------------------------------------

void MapPreviewer::PreviewMap(const MapData& data) {
    // Without a given state the level is shown at its opening, which the rules work out from the
    // map.
    rules::RuleLevel level;
    rules::RuleState start;
    rules::SetUp(data, level, start);
    PreviewMap(data, level, start);
}

void MapPreviewer::PreviewMap(const MapData& data, const rules::RuleLevel& L, const rules::RuleState& S) {
    EnsurePools();
    // Must be set before anything is placed: `CellToLocal`, `SetupToxic` and
    // `SetupButton_SlideBar` read this copy rather than the `data` argument.
    currentMapData = data;
    NetsChanged();
    Clear(true, false);
    if (GravityObject) GravityObject->SetActive(data.IsGravityReversed);
    std::vector<Vec2Int> teleports;
    // With three or more listed teleports the list decides and teleport codes in the grid are
    // skipped; with two or fewer the grid codes are used.
    const bool listForm = data.listTeleportPos.size() >= 3;
    size_t tileCounter = 0;
    // The fixed scenery, from the level's own codes; what the state says
    // (loose objects, beams, doors, buttons, bars) is shown after it.
    for (int x = 0; x < data.SizeX; ++x)
        for (int y = 0; y < data.SizeY; ++y) {
            // The scan runs down one column before the next. Lasers and bar buttons take pool
            // entries in this order, and the state is later matched to them by number, so swapping
            // the loops would hand them each other's state.
            Vec2Int pos{x, y};
            char16_t code = data.Get(pos);
            engine::Vec3 world = CellToLocal(pos);
            if (code == ZindleData::VAL_BLOCK) {
                while (listBoxObject.size() <= tileCounter)
                    if (!Grow(listBoxObject, PoolKind::WallTile)) break;
                // A full pool costs only this tile: the error is logged and the scan goes on with
                // the other cells.
                if (listBoxObject.size() <= tileCounter) {
                    engine::LogError("LEVEL SETUP: wall tile pool is full");
                    continue;
                }
                BoxObject* box = listBoxObject[tileCounter++];
                box->Bind();
                box->node().SetLocalPosition(world);
                // The same neighbours choose the pictures in `SetupSprite` and the visible edges
                // below; `SetupSpriteAgain` repeats this sequence when a neighbour changes.
                auto n = LookNeighbours(data, pos);
                FlipForGravity(*box, data.IsGravityReversed);
                SetupSprite(box, n.left, n.right, n.top, n.bottom, x, y);
                if (box->leftObject) box->leftObject->SetActive(wall_layout::ShowLeftEdge(n));
                if (box->topObject) box->topObject->SetActive(wall_layout::ShowTopEdge(n));
                if (box->topRightObject) box->topRightObject->SetActive(wall_layout::ShowTopRightCorner(n));
            } else if (IsRockCode(code)) {
                // A rock may start on spikes or in toxic water: both pictures are placed.
                // The spikes under a rock stand on the floor (the ceiling with gravity reversed).
                if (code == ZindleData::VAL_ROCKNSPIKE) SetupSpike(pos, ZindleData::VALS_SPIKE[data.IsGravityReversed ? 0 : 1]);
                if (code == ZindleData::VAL_ROCKNTOXIC) SetupToxic(pos);
            } else if (ZindleData::Matches(ZindleData::VALS_SPIKE, code)) {
                SetupSpike(pos, code);
            } else if (ZindleData::Matches(ZindleData::VALS_LASER, code)) {
                SetupLaser(pos, code);
            } else if (code == ZindleData::VAL_TOXIC) {
                SetupToxic(pos);
            } else if (ZindleData::Matches(ZindleData::VALS_TELEPORT, code) ||
                       ZindleData::Matches(ZindleData::VALS_TELEPORT1, code)) {
                if (!listForm && SetupTeleport(pos, code)) teleports.push_back(pos);
            } else if (ZindleData::Matches(ZindleData::VALS_BUTTON2, code)) {
                SetupButton_SlideBar(pos, code, false);
            } else if (code == ZindleData::VAL_SPIDER_NET) {
                SetupSpiderNet(pos);
            }
        }
    if (listForm) PlaceListTeleports(data, teleports);
    // Which teleport leads to which is the rules': teleport k of the level is
    // the k-th placed.
    for (size_t k = 0; k < L.teleports.size() && k < listTeleportObject.size(); ++k) {
        // `Clear` freed the teleports and each placement takes the first free one, so index k is
        // the k-th placed. A `type` of -1 here means that this one was not placed and gets no
        // partner.
        const int other = L.teleports[k].other;
        if (other >= 0 && size_t(other) < listTeleportObject.size() && listTeleportObject[k]->type != -1)
            listTeleportObject[k]->SetOther(listTeleportObject[size_t(other)]);
    }
    const bool hasOpenDoor = !data.listOpenDoorPos.empty();
    // Doors and their buttons must stand before the state is shown, because the next call counts
    // the ones in use to find their entries.
    if (hasOpenDoor) PlaceDoorsAndButtons(data, L, S);
    PreviewMapNoChangeSprite(data, L, S);
    ShowLevelFrame(data);
    if (const ScenePlay& play = ScenePlay::Get(); play.Attached()) play.previewCompleted(teleports, hasOpenDoor);
}

// Entries 2p and 2p + 1 form pair p, and an unpaired last entry is ignored: 5 positions with 6
// directions give 2 pairs. `teleports` receives the cells in the order placed.
void MapPreviewer::PlaceListTeleports(const MapData& data, std::vector<Vec2Int>& teleports) {
    size_t pairs = std::min(data.listTeleportPos.size(), data.TeleportDirection.size()) / 2;
    for (size_t p = 0; p < pairs; ++p) {
        size_t index = p * 2;
        if (index + 1 >= listTeleportObject.size()) {
            engine::LogError("LEVEL SETUP: teleport pool is full");
            break;
        }
        Teleport* a = listTeleportObject[index];
        Teleport* b = listTeleportObject[index + 1];
        SetupTeleport(a, data.listTeleportPos[index], data.TeleportDirection[index]);
        SetupTeleport(b, data.listTeleportPos[index + 1], data.TeleportDirection[index + 1]);
        // Both ends get the same family, numbered 1 to 4; the fifth pair (p = 4) looks like the
        // first again.
        a->ShowFamily(int(p % 4) + 1);
        b->ShowFamily(int(p % 4) + 1);
        teleports.push_back(data.listTeleportPos[index]);
        teleports.push_back(data.listTeleportPos[index + 1]);
    }
}

// `doors[i]` stands for door i of the rules. A door that found no pool entry stays in the vector
// as null, so the numbers after it do not shift and its button is placed without a link.
void MapPreviewer::PlaceDoorsAndButtons(const MapData& data, const rules::RuleLevel& L, const rules::RuleState& S) {
    std::vector<OpenDoor*> doors;
    static const std::vector<Vec2Int> kNoCells;
    for (size_t i = 0; i < data.listOpenDoorPos.size(); ++i) {
        // A door with no entry in the state list counts as not closed.
        bool isClose = i < data.listOpenDoorStateClose.size() && data.listOpenDoorStateClose[i];
        const bool known = i < L.doors.size() && i < S.doorBlocks.size();
        doors.push_back(SetupOpenDoor(data.listOpenDoorPos[i], data.Get(data.listOpenDoorPos[i]),
                                      known ? L.doors[i].cells : kNoCells, known ? S.doorBlocks[i] : 0, isClose));
    }
    // Each button works the door the rules pair it with.
    for (size_t i = 0; i < data.listButtonOpenDoorPos.size(); ++i) {
        // The code that sets the button's look may be stored at another cell than the button's
        // own; where the second list has an entry, the code is read there.
        Vec2Int letterCell = data.listButtonOpenDoorPos[i];
        if (!data.listButtonOpenDoorPosData.empty() && i < data.listButtonOpenDoorPosData.size())
            letterCell = data.listButtonOpenDoorPosData[i];
        const int d = i < L.doorButtons.size() ? L.doorButtons[i].door : -1;
        SetupButton_OpenDoor(data.listButtonOpenDoorPos[i], data.Get(letterCell),
                             d >= 0 && size_t(d) < doors.size() ? doors[size_t(d)] : nullptr);
    }
}

// Sets rocks and bombs at their present cells once more. It runs last and only in levels with
// doors, after the doors have taken their state.
void MapPreviewer::PlaceAgainAboveDoors() {
    for (auto* r : listRockObject)
        if (r->isUsing) r->SetupPosAgain(CellToLocal(r->CurrentPosInMap), r->CurrentPosInMap);
    for (auto* b : listBombObject)
        if (b->isUsing) b->SetupPosAgain(CellToLocal(b->CurrentPosInMap), b->CurrentPosInMap);
}

// Shows a state without laying the scenery again, so walls, hazards, doors, bars and lasers must
// already stand from a `PreviewMap` of the same level. `data` is the map as it is in that state,
// not necessarily the opening one.
void MapPreviewer::PreviewMapNoChangeSprite(const MapData& data, const rules::RuleLevel& L, const rules::RuleState& S) {
    EnsurePools();
    currentMapData = data;
    NetsChanged();
    Clear(false, true);
    // Redraws the walls around bombed tiles while those tiles still carry the mark it searches by.
    // The loop after it brings back the tiles whose cells are walls in `data`.
    RemoveBlockDone();
    for (auto* box : listBoxObject)
        if (box->IsDeactiveByBomb && data.Get(box->CurrentPosInMap) == ZindleData::VAL_BLOCK) {
            SetupSpriteAgain(box);
            box->Active();
        }
    if (destinationObject)
        for (size_t i = 0; i < data.Data.size(); ++i)
            if (data.Data[i] == ZindleData::VAL_DESTINATION) {
                destinationObject->SetLocalPosition(CellToLocal(L.PosOf(int(i))));
                destinationObject->SetActive(true);
                // Stops at the first destination in index order, as there is one node to show it
                // with.
                break;
            }
    // Puts object number k of the rules into pool entry k, growing the pool until that entry
    // exists. A newly grown bomb needs `Init` before its first placement. Null means the pool may
    // not grow, and the object is then not shown.
    auto place = [&]<typename T>(std::vector<T*>& pool, PoolKind kind, size_t k, int cell) -> T* {
        while (pool.size() <= k) {
            T* grown = Grow(pool, kind);
            if (!grown) return nullptr;
            if constexpr (std::is_same_v<T, BombObject>) grown->Init();
        }
        T* o = pool[k];
        const Vec2Int pos = L.PosOf(cell);
        o->SetupPos(CellToLocal(pos), pos);
        return o;
    };
    // A rock that is gone has cell -1 and is skipped, but its number stays taken: with {12, -1,
    // 30} the rock at cell 30 is still entry 2. Bombs work the same way.
    for (size_t k = 0; k < S.rocks.size(); ++k)
        if (S.rocks[k] >= 0) place(listRockObject, PoolKind::Rock, k, S.rocks[k]);
    for (size_t k = 0; k < S.bombs.size(); ++k)
        if (S.bombs[k] >= 0) place(listBombObject, PoolKind::Bomb, k, S.bombs[k]);
    // `remoteAt` belongs to the fixed level and still names a remote that has been used; the code
    // in `data` tells whether it is there now.
    for (size_t cell = 0; cell < L.remoteAt.size() && cell < data.Data.size(); ++cell) {
        const int r = L.remoteAt[cell];
        if (r < 0 || data.Data[cell] != ZindleData::VAL_BOMB_REMOTE) continue;
        BombRemote* remote = place(listBombRemote, PoolKind::BombRemote, size_t(r), int(cell));
        if (!remote) continue;
        // Runs after the bombs are placed, as that may have grown their pool. Entries the pool
        // does not reach are left out.
        for (int b : L.remoteBombs[size_t(r)])
            if (size_t(b) < listBombObject.size()) remote->bombObjects.push_back(listBombObject[size_t(b)]);
    }
    // Door buttons and doors by their number among those the level placed.
    size_t k = 0;
    for (auto* b : listButtonOpenDoor) {
        // A button destroyed by a blast still counts, or the ones after it would take the wrong
        // flags. Flags 5 (bits 0 and 2) mean in use and pressed.
        if (!(b->isUsing || b->IsDeactiveByBomb) || k >= S.doorButtons.size()) continue;
        const uint8_t f = S.doorButtons[k++];
        b->RestoreState(f & 1, f & 2, f & 4);
    }
    k = 0;
    for (auto* d : listOpenDoor) {
        // The state holds the number of cells each door closes now, and that number alone restores
        // it.
        if (!d->isUsing || k >= S.doorBlocks.size()) continue;
        d->RestoreState(S.doorBlocks[k++]);
    }
    k = 0;
    for (auto* bar : listSlideBar) {
        if (!bar->isUsing || k >= S.bars.size()) continue;
        const uint8_t f = S.bars[k++];
        // Bit 0 picks the position and bit 1 says whether the bar may change: flags 3 give
        // position 2, free to change, and flags 0 give position 1, fixed.
        bar->RestoreState(f & 1 ? 2 : 1, f & 2);
    }
    k = 0;
    for (auto* b : listSlideBarBtn) {
        if (!b->isUsing || k >= S.barButtons.size()) continue;
        const uint8_t f = S.barButtons[k++];
        b->RestoreState(f & 1, f & 2);
    }
    // Each beam lights the cells the state counts (bars first: a beam ending
    // against one is drawn shorter).
    k = 0;
    for (auto* l : listLaser) {
        if (!l->isUsing) continue;
        // A laser with no entry in the state is shown with no lit cells. Unused lasers are skipped
        // without advancing k, which keeps the numbers those of the rules.
        l->ShowLit(k < S.laserCount.size() ? S.laserCount[k] : 0);
        ++k;
    }
    if (!data.listOpenDoorPos.empty()) PlaceAgainAboveDoors();
}

// The destination, rocks, bombs and remotes are cleared on any call. `all` adds the fixed scenery,
// and `isUndo` keeps the slide bar buttons, which showing a state needs in place to restore them
// by number.
void MapPreviewer::Clear(bool all, bool isUndo) {
    if (destinationObject) destinationObject->SetActive(false);
    for (auto* r : listRockObject) r->Deactive();
    for (auto* b : listBombObject) b->Deactive();
    for (auto* r : listBombRemote) r->Deactive();
    if (all) {
        if (GravityObject) GravityObject->SetActive(false);
        for (auto* b : listBoxObject) b->Deactive();
        for (auto* t : listToxicWater) t->node().SetActive(false);
        for (auto* s : listSpikeObject) s->Clear();
        for (auto* t : listTeleportObject) t->Clear();
        for (auto* b : listButtonOpenDoor) b->Clear();
        for (auto* d : listOpenDoor) d->Clear();
        for (auto* l : listLaser) l->Deactive();
        for (auto* s : listSlideBar) s->Deactive();
        for (auto* n : listSpiderNet) n->Deactive();
    }
    if (!isUndo)
        for (auto* b : listSlideBarBtn) b->Deactive();
}

// The swap works together with `FlipForGravity`. In a reversed level, a wall with open space below
// counts as open on top and gets a top edge, which the flip then draws underneath. Doing one
// without the other puts edges on the wrong side.
wall_layout::Neighbours MapPreviewer::LookNeighbours(const MapData& data, Vec2Int cell) {
    auto n = wall_layout::FlatNeighbours(data, cell);
    // With gravity reversed the tile is drawn upside down: its surface grows underneath.
    if (data.IsGravityReversed) std::swap(n.top, n.bottom);
    return n;
}

void MapPreviewer::FlipForGravity(BoxObject& box, bool reversed) {
    box.node().transform.localScale.y = reversed ? -1.f : 1.f;
}

void MapPreviewer::ShowLevelFrame(const MapData& data) {
    // The background turns over with gravity; the marker sits above the level's top row.
    for (auto* img : backgroundImage)
        if (img) img->flipY = data.IsGravityReversed;
    // The marker is centred over the top row: with 9 columns it stands at column 4, 1.2 cells
    // above that row's centre.
    if (GravityObject && data.IsGravityReversed) {
        engine::Vec3 topLeft = CellToLocal({0, 0});
        engine::Vec3 topRight = CellToLocal({data.SizeX - 1, 0});
        GravityObject->SetLocalPosition({(topLeft.x + topRight.x) / 2, topLeft.y + 1.2f, 0});
    }
    if (CameraShake::Instance) {
        // The camera receives the centres of two opposite corner cells in world space, so the
        // previewer's own transform is taken into account.
        engine::Vec3 a = node().TransformPoint(CellToLocal({0, 0}));
        engine::Vec3 b = node().TransformPoint(CellToLocal({data.SizeX - 1, data.SizeY - 1}));
        CameraShake::Instance->FrameLevel(a, b);
    }
}

// Takes neighbours that `LookNeighbours` has already turned for gravity; passing raw ones would
// misplace the edges of a reversed level. `xPos` and `yPos` are the grid cell.
void MapPreviewer::SetupSprite(BoxObject* box, bool left, bool right, bool top, bool bot, int xPos, int yPos) {
    if (!box) return;
    box->Bind();
    const BlockMapData& skin = CurrentBlockMapData;
    wall_layout::Neighbours n{left, right, top, bot};
    if (box->leftCornerObject) box->leftCornerObject->SetActive(false);
    if (box->botLeft) box->botLeft->sprite = skin.BotLeftCorner;
    if (box->topRight) box->topRight->sprite = skin.TopRightCorner;
    if (box->topSprite) {
        switch (wall_layout::ChooseTop(n)) {
            case wall_layout::TopPiece::TopLeft: box->topSprite->sprite = skin.TopLeft; break;
            case wall_layout::TopPiece::TopMid: box->topSprite->sprite = skin.TopMid; break;
            case wall_layout::TopPiece::TopRight: box->topSprite->sprite = skin.TopRight; break;
        }
    }
    if (box->leftSprite) {
        switch (wall_layout::ChooseLeft(n)) {
            case wall_layout::LeftPiece::LeftMid: box->leftSprite->sprite = skin.LeftMid; break;
            case wall_layout::LeftPiece::LeftTop: box->leftSprite->sprite = skin.LeftTop; break;
            case wall_layout::LeftPiece::LeftBot: box->leftSprite->sprite = skin.LeftBot; break;
        }
    }
    int layout = wall_layout::LayoutNumber(n);
    // The body is picked at random, but only when the layout number changes. A redraw with the
    // same neighbours keeps its picture, so walls do not flicker when something nearby is blasted.
    if (layout != box->LastState) {
        box->LastState = layout;
        const auto& bodies = skin.Body(layout);
        if (box->bodySprite) {
            if (bodies.empty()) {
                box->bodySprite->sprite.clear();
            } else {
                // Without a current world there is no random source, and the first picture of the
                // list is used.
                auto* w = engine::World::Current();
                int pick = w ? w->Rand().Range(0, int(bodies.size())) : 0;
                box->bodySprite->sprite = bodies[size_t(pick)];
            }
        }
    }
    if (box->leftCornerObject) box->leftCornerObject->SetActive(wall_layout::ShowBottomLeftCorner(n));
    // Skin pictures carry their own colours; without a skin the plain tile keeps its tint.
    for (engine::SpriteRenderer* sr : {box->bodySprite, box->topSprite, box->leftSprite, box->topRight, box->botLeft})
        if (sr && !sr->sprite.empty()) sr->color = {255, 255, 255, 255};
    box->SetupPos(xPos, yPos);
}

// While a play is attached the neighbours come from its live grid, where blasted cells are already
// changed; otherwise from the map last previewed.
void MapPreviewer::SetupSpriteAgain(BoxObject* boxObj) {
    if (!boxObj) return;
    const ScenePlay& play = ScenePlay::Get();
    const MapData& grid = play.Attached() ? *play.grid : currentMapData;
    boxObj->Bind();
    auto n = LookNeighbours(grid, boxObj->CurrentPosInMap);
    FlipForGravity(*boxObj, grid.IsGravityReversed);
    if (boxObj->leftObject) boxObj->leftObject->SetActive(wall_layout::ShowLeftEdge(n));
    if (boxObj->topObject) boxObj->topObject->SetActive(wall_layout::ShowTopEdge(n));
    if (boxObj->topRightObject) boxObj->topRightObject->SetActive(wall_layout::ShowTopRightCorner(n));
    SetupSprite(boxObj, n.left, n.right, n.top, n.bottom, boxObj->CurrentPosInMap.x, boxObj->CurrentPosInMap.y);
}

// Lets callers pass the four cells around a blasted tile unchecked: cells that are not walls in
// the grid, or have no tile in use, are left alone.
void MapPreviewer::SetupSpriteAgain(Vec2Int pos) {
    const ScenePlay& play = ScenePlay::Get();
    const MapData& grid = play.Attached() ? *play.grid : currentMapData;
    if (grid.Get(pos) != ZindleData::VAL_BLOCK) return;
    if (BoxObject* box = TileAt(pos)) SetupSpriteAgain(box);
}

// ---- Placement ------------------------------------------------------------

void MapPreviewer::SetupSpike(Vec2Int pos, char16_t val) {
    // A spike is free when its node is inactive. If the pool is full and may not grow, the spike
    // is left out without a message.
    SpikeObject* spike = nullptr;
    for (auto* s : listSpikeObject)
        if (!s->node().ActiveSelf()) { spike = s; break; }
    if (!spike) spike = Grow(listSpikeObject, PoolKind::Spike);
    if (spike) spike->Setup(CellToLocal(pos), val);
}

void MapPreviewer::SetupLaser(Vec2Int pos, char16_t val) {
    // Takes the first free entry; after a full clear this fills the pool from the front, which
    // keeps the lasers in the order of the scan.
    Laser* laser = nullptr;
    for (auto* l : listLaser)
        if (!l->isUsing) { laser = l; break; }
    if (!laser) laser = Grow(listLaser, PoolKind::Laser);
    if (laser) laser->Setup(CellToLocal(pos), pos, val);
}

void MapPreviewer::SetupToxic(Vec2Int pos) {
    Toxic* toxic = nullptr;
    for (auto* t : listToxicWater)
        if (!t->node().ActiveSelf()) { toxic = t; break; }
    if (!toxic) toxic = Grow(listToxicWater, PoolKind::ToxicWater);
    if (!toxic) return;
    toxic->node().SetLocalPosition(CellToLocal(pos));
    toxic->node().SetActive(true);
    // Reads the neighbour from the map, not from the pool, so it does not matter that the pool to
    // the right has not been placed yet.
    char16_t right = currentMapData.Get(pos + kRight);
    if (right == ZindleData::VAL_TOXIC) toxic->TurnOnRightMask();
    else toxic->TurnOffRightMask();
}

void MapPreviewer::SetupTeleport(Teleport* tele, Vec2Int pos, char16_t val) {
    if (tele) tele->Setup(CellToLocal(pos), pos, val, 1);
}

Teleport* MapPreviewer::SetupTeleport(Vec2Int pos, char16_t val) {
    Teleport* tele = nullptr;
    for (auto* t : listTeleportObject)
        if (t->type == -1) { tele = t; break; }
    if (!tele) tele = Grow(listTeleportObject, PoolKind::Teleport);
    if (!tele) {
        engine::LogError("LEVEL SETUP: teleport pool is full");
        return nullptr;
    }
    // The last argument tells which of the two code tables the letter came from; teleports from
    // the list form pass 1 instead.
    tele->Setup(CellToLocal(pos), pos, val, ZindleData::Matches(ZindleData::VALS_TELEPORT, val) ? 1 : 2);
    return tele;
}

// Returns null when the pool is full, which `PlaceDoorsAndButtons` stores to keep its numbering.
// `closedCells` comes from the rule state, and `isClose` from the level's own list.
OpenDoor* MapPreviewer::SetupOpenDoor(Vec2Int pos, char16_t val, const std::vector<Vec2Int>& cells, int closedCells,
                                      bool isClose) {
    OpenDoor* door = nullptr;
    for (auto* d : listOpenDoor)
        if (!d->node().ActiveSelf()) { door = d; break; }
    if (!door) door = Grow(listOpenDoor, PoolKind::Door);
    if (!door) {
        engine::LogError("LEVEL SETUP: door pool is full");
        return nullptr;
    }
    door->Setup(CellToLocal(pos), pos, val, cells, closedCells, isClose);
    return door;
}

void MapPreviewer::SetupButton_OpenDoor(Vec2Int pos, char16_t val, OpenDoor* door) {
    OpenDoor_Button* button = nullptr;
    for (auto* b : listButtonOpenDoor)
        if (!b->node().ActiveSelf()) { button = b; break; }
    if (!button) button = Grow(listButtonOpenDoor, PoolKind::DoorButton);
    if (!button) {
        engine::LogError("LEVEL SETUP: door button pool is full");
        return;
    }
    button->Setup(CellToLocal(pos), pos, val);
    // The button stays placed without a link when its door is missing, not in use or already taken
    // by another button.
    if (!door || !door->isUsing || door->isUsed) return;
    // A door and its button share a colour band and glyph, counted in joining order.
    int pair = 0;
    // Counts the linked doors that stand before this one in the pool. If the first is linked and
    // the second is not, the third gets 1.
    for (auto* o : listOpenDoor) {
        if (o == door) break;
        if (o->isUsing && o->isUsed) ++pair;
    }
    door->SetDoorForButton();
    button->SetupOpenDoor(&door->node());
    door->SetLook(pair);
    button->SetLook(pair);
}

// Links the new button to all bars of the level, so one button works every bar. The bars are set
// up again for each button, with the same values. With `isUndo` the button is placed and the bars
// are left alone.
void MapPreviewer::SetupButton_SlideBar(Vec2Int pos, char16_t val, bool isUndo) {
    SlideBar_Button* button = nullptr;
    for (auto* b : listSlideBarBtn)
        if (!b->isUsing) { button = b; break; }
    if (!button) button = Grow(listSlideBarBtn, PoolKind::SlideBarButton);
    if (!button) return;
    button->Setup(CellToLocal(pos), pos, val);
    if (isUndo) return;
    const MapData& data = currentMapData;
    // Positions come in twos, the bar's first cell and its next, so 5 positions with 3 direction
    // flags give 2 bars.
    size_t bars = std::min(data.listSlideBarDirectionHorzontal.size(), data.listSlideBarPos.size() / 2);
    for (size_t k = 0; k < bars; ++k) {
        while (listSlideBar.size() <= k)
            if (!Grow(listSlideBar, PoolKind::SlideBar)) break;
        if (listSlideBar.size() <= k) break;
        SlideBar* bar = listSlideBar[k];
        button->SetupSlideBar(&bar->node());
        bar->Setup(data.listSlideBarPos[2 * k], data.listSlideBarPos[2 * k + 1], data.listSlideBarDirectionHorzontal[k]);
    }
}

void MapPreviewer::SetupSpiderNet(Vec2Int pos) {
    SpiderNet* net = nullptr;
    for (auto* n : listSpiderNet)
        if (!n->isUsing) { net = n; break; }
    if (!net) net = Grow(listSpiderNet, PoolKind::SpiderNet);
    if (net) net->Setup(CellToLocal(pos), pos);
}

// ---- Explosions -----------------------------------------------------------

void MapPreviewer::RemoveBlock(Vec2Int pos) {
    // Inside a blast series the tile is found through the index. The index is as old as
    // `BeginBlasts`, so use and cell are checked again before the tile is taken out, and the tile
    // is noted for `EndBlasts`.
    if (blasting_) {
        if (auto it = boxesAt_.find(CellKey(pos)); it != boxesAt_.end())
            for (auto* b : it->second)
                if (b->isUsing && b->CurrentPosInMap == pos) {
                    b->DeactiveByBomb();
                    bombedBoxes_.push_back(b);
                }
        return;
    }
    for (auto* b : listBoxObject)
        if (b->isUsing && b->CurrentPosInMap == pos) b->DeactiveByBomb();
}

void MapPreviewer::RemoveBlockDone() {
    // During a remote's blasts the walls around are set up once, at the end.
    if (blasting_) return;
    // Goes over the tiles still marked as bombed, including those of earlier moves, and lets the
    // walls beside them grow new edges.
    const Vec2Int around[4] = {kUp, kDown, kLeft, kRight};
    for (auto* b : listBoxObject)
        if (b->IsDeactiveByBomb)
            for (Vec2Int d : around) SetupSpriteAgain(b->CurrentPosInMap + d);
}

// Opens a blast series. It must be closed with `EndBlasts`: until then `RemoveBlockDone` does
// nothing and repeated flashes on a cell are dropped.
void MapPreviewer::BeginBlasts() {
    blasting_ = true;
    boxesAt_.clear();
    bombedBoxes_.clear();
    shownBlasts_.clear();
    for (auto* b : listBoxObject)
        if (b->isUsing) boxesAt_[CellKey(b->CurrentPosInMap)].push_back(b);
}

// Redraws around the tiles bombed in this series alone. The grid must already have their cells
// changed, as the neighbours' new edges are read from it.
void MapPreviewer::EndBlasts() {
    blasting_ = false;
    const Vec2Int around[4] = {kUp, kDown, kLeft, kRight};
    for (auto* b : bombedBoxes_)
        for (Vec2Int d : around) SetupSpriteAgain(b->CurrentPosInMap + d);
    boxesAt_.clear();
    bombedBoxes_.clear();
    shownBlasts_.clear();
}

// Takes a door button at this cell out of use. It still counts when a state is shown, so the
// numbers of the other buttons hold.
void MapPreviewer::CheckExplore(Vec2Int pos) {
    for (auto* b : listButtonOpenDoor)
        if (b->isUsing && b->PosInMap == pos) b->DeactiveByBomb();
}

// Outside a blast series nothing is remembered, and repeated calls for one cell flash again.
void MapPreviewer::ShowExplore(Vec2Int cell) {
    // Neighbouring blasts share cells: each cell's flash is shown once.
    if (blasting_ && !shownBlasts_.insert(CellKey(cell)).second) return;
    if (showExploreEffect) showExploreEffect(node().TransformPoint(CellToLocal(cell)));
}

// ---- Queries --------------------------------------------------------------

bool MapPreviewer::CheckMove(Vec2Int posTemp, Vec2Int direction) const {
    // One bar in use that refuses the step is enough to refuse it; with no bars the answer is
    // true.
    for (auto* bar : listSlideBar)
        if (bar->isUsing && !bar->CheckMove(posTemp, direction)) return false;
    return true;
}

// Builds a row-by-row array with one net per cell, so that `NetAt` need not search the pool. Nets
// outside the map go to a list of their own. A second net in one cell is not stored but sets
// `netsShareCells_`, which makes the effect check look at all nets instead.
void MapPreviewer::IndexNets() const {
    netsIndexed_ = true;
    netHoldersKnown_ = false;  // nets elsewhere hold other objects
    netsInUse_ = 0;
    netsShareCells_ = false;
    // A negative size would turn into a huge one when converted to `size_t`, so it counts as 0.
    netIndexSizeX_ = std::max(currentMapData.SizeX, 0);
    netIndexSizeY_ = std::max(currentMapData.SizeY, 0);
    netAt_.assign(size_t(netIndexSizeX_) * size_t(netIndexSizeY_), nullptr);
    netsOffGrid_.clear();
    for (auto* n : listSpiderNet) {
        if (!n || !n->isUsing) continue;
        ++netsInUse_;
        const Vec2Int p = n->PosInMap;
        if (p.x < 0 || p.y < 0 || p.x >= netIndexSizeX_ || p.y >= netIndexSizeY_) {
            netsOffGrid_.push_back(n);
            continue;
        }
        SpiderNet*& slot = netAt_[size_t(p.y) * size_t(netIndexSizeX_) + size_t(p.x)];
        if (slot) netsShareCells_ = true;
        else slot = n;
    }
}

// Rebuilds the index when it is marked stale or the map's size differs from the indexed one.
// Callers that read `netsInUse_`, `netsShareCells_` or the holder list must come through here
// first.
SpiderNet* MapPreviewer::NetAt(Vec2Int pos) const {
    if (!netsIndexed_ || netIndexSizeX_ != currentMapData.SizeX || netIndexSizeY_ != currentMapData.SizeY) IndexNets();
    if (netsInUse_ == 0) return nullptr;
    if (pos.x >= 0 && pos.y >= 0 && pos.x < netIndexSizeX_ && pos.y < netIndexSizeY_) {
        if (SpiderNet* n = netAt_[size_t(pos.y) * size_t(netIndexSizeX_) + size_t(pos.x)]) return n;
    }
    for (auto* n : netsOffGrid_)
        if (n->IsTouchNet(pos)) return n;
    return nullptr;
}

bool MapPreviewer::CheckSpiderNet(const std::vector<Vec2Int>& listSnakePos) const {
    for (const auto& p : listSnakePos)
        if (CheckSpiderNet(p)) return true;
    return false;
}

bool MapPreviewer::CheckSpiderNet(Vec2Int pos) const { return NetAt(pos) != nullptr; }

void MapPreviewer::CheckSpiderNetEffect(const std::vector<Vec2Int>& listSnakePos) {
    NetAt({0, 0});  // brings the index up to date
    if (netsInUse_ == 0) return;
    // `NetAt` gives just the first net of a cell, so with shared cells the others would stay
    // still; each net is asked itself instead.
    if (netsShareCells_) {
        for (auto* n : listSpiderNet)
            if (n->isUsing &&
                std::any_of(listSnakePos.begin(), listSnakePos.end(), [&](Vec2Int p) { return n->IsTouchNet(p); }))
                n->ShowEffect();
        return;
    }
    // Each net touched fires once, however many of the cells touch it.
    std::vector<SpiderNet*> touched;
    for (const auto& p : listSnakePos)
        if (SpiderNet* n = NetAt(p); n && std::find(touched.begin(), touched.end(), n) == touched.end())
            touched.push_back(n);
    for (auto* n : touched) n->ShowEffect();
}

void MapPreviewer::CheckSpiderNetEffect(Vec2Int pos) {
    if (SpiderNet* n = NetAt(pos)) n->ShowEffect();
}

void MapPreviewer::CheckRockSpiderNet() {
    // Comes before the holder list is tested, because a rebuilt index also declares that list
    // unknown.
    NetAt({0, 0});
    if (netsInUse_ == 0) return;  // most levels: nothing to look at
    // Rocks and bombs are searched in full once per index. After that the list is kept up by
    // `NoteObjectCell` and by the pruning below.
    if (!netHoldersKnown_) {
        netHolders_.clear();
        netHolderSet_.clear();
        for (auto* r : listRockObject)
            if (r->isUsing && NetAt(r->CurrentPosInMap) && netHolderSet_.insert(r).second) netHolders_.push_back(r);
        for (auto* b : listBombObject)
            if (b->isUsing && NetAt(b->CurrentPosInMap) && netHolderSet_.insert(b).second) netHolders_.push_back(b);
        netHoldersKnown_ = true;
    }
    // Every object in use in a net fires its net once, as a look at every
    // rock and bomb would; objects that left their net are dropped here.
    size_t kept = 0;
    // Packs the list in place: `kept` never passes `i`, so no unread entry is overwritten. A
    // dropped object also leaves the set, or it could not be added again when it meets another
    // net.
    for (size_t i = 0; i < netHolders_.size(); ++i) {
        LooseObject* o = netHolders_[i];
        SpiderNet* net = o->isUsing ? NetAt(o->CurrentPosInMap) : nullptr;
        if (!net) {
            netHolderSet_.erase(o);
            continue;
        }
        netHolders_[kept++] = o;
        net->ShowEffect();
    }
    netHolders_.resize(kept);
}

// To be called when an object has a new cell; otherwise a net it enters is missed. While the
// holders are unknown there is nothing to add, as the next check searches all objects anyway.
void MapPreviewer::NoteObjectCell(LooseObject* object) {
    if (!object || !netHoldersKnown_ || !NetAt(object->CurrentPosInMap)) return;
    if (netHolderSet_.insert(object).second) netHolders_.push_back(object);
}

// Each call shows one trace of the beams: it moves to the next `BeamsLooked` event and uses the
// changes up to the one after. With events BeamsLooked, BeamChanged (a 0, b 3), BeamsLooked, the
// first call gives laser 0 three lit cells and leaves the cursor at index 2. New step events need
// the cursor back at 0, or their first traces are skipped.
void MapPreviewer::ShowBeams(bool isFirstTime, int source) {
    using K = rules::EventKind;
    if (!stepEvents) {
        // No step to show: the beams keep what they light.
        for (auto* l : listLaser) l->Check(isFirstTime, source, int(l->listLaserBlock.size()));
        RelightCrossings();
        return;
    }
    const rules::Events& ev = *stepEvents;
    size_t i = beamCursor;
    while (i < ev.size() && ev[i].kind != K::BeamsLooked) ++i;
    // The step holds no further trace, so the beams stay as they are.
    if (i == ev.size()) {
        beamCursor = i;
        return;
    }
    const size_t look = i;
    for (++i; i < ev.size() && ev[i].kind != K::BeamsLooked; ++i) {}
    beamCursor = i;
    int k = 0;
    for (auto* l : listLaser) {
        if (!l->isUsing) continue;
        // A beam without an event in this trace keeps its length; if it has several, the last one
        // counts. `k` numbers the lasers in use, as the events do.
        int count = int(l->listLaserBlock.size());
        for (size_t j = look + 1; j < i; ++j)
            if (ev[j].kind == K::BeamChanged && ev[j].a == k) count = ev[j].b;
        ++k;
        l->Check(isFirstTime, source, count);
    }
    RelightCrossings();
}

// A source of -1 marks the first showing and is passed on as such.
void MapPreviewer::CheckObjects(int source) { ShowBeams(source == -1, source); }

void MapPreviewer::CheckObjectsDropCompleted() { ShowBeams(false, -1); }

void MapPreviewer::RelightCrossings() {
    // Where two beams cross, a later beam going dark must not darken the cell
    // the other still lights.
    const ScenePlay& play = ScenePlay::Get();
    if (!play.Attached()) return;
    // Lights again just the lit cells that the grid now holds as free; a cell holding anything
    // else is left as it is.
    for (auto* l : listLaser)
        if (l->isUsing)
            for (const auto& cell : l->listLaserBlock)
                if (play.grid->Get(cell) == ZindleData::VAL_FREE) play.setLaser(cell);
}

void MapPreviewer::MoveObjects(float t) {
    for (auto* l : listLaser) l->UpdateVisual(t, 1);
}

void MapPreviewer::DropObject(float t, int source) {
    for (auto* l : listLaser) l->UpdateVisual(t, source);
}

// Asking also prunes: objects that are no longer in use or have stopped changing leave their list,
// so a finished one is not tested again.
bool MapPreviewer::IsBusy() const {
    // Each list drops what has ended; the pooled objects live as long as the scene.
    auto busy = [](auto& list, auto changing) {
        std::erase_if(list, [&](auto* o) { return !(o->isUsing && changing(*o)); });
        return !list.empty();
    };
    // While a door is still changing the bars are not looked at; their list is pruned on a later
    // call.
    return busy(changingDoors_, [](const OpenDoor& d) { return d.IsChanging(); }) ||
           busy(changingBars_, [](const SlideBar& s) { return s.IsSliding(); });
}

// ---- Skins ----------------------------------------------------------------

void MapPreviewer::ResetBlocksForChangeSkin() {
    if (currentBlockSkin) CurrentBlockMapData = currentBlockSkin();
    for (auto* b : listBoxObject) b->LastState = -1;
}

// Without a source for the picture the backdrops stay as they are; entries that are null are
// skipped.
void MapPreviewer::OnBackgroundChanged() {
    if (!currentBackgroundSprite) return;
    std::string sprite = currentBackgroundSprite();
    for (auto* img : backgroundImage)
        if (img) {
            img->sprite = sprite;
            // No picture: no backdrop at all rather than a blank sheet over the sky colour.
            img->node().SetActive(!sprite.empty());
        }
}
