#pragma once
// The level scene builder: turns a level description into its visible scene
// (wall tiles, the portal, every mechanism object) from pools it reuses from
// level to level, and hosts the scene-wide queries the rules use.
#include <algorithm>
#include <functional>
#include <string>
#include <unordered_set>
#include <unordered_map>
#include <vector>

#include "core/LevelFile.h"
#include "core/MapData.h"
#include "mechanisms/LevelSides.h"
#include "rules/Rules.h"
#include "engine/Components.h"
#include "engine/Node.h"
#include "scene/BlockMapData.h"
#include "scene/ScenePools.h"
#include "scene/WallLayout.h"

class BoxObject;
class Laser;
class SlideBar_Button;
class SlideBar;
class RockObject;
class Toxic;
class SpikeObject;
class Teleport;
class OpenDoor_Button;
class OpenDoor;
class SpiderNet;
class BombObject;
class BombRemote;
class LooseObject;

class MapPreviewer : public engine::ComponentT<MapPreviewer>, public MechanismScene {
public:
    static MapPreviewer* Instance;

    engine::Node* boxObject = nullptr;
    engine::Node* destinationObject = nullptr;
    // Pools: the first entry of each is the template for new ones. A hidden
    // or unused entry is free; pools are never shrunk.
    std::vector<BoxObject*> listBoxObject;
    std::vector<Laser*> listLaser;
    std::vector<SlideBar_Button*> listSlideBarBtn;
    std::vector<SlideBar*> listSlideBar;
    std::vector<RockObject*> listRockObject;
    std::vector<Toxic*> listToxicWater;
    std::vector<SpikeObject*> listSpikeObject;
    std::vector<Teleport*> listTeleportObject;
    std::vector<OpenDoor_Button*> listButtonOpenDoor;
    std::vector<OpenDoor*> listOpenDoor;
    std::vector<SpiderNet*> listSpiderNet;
    std::vector<BombObject*> listBombObject;
    std::vector<BombRemote*> listBombRemote;
    BlockMapData CurrentBlockMapData;
    std::string SpriteBtnSlideBar_UpDown = "Sprites/slidebar_button_updown.svg";
    std::string SpriteBtnSlideBar_LeftRight = "Sprites/slidebar_button_leftright.svg";
    std::string SpriteBtnSlideBarActivated_UpDown = "Sprites/slidebar_button_updown_on.svg";
    std::string SpriteBtnSlideBarActivated_LeftRight = "Sprites/slidebar_button_leftright_on.svg";
    engine::Node* GravityObject = nullptr;
    std::vector<engine::SpriteRenderer*> backgroundImage;
    MapData currentMapData;

    // Where the skins come from; the skin manager plugs itself in here.
    std::function<BlockMapData()> currentBlockSkin;
    std::function<std::string()> currentBackgroundSprite;
    // Shows the explosion effect at a world point; the effects manager plugs in here.
    std::function<void(engine::Vec3)> showExploreEffect;

    void Awake() override;
    ~MapPreviewer() override;

    // Creates the pools with the configured sizes (the scene's start-up step;
    // a builder used without it builds them from the scene configuration asset).
    void BuildPools(const ScenePools& config);
    bool HasPools() const { return poolsBuilt_; }
    const ScenePools& Pools() const { return pools_; }
    // How many teleports, doors and door buttons one level may use, for the
    // level reader (pools that may grow set no limit).
    LevelCapacities Capacities();

    // Building.
    // A new level: its fixed scenery from the level's codes, then `state`
    // (the rules' opening) as the partial rebuild shows it. The scene traces
    // nothing itself: beams, door bars and what lies where are the state's,
    // and the grid the play holds is the state's too.
    void PreviewMap(const MapData& data, const rules::RuleLevel& level, const rules::RuleState& state);
    // The same for a tool that builds a scene alone, from the level's opening.
    void PreviewMap(const MapData& data);
    // Restart and undo: the scene shows `state` exactly, keeping the fixed
    // scenery. Every object of the state is drawn by the pooled object of the
    // same number (rocks, bombs, remote triggers and what each sets off,
    // beams, doors, buttons, slide bars), so the pools keep the order the
    // rules number them in.
    void PreviewMapNoChangeSprite(const MapData& grid, const rules::RuleLevel& level, const rules::RuleState& state);
    void Clear(bool all, bool isUndo);
    bool hasBlockAt(int left, const MapData& data) const { return wall_layout::HasBlockAt(left, data); }
    void SetupSprite(BoxObject* box, bool left, bool right, bool top, bool bot, int xPos, int yPos);
    void SetupSpriteAgain(BoxObject* boxObj);
    void SetupSpriteAgain(Vec2Int pos);

    // Placement, one per kind.
    void SetupSpike(Vec2Int pos, char16_t val);
    void SetupLaser(Vec2Int pos, char16_t val);
    void SetupToxic(Vec2Int pos);
    void SetupTeleport(Teleport* tele, Vec2Int pos, char16_t val);
    Teleport* SetupTeleport(Vec2Int pos, char16_t val);
    void SetupButton_OpenDoor(Vec2Int pos, char16_t val, OpenDoor* door);
    void SetupButton_SlideBar(Vec2Int pos, char16_t val, bool isUndo);
    OpenDoor* SetupOpenDoor(Vec2Int pos, char16_t val, const std::vector<Vec2Int>& cells, int closedCells, bool isClose);
    void SetupSpiderNet(Vec2Int pos);

    // Explosions.
    void RemoveBlock(Vec2Int pos) override;
    void RemoveBlockDone() override;
    // Around a remote's blasts: cells index the boxes and bombs, so each blast
    // costs its nine cells however many objects the level holds.
    void BeginBlasts() override;
    void EndBlasts() override;
    void CheckExplore(Vec2Int pos) override;
    void ShowExplore(Vec2Int cell) override;

    // Slide bars: false when a bar in use stops a movement in `direction` into `posTemp`.
    bool CheckMove(Vec2Int posTemp, Vec2Int direction) const override;

    // Spider nets. Looked up by cell: the falls ask about every cell they pass.
    // A net placed, moved or hidden says so here.
    void NetsChanged() override { netsIndexed_ = false; }
    SpiderNet* NetAt(Vec2Int pos) const;
    bool CheckSpiderNet(const std::vector<Vec2Int>& listSnakePos) const;
    bool CheckSpiderNet(Vec2Int pos) const;
    void CheckSpiderNetEffect(const std::vector<Vec2Int>& listSnakePos);
    void CheckSpiderNetEffect(Vec2Int pos);
    void CheckRockSpiderNet();
    // A rock or bomb took a cell or came into use.
    void NoteObjectCell(LooseObject* object) override;

    // Laser fan-outs.
    // The play's looks at the beams: each shows the rules' trace of the same
    // turn from `stepEvents` (none: each keeps what it lights).
    void CheckObjects(int source);
    void CheckObjectsDropCompleted() override;
    const rules::Events* stepEvents = nullptr;
    size_t beamCursor = 0;
    void ShowBeams(bool isFirstTime, int source);
    void MoveObjects(float t);
    void DropObject(float t, int source) override;

    // Skin notices.
    void ResetBlocksForChangeSkin();
    void OnBackgroundChanged();

    // True while a door or slide-bar routine is running (tools wait for it).
    // Asked every frame: it looks only at those whose change was shown.
    bool IsBusy() const;
    void ShowingChange(OpenDoor* door) { Note(changingDoors_, door); }
    void ShowingChange(SlideBar* bar) { Note(changingBars_, bar); }

    // Local position of a cell: (mapOffset.x + x, mapOffset.y + SizeY - y).
    engine::Vec3 CellToLocal(Vec2Int cell) const override;
    LooseObject* ObjectHeldAt(Vec2Int cell, bool* isRock) const override;
    const std::string& SlideBarButtonSprite(bool on, bool side) const override;
    // The wall tile in use at a cell, if any.
    BoxObject* TileAt(Vec2Int cell) const;

private:
    // Pooled doors and bars told to show a change, until it has ended.
    mutable std::vector<OpenDoor*> changingDoors_;
    mutable std::vector<SlideBar*> changingBars_;
    template <class T>
    static void Note(std::vector<T*>& list, T* o) {
        if (o && std::find(list.begin(), list.end(), o) == list.end()) list.push_back(o);
    }
    bool blasting_ = false;
    std::unordered_map<uint64_t, std::vector<BoxObject*>> boxesAt_;
    std::vector<BoxObject*> bombedBoxes_;
    std::unordered_set<uint64_t> shownBlasts_;
    static uint64_t CellKey(Vec2Int c) { return uint64_t(uint32_t(c.x)) << 32 | uint32_t(c.y); }

    void EnsurePools();
    // The neighbours a tile's pictures are chosen from (top and bottom swapped
    // when gravity is reversed), and the tile turned to match.
    static wall_layout::Neighbours LookNeighbours(const MapData& data, Vec2Int cell);
    static void FlipForGravity(BoxObject& box, bool reversed);
    // Background, gravity marker and camera framing for a freshly built level.
    void ShowLevelFrame(const MapData& data);
    void RelightCrossings();
    void PlaceDoorsAndButtons(const MapData& data, const rules::RuleLevel& level, const rules::RuleState& state);
    void PlaceAgainAboveDoors();
    void PlaceListTeleports(const MapData& data, std::vector<Vec2Int>& teleports);
    template <class T>
    T* Grow(std::vector<T*>& pool, PoolKind kind);

    void IndexNets() const;
    mutable bool netsIndexed_ = false;
    mutable int netsInUse_ = 0;
    mutable bool netsShareCells_ = false;
    mutable int netIndexSizeX_ = 0, netIndexSizeY_ = 0;
    mutable std::vector<SpiderNet*> netAt_;       // the first net in use at each cell
    mutable std::vector<SpiderNet*> netsOffGrid_;  // nets in use outside the grid (none in a real level)

    // Every rock and bomb that may rest in a net (a superset: each is checked
    // again when asked), so the nets holding objects are found without
    // looking at every object after every fall.
    std::vector<LooseObject*> netHolders_;
    std::unordered_set<const LooseObject*> netHolderSet_;
    mutable bool netHoldersKnown_ = false;

    ScenePools pools_;
    bool poolsBuilt_ = false;
    engine::Node* poolRoot_ = nullptr;
};
