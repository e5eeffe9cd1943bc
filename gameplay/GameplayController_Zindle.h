#pragma once
// The one object that plays a level: owns the runtime grid and the worm's
// cell list, takes moves and applies movement, eating, gravity, death and
// winning. Everything else reaches it through Instance.
#include <string>
#include <vector>

#include "core/LevelMap.h"
#include "core/MapData.h"
#include "core/ZindleData.h"
#include "engine/Math.h"
#include "engine/Routine.h"
#include "gameplay/GameplayControllerAbstract.h"
#include "mechanisms/LevelSides.h"
#include "rules/Rules.h"

class Zindle_Worm;
class Zindle_Apple;
class Zindle_Portal;
class Teleport;
class IMovable;

using engine::Vec2Int;
using engine::Vec3;

class GameplayController_Zindle
    : public engine::ComponentT<GameplayController_Zindle, GameplayControllerAbstract>,
      public MechanismPlay {
public:
    static GameplayController_Zindle* Instance;
    static constexpr Vec2Int Up = steps::Up;
    static constexpr Vec2Int Down = steps::Down;
    static constexpr Vec2Int Right = steps::Right;
    static constexpr Vec2Int Left = steps::Left;

    ~GameplayController_Zindle() override;

    // ---- Fields, in declared order (scene-supplied ones are set when the scene is built).
    ZindleData GameVariableData;
    MapData CurrentMapData;
    PreviewLevelData LevelChallengePreview;
    Vec2Int posTemp;
    Vec2Int posTemp1;
    std::vector<Vec2Int> listSnakePosition;
    ZindleLevelMap* currentLevelMap = nullptr;
    Zindle_Worm* worm = nullptr;
    std::vector<Zindle_Apple*> listApple;
    std::vector<Zindle_Apple*> listAppleVip;
    Vec3 mapOffset;
    std::vector<std::string> stackMapState;
    Vec2Int lastMoveDirection;
    Zindle_Portal* winPortal = nullptr;
    engine::Node* Tut1_1 = nullptr;
    engine::Node* Tut1_2 = nullptr;
    bool loadNewLevel = false;
    bool isMoveSlideBar = false;
    int count = 0;
    bool hasTeleport = false;
    std::vector<Vec2Int> listTeleportPositionInMap;
    engine::Vec2 v2Temp;
    int moveType = 0;
    bool isMoving = false;
    bool isAlive = true;
    bool isTeleporting = false;
    bool firstMove = false;
    bool didMoveCompleted = false;
    int lastDropID = 0;
    bool isAtTeleport = false;
    Teleport* currentTeleport = nullptr;
    int minDistanceToGround = -1;
    std::vector<IMovable*> listMovableObj;
    std::vector<IMovable*> listDropObj;
    bool didRecord = false;
    bool isDown = false, isUp = false, isLeft = false, isRight = false;
    float timerPress = 0;
    float delayPress = 0.35f;
    bool hasButtonOpenDoor = false;
    int waitMove = 0;

    // ---- The rules' view of the level: its fixed part, its start state (what
    // a restart gives back) and the state now, stepped with every accepted
    // move. Undo entries are copies of `ruleState`.
    rules::RuleLevel ruleLevel;
    rules::RuleState ruleStart;
    rules::RuleState ruleState;
    bool hasRules = false;

    // ---- Frame loop: a held move button repeats.
    void Update(float deltaTime) override;

    // ---- Game flow.
    void Init() override;
    void OnPlay() override {}
    void Replay() override;
    void Win() override;
    void OnBackHome() override;
    void Revive() override {}

    // ---- Set-up.
    void SetupNewLevel(ZindleLevelMap& levelMap);
    void SetupNewLevel(bool isNew);
    void SetupVariant();
    void StopAllAction();
    void LoadMapData(const MapData& data, bool changeSprite);
    void LoadMapData(const MapData& data);
    void CheckSnakePosition();
    bool CheckSnakePosition(Vec2Int pos, int index);
    void UpdateSnakePosition();
    void OnPreviewMapCompleted(const std::vector<Vec2Int>& listTeleportPosition, bool hasOpenDoor);
    engine::Routine LoadIE();
    void ReloadData();
    bool CheckCanMove() const { return !isMoving && isAlive; }
    Vec3 PosMapToWordPoint(Vec2Int pos) const;
    void ApplyTimePress(float time) { delayPress = time; }
    void DoZoomIn() {}
    void Hint();
    // A fresh attempt from the level's start state: the history and the shown hint go.
    void Restart();
    // Takes the last move back; false (nothing changed) when there is none
    // or a hint is being shown.
    bool Undo();

    // ---- Moves.
    void MoveUp();
    void MoveDown();
    void MoveLeft();
    void MoveRight();
    void MoveWormAndUpdateMap();
    void CheckAppleEaten(Vec2Int pos);
    void JumpIdleCompleted();
    Vec2Int GetPlus(Vec2Int input, int direction) const;

    // ---- Gravity, death, winning.
    engine::Routine WaitMove();
    bool CheckDropObjects();
    engine::Routine DropObjects(std::vector<IMovable*> listDrop, float timeMax, int id);
    bool CheckDrop();
    void DropCompleted();
    engine::Routine WinIE();
    // Gravity step: Down, or Up when the grid's gravity is reversed.
    Vec2Int Gravity() const { return CurrentMapData.IsGravityReversed ? Up : Down; }

    // ---- Cell predicates. Off-grid positions read as outside (blocked for the head).
    static bool IsBlocked(char16_t val);
    bool IsBlocked(Vec2Int pos) const;
    static bool IsBlock(char16_t val);
    bool IsBlock(Vec2Int pos, bool isOriginBlock) const;
    static bool IsBlockHeadEmotion(char16_t val);
    bool IsBlockHeadEmotion(Vec2Int pos) const;
    bool IsApple(Vec2Int pos) const;
    bool IsSnake(Vec2Int pos) const;

    // ---- Headless tools: drop-group routines still running.
    int RunningDropGroups() const;
    // Nothing of the last move is still under way: no fall group, door or slide bar.
    bool AtRest() const;
    // The highest playable normal level (the game flow's level store answers it).
    int MaxNormalLevelCanPlay() const;

    // ================================================================
    // Mechanism operations (hazards, rocks, bombs, teleports, doors, slide
    // bars). Defined by the mechanisms, not by the core rules.
    // ================================================================
    static bool IsSpike(char16_t val);
    static bool IsToxic(char16_t val);
    static bool IsLaser(char16_t val);
    static bool IsLaserBlock(char16_t val);
    static bool IsRock(char16_t val);
    static bool IsRockBlocked(char16_t val);
    static bool IsBomb(char16_t val);
    bool IsBombRemote(Vec2Int pos) const;
    static bool IsTeleport(char16_t val);
    static bool IsTeleport1(char16_t val);
    static bool IsOpenDoor(char16_t val);
    static bool IsButton_OpenDoor(char16_t val);
    static bool IsButtonSlideBar(char16_t val);
    void UpdateNewPosRock(Vec2Int currentPosRock, Vec2Int newPosRock, bool isRock);
    void CheckTeleporting();
    void CheckButtonOpenDoor();
    // The button and door events of the rules' next look at the buttons, shown.
    void ShowDoorEvents();
    void ShowDoorChange(const rules::Event& e);
    void SetLaser(Vec2Int pos) override;
    // A level whose opening the rules find lost (a beam on the worm).
    void DieAtOpening();
    void FreeBlock(Vec2Int pos, bool isLaser) override;
    void BombExplore(Vec2Int pos) override;
    void SetBlock(Vec2Int pos) override;
    // True when the bar pushed the object, false when it was left in place.
    void MoveSlideBar(float time);
    void MoveSlideBarCompleted() override;
    MapData& PlayGrid() override { return CurrentMapData; }
    const std::vector<float>* WormTurns() const override;
    // ================================================================

private:
    struct MoveRequest {
        Vec2Int step;
        int hintDirection;
        const char* prefix;
    };
    void Move(const MoveRequest& request);
    void RecordUndoState();
    void FinishShowing();
    // Writes `ruleState` into the grid, the worm, the teleport memory and the scene.
    void ShowRuleState();
    void RefuseMove(Vec2Int step);
    void AddVipSegment(const std::vector<Vec2Int>& wormBefore);
    void PlaceApples(const MapData& grid);
    void UpdateTeleportUnderHead();
    bool IsFirstLevelTutorial() const;
    void RefreshFirstLevelTutorial();
    bool firstLevelTutorial_ = false;
    // The hint step of the move being made: the cell the head steps into and its direction number.
    Vec2Int hintCell_{0, 0};
    int wormDropCount_ = 0;  // cells the worm's fall under way covers
    // The state a move being decided leads to, and what the rules report of
    // it in order; kept between moves so a move allocates nothing.
    rules::RuleState ruleNext_;
    rules::Events ruleEvents_;
    int hintDirection_ = 0;
    size_t doorCursor_ = 0;  // the step's events shown so far by the looks at the buttons
    size_t fallCursor_ = 0;  // the step's events shown so far by the looks at loose objects
    std::vector<std::vector<IMovable*>> fallPasses_;
    int vipTail_ = -1;
    int enteredType_ = 0;  // the move type of the step being shown  // the tail cell before the previous move: where a VIP apple's segment goes
    mutable std::vector<engine::RoutineHandle> dropRoutines_;
};
