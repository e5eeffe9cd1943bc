#include "game/RuleSearch.h"

#include <algorithm>

#include "game/Game.h"
#include "game/HeadlessPlayer.h"
#include "gameplay/GameplayController_Zindle.h"
#include "gameplay/Zindle_Apple.h"
#include "gameplay/Zindle_Worm.h"
#include "mechanisms/BombObject.h"
#include "mechanisms/BombRemote.h"
#include "mechanisms/Laser.h"
#include "mechanisms/OpenDoor.h"
#include "mechanisms/RockObject.h"
#include "mechanisms/SlideBar.h"
#include "mechanisms/Teleport.h"
#include "scene/MapPreviewer.h"
#include "undo_hint/HintManager.h"
#include "undo_hint/UndoManager.h"

using Z = ZindleData;
using GC = GameplayController_Zindle;

namespace {

void PutVar(std::string& out, uint32_t v) {
    while (v >= 0x80) {
        out.push_back(char(uint8_t(v) | 0x80));
        v >>= 7;
    }
    out.push_back(char(v));
}

struct Reader {
    std::string_view s;
    size_t i = 0;
    uint32_t Var() {
        uint32_t v = 0;
        for (int shift = 0; i < s.size(); shift += 7) {
            const uint8_t b = uint8_t(s[i++]);
            v |= uint32_t(b & 0x7f) << shift;
            if (!(b & 0x80)) break;
        }
        return v;
    }
    uint8_t Byte() { return i < s.size() ? uint8_t(s[i++]) : 0; }
    bool Done() const { return i >= s.size(); }
};

// Bits written low first into whole bytes.
struct BitWriter {
    std::string& out;
    uint32_t acc = 0;
    int n = 0;
    void Put(bool b) {
        acc |= uint32_t(b) << n;
        if (++n == 8) Flush();
    }
    void Put2(uint32_t v) {
        Put(v & 1);
        Put(v & 2);
    }
    void Flush() {
        if (n) out.push_back(char(acc));
        acc = 0;
        n = 0;
    }
};
struct BitReader {
    Reader& r;
    uint32_t acc = 0;
    int n = 8;
    bool Get() {
        if (n == 8) {
            acc = r.Byte();
            n = 0;
        }
        return (acc >> n++) & 1;
    }
    uint32_t Get2() {
        uint32_t v = Get();
        return v | (uint32_t(Get()) << 1);
    }
};

constexpr Vec2Int kSteps[4] = {GC::Up, GC::Down, GC::Left, GC::Right};
int StepIndex(Vec2Int d) {
    for (int i = 0; i < 4; ++i)
        if (kSteps[i] == d) return i;
    return -1;
}

bool IsRockCell(char16_t c) { return c == Z::VAL_ROCK || c == Z::VAL_ROCKNSPIKE || c == Z::VAL_ROCKNTOXIC; }
bool IsLooseCell(char16_t c) { return IsRockCell(c) || c == Z::VAL_BOMB || c == Z::VAL_BOMB_REMOTE; }

}  // namespace

// The level's objects that take part, found once at the opening.
struct RuleSearch::Parts {
    std::vector<Zindle_Apple*> apples;  // with the code each stands for
    std::vector<char16_t> appleCodes;
    std::vector<Laser*> lasers;
    std::vector<OpenDoor*> doors;
    std::vector<OpenDoor_Button*> doorButtons;
    std::vector<SlideBar*> bars;
    std::vector<SlideBar_Button*> barButtons;
    std::vector<Teleport*> teleports;
};


RuleSearch::RuleSearch(const LevelFile& level, const std::filesystem::path& assets) {
    GameOptions options;
    options.rulesOnly = true;
    options.assets = assets;
    game_ = std::make_unique<Game>(options);
    if (game_->worm) game_->worm->paints = false;
    game_->LoadLevel(level);
    Settle();
    GC* gc = game_->controller;
    playable_ = !Ended() && gc->listSnakePosition.size() >= 2;
    sizeX_ = gc->CurrentMapData.SizeX;

    parts_ = std::make_unique<Parts>();
    Parts& p = *parts_;
    for (auto* list : {&gc->listApple, &gc->listAppleVip})
        for (Zindle_Apple* a : *list)
            if (a && a->IsActivated) {
                p.apples.push_back(a);
                p.appleCodes.push_back(a->IsVipApple ? Z::VAL_APPLEVIP : Z::VAL_APPLE);
            }
    if (MapPreviewer* mp = MapPreviewer::Instance) {
        for (Laser* l : mp->listLaser)
            if (l && l->isUsing) p.lasers.push_back(l);
        for (OpenDoor* d : mp->listOpenDoor)
            if (d && d->isUsing) p.doors.push_back(d);
        for (OpenDoor_Button* b : mp->listButtonOpenDoor)
            if (b && (b->isUsing || b->IsDeactiveByBomb)) p.doorButtons.push_back(b);
        for (SlideBar* b : mp->listSlideBar)
            if (b && b->isUsing) p.bars.push_back(b);
        for (SlideBar_Button* b : mp->listSlideBarBtn)
            if (b && b->isUsing) p.barButtons.push_back(b);
        for (Teleport* t : mp->listTeleportObject)
            if (t && t->IsActive()) p.teleports.push_back(t);
    }
    hasTeleports_ = !p.teleports.empty();
    base_ = gc->CurrentMapData.Data;
    for (Vec2Int c : gc->listSnakePosition)
        if (gc->CurrentMapData.InBounds(c)) base_[size_t(gc->CurrentMapData.Index(c))] = Z::VAL_FREE;
    hasVip_ = std::find(base_.begin(), base_.end(), Z::VAL_APPLEVIP) != base_.end();
    for (size_t i = 0; i < base_.size(); ++i)
        if (IsLooseCell(base_[i])) baseLoose_.push_back(uint32_t(i));
    Key(startKey_);
}

RuleSearch::~RuleSearch() = default;

bool RuleSearch::Ended() const {
    const GC* gc = game_->controller;
    return gc->reportedWin || gc->reportedLose || !gc->isAlive;
}

void RuleSearch::Settle() {
    // The settling of the headless player, step for step.
    HeadlessPlayer player(*game_);
    player.SettleNow();
}

RuleSearch::Outcome RuleSearch::Play(char letter) {
    GC* gc = game_->controller;
    if (Ended()) return Outcome::Refused;
    switch (letter) {
        case 'U': gc->MoveUp(); break;
        case 'D': gc->MoveDown(); break;
        case 'L': gc->MoveLeft(); break;
        case 'R': gc->MoveRight(); break;
        default: return Outcome::Refused;
    }
    if (!gc->isMoving) return Outcome::Refused;
    Settle();
    if (gc->reportedWin) return Outcome::Won;
    if (gc->reportedLose || !gc->isAlive) return Outcome::Lost;
    return Outcome::Moved;
}

engine::Vec2Int RuleSearch::LastStepCell() const { return HintManager::pos; }
int RuleSearch::LastStepDirection() const { return HintManager::direction; }

std::vector<std::string> RuleSearch::Rows() const {
    std::vector<std::string> rows;
    const GC* gc = game_->controller;
    for (int y = 0; y < gc->CurrentMapData.SizeY; ++y) rows.push_back(gc->CurrentMapData.RowString(y));
    return rows;
}

std::vector<engine::Vec2Int> RuleSearch::Worm() const { return game_->controller->listSnakePosition; }

// Key layout: flags; the teleport under the head; the VIP history cell; the
// worm; the beams, doors, buttons and bars; then the changed cells.
void RuleSearch::Key(std::string& out) const {
    const GC* gc = game_->controller;
    const MapData& m = gc->CurrentMapData;
    const Parts& p = *parts_;
    const auto& snake = gc->listSnakePosition;
    out.clear();

    bool spans = false;
    for (size_t i = 1; i < snake.size(); ++i)
        if (StepIndex(snake[i] - snake[i - 1]) < 0) spans = true;
    out.push_back(char((gc->isTeleporting ? 1 : 0) | (gc->isAtTeleport ? 2 : 0) | (spans ? 4 : 0)));
    if (hasTeleports_) {
        uint32_t t = 0;
        for (size_t i = 0; i < p.teleports.size(); ++i)
            if (p.teleports[i] == gc->currentTeleport) t = uint32_t(i + 1);
        PutVar(out, t);
    }

    // The changed cells, worm cells read as empty.
    scratch_.assign(m.Data.begin(), m.Data.end());
    for (Vec2Int c : snake)
        if (m.InBounds(c)) scratch_[size_t(m.Index(c))] = Z::VAL_FREE;
    diff_.clear();
    bool vipLeft = false;
    uint32_t last = 0;
    for (size_t i = 0; i < scratch_.size(); ++i) {
        const char16_t c = scratch_[i];
        if (c == Z::VAL_APPLEVIP) vipLeft = true;
        if (c == base_[i]) continue;
        PutVar(diff_, uint32_t(i) - last);
        last = uint32_t(i);
        diff_.push_back(char(c));
    }

    if (hasVip_) {
        uint32_t v = 0;
        const UndoManager* undo = game_->undo;
        if (vipLeft && undo && !undo->listState.empty() && !undo->listState.back().listSnake.empty()) {
            const Vec2Int tail = undo->listState.back().listSnake.back();
            if (m.InBounds(tail)) v = uint32_t(m.Index(tail)) + 1;
        }
        PutVar(out, v);
    }

    PutVar(out, uint32_t(snake.size()));
    if (!snake.empty()) PutVar(out, uint32_t(m.Index(snake[0])));
    if (spans) {
        for (size_t i = 1; i < snake.size(); ++i) PutVar(out, uint32_t(m.Index(snake[i])));
    } else {
        BitWriter w{out};
        for (size_t i = 1; i < snake.size(); ++i) w.Put2(uint32_t(StepIndex(snake[i] - snake[i - 1])));
        w.Flush();
    }

    for (const Laser* l : p.lasers) PutVar(out, uint32_t(std::max(0, l->count1)));
    for (const OpenDoor* d : p.doors) PutVar(out, uint32_t(std::max(0, d->blockCount)));
    {
        BitWriter w{out};
        for (const OpenDoor_Button* b : p.doorButtons) {
            w.Put(b->isUsing);
            w.Put(b->IsDeactiveByBomb);
            w.Put(b->isTriggered);
        }
        for (const SlideBar* b : p.bars) {
            w.Put(b->currentPos == 2);
            w.Put(b->canChangeState);
        }
        for (const SlideBar_Button* b : p.barButtons) {
            w.Put(b->isOn);
            w.Put(b->canChangeState);
        }
        w.Flush();
    }
    out += diff_;
}

void RuleSearch::Restore(std::string_view key) {
    GC* gc = game_->controller;
    MapData& m = gc->CurrentMapData;
    Parts& p = *parts_;
    MapPreviewer* mp = MapPreviewer::Instance;
    Reader r{key};

    gc->StopAllAction();
    const uint8_t flags = r.Byte();
    const bool spans = flags & 4;
    gc->isTeleporting = flags & 1;
    gc->isAtTeleport = flags & 2;
    gc->currentTeleport = nullptr;
    if (hasTeleports_) {
        const uint32_t t = r.Var();
        if (t >= 1 && t <= p.teleports.size()) gc->currentTeleport = p.teleports[t - 1];
    }
    uint32_t vip = 0;
    if (hasVip_) vip = r.Var();

    const uint32_t n = r.Var();
    snake_.clear();
    if (n) snake_.push_back(m.PosOf(int(r.Var())));
    if (spans) {
        for (uint32_t i = 1; i < n; ++i) snake_.push_back(m.PosOf(int(r.Var())));
    } else {
        BitReader br{r};
        for (uint32_t i = 1; i < n; ++i) snake_.push_back(snake_.back() + kSteps[br.Get2()]);
    }
    for (Laser* l : p.lasers) {
        l->count1 = int(r.Var());
        l->listLaserBlock.clear();
        for (int k = 0; k < l->count1; ++k) l->listLaserBlock.push_back(l->PosInMap + l->Direction * k);
    }
    for (OpenDoor* d : p.doors) d->blockCount = int(r.Var());
    {
        BitReader br{r};
        for (OpenDoor_Button* b : p.doorButtons) {
            const bool using_ = br.Get();
            const bool bombed = br.Get();
            const bool triggered = br.Get();
            if (using_ != b->isUsing) using_ ? b->Active() : b->Deactive();
            b->IsDeactiveByBomb = bombed;
            b->isTriggered = triggered;
        }
        for (SlideBar* b : p.bars) {
            b->currentPos = br.Get() ? 2 : 1;
            b->canChangeState = br.Get();
        }
        for (SlideBar_Button* b : p.barButtons) {
            b->isOn = br.Get();
            b->canChangeState = br.Get();
        }
    }

    // The grid: the opening's, the changed cells, then the worm.
    std::copy(base_.begin(), base_.end(), m.Data.begin());
    rockCells_.clear();
    bombCells_.clear();
    remoteCells_.clear();
    auto sort = [&](uint32_t i, char16_t c) {
        if (IsRockCell(c)) rockCells_.push_back(m.PosOf(int(i)));
        else if (c == Z::VAL_BOMB) bombCells_.push_back(m.PosOf(int(i)));
        else if (c == Z::VAL_BOMB_REMOTE) remoteCells_.push_back(m.PosOf(int(i)));
    };
    uint32_t at = 0;
    while (!r.Done()) {
        at += r.Var();
        const char16_t c = char16_t(r.Byte());
        if (at >= m.Data.size()) continue;
        m.Data[at] = c;
        if (!IsLooseCell(base_[at])) sort(at, c);
    }
    for (uint32_t i : baseLoose_) sort(i, m.Data[i]);
    for (size_t i = 0; i < snake_.size(); ++i) m.Set(snake_[i], i == 0 ? Z::VAL_SNAKEHEAD : Z::VAL_SNAKE);

    gc->listSnakePosition = snake_;
    gc->count = int(snake_.size());
    gc->isAlive = true;
    gc->isMoving = false;
    gc->isMoveSlideBar = false;
    gc->reportedWin = gc->reportedLose = false;
    gc->moveType = 0;
    gc->listMovableObj.clear();
    gc->listDropObj.clear();
    gc->lastDropID = 0;
    if (snake_.size() >= 2) gc->lastMoveDirection = snake_[0] - snake_[1];

    // Loose objects and apples stand where the grid says.
    auto place = [](auto& pool, const std::vector<Vec2Int>& cells) {
        size_t k = 0;
        for (auto* o : pool) {
            if (!o) continue;
            if (k < cells.size()) {
                o->CurrentPosInMap = o->NextPosInMap = cells[k++];
                if (!o->isUsing || !o->IsShown()) o->Active();
            } else if (o->isUsing || o->IsShown()) {
                o->Deactive();
            }
        }
    };
    if (mp) {
        place(mp->listRockObject, rockCells_);
        place(mp->listBombObject, bombCells_);
        place(mp->listBombRemote, remoteCells_);
        for (RockObject* o : mp->listRockObject) o->canMove = false;
        for (BombObject* o : mp->listBombObject) o->canMove = false;
    }
    for (size_t i = 0; i < p.apples.size(); ++i) {
        Zindle_Apple* a = p.apples[i];
        const bool want = m.Get(a->PositionInMap) == p.appleCodes[i];
        if (want != a->IsActivated) want ? a->Active() : a->DeActive();
    }

    // The worm's pictures hold the cells a fall reads back.
    if (Zindle_Worm* w = gc->worm) w->PlaceCells(snake_);

    // The VIP apple's history: the state before the last move.
    if (UndoManager* undo = game_->undo) {
        undo->Clear();
        if (vip) {
            undo->listState.emplace_back();
            undo->listState.back().listSnake.push_back(m.PosOf(int(vip - 1)));
        }
    }
}
