/*
 * Turns a running test level into text, so that two moments of play can be compared as strings.
 * Snapshot reads the controller and the map previewer one kind of object at a time; Look starts
 * with that same text, adds beams, door bars, sprites and teleport links, and ends by checking the
 * play against the controller's ruleState. The tests compare whole texts from before a move and
 * after its undo, and also search them for pieces such as "rocks (4,2)", so wording and spacing
 * are relied on.
 */
#pragma once
// Fixtures for undo and hint tests: a level from rows and object lists on a
// fresh headless game, and a description of everything an undo restores.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "gameplay/GameplayController_Zindle.h"
#include "gameplay/Zindle_Apple.h"
#include "gameplay/Zindle_Worm.h"
#include "mechanisms/BombObject.h"
#include "mechanisms/BombRemote.h"
#include "mechanisms/BoxObject.h"
#include "mechanisms/Laser.h"
#include "mechanisms/OpenDoor.h"
#include "mechanisms/RockObject.h"
#include "mechanisms/SlideBar.h"
#include "mechanisms/Teleport.h"
#include "scene/MapPreviewer.h"
#include "tests/mechanisms/MechLevels.h"
#include "undo_hint/HintManager.h"
#include "undo_hint/UndoManager.h"

namespace undo_test {

using mech_test::Play;

// Column first, then row, both counted from 0: a '9' that is the third character of the second row
// is at (2,1).
inline std::string Cell(engine::Vec2Int p) { return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; }

// The level as the player sees it and as the rules read it: grid, worm (cells
// and drawn head), loose objects, wall tiles, apples, door buttons, doors,
// slide bars and their buttons. One line per kind, so a failure shows what differs.
inline std::string Snapshot(Play& p) {
    auto& gc = p.gc();
    auto& mp = p.mp();
    std::ostringstream s;
    s << "grid " << p.Rows() << "\n";
    s << "worm";
    for (auto c : gc.listSnakePosition) s << " " << Cell(c);
    if (gc.worm && gc.worm->head) {
        const engine::Vec3 at = gc.worm->head->node().LocalPosition();
        // With an empty worm list there is no cell to compare with, so the wanted place is the
        // drawn one and the mark below cannot appear.
        const engine::Vec3 want = gc.listSnakePosition.empty() ? at : gc.PosMapToWordPoint(gc.listSnakePosition[0]);
        s << " drawn head " << Cell(gc.worm->head->CurrentPosInMap)
          << (std::abs(at.x - want.x) > 0.01f || std::abs(at.y - want.y) > 0.01f ? "!elsewhere" : "");
    }
    s << " alive " << gc.isAlive << " teleporting " << gc.isTeleporting << "\n";
    // Sorting makes the text independent of the order in which the lists hold their objects. Each
    // entry brings its own leading space, so an empty list adds nothing: with no apples left the
    // line is exactly "apples", which the apple cases search for together with its line end.
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        std::string out;
        for (auto& e : v) out += " " + e;
        return out;
    };
    // A loose object drawn away from its cell (more than the 0.3 it is drawn
    // lower above a closed door) is marked.
    auto drawn = [&](const LooseObject& o) {
        const engine::Vec3 at = o.node().LocalPosition(), want = mp.CellToLocal(o.CurrentPosInMap);
        // The 0.31 is the allowed 0.3 plus the 0.01 of slack that x has too: a rock 0.3 lower
        // passes, one 0.4 lower is marked.
        const bool off = std::abs(at.x - want.x) > 0.01f || std::abs(at.y - want.y) > 0.31f;
        return Cell(o.CurrentPosInMap) + (off ? "!drawn-elsewhere" : "");
    };
    std::vector<std::string> rocks, bombs, remotes, tiles, apples;
    for (auto* r : mp.listRockObject)
        if (r->isUsing && r->IsShown()) rocks.push_back(drawn(*r));
    for (auto* b : mp.listBombObject)
        if (b->isUsing && b->IsShown()) bombs.push_back(drawn(*b));
    for (auto* r : mp.listBombRemote)
        if (r->isUsing && r->IsShown()) remotes.push_back(Cell(r->CurrentPosInMap));
    for (auto* t : mp.listBoxObject)
        if (t->isUsing && t->IsShown()) tiles.push_back(Cell(t->CurrentPosInMap));
    // Both apple kinds share one sorted line; the letters a and v keep an ordinary apple and a VIP
    // apple on the same cell apart.
    for (auto* a : gc.listApple)
        if (a->IsActivated && a->node().ActiveSelf()) apples.push_back("a" + Cell(a->PositionInMap));
    for (auto* a : gc.listAppleVip)
        if (a->IsActivated && a->node().ActiveSelf()) apples.push_back("v" + Cell(a->PositionInMap));
    s << "rocks" << sorted(rocks) << "\nbombs" << sorted(bombs) << "\nremotes" << sorted(remotes) << "\ntiles"
      << sorted(tiles) << "\napples" << sorted(apples) << "\n";
    s << "door buttons";
    // A button that is neither in use nor bombed is left out, so "destroyed" appears just for one
    // the bomb took out of use.
    for (auto* b : mp.listButtonOpenDoor)
        if (b->isUsing || b->IsDeactiveByBomb) s << " " << Cell(b->PosInMap) << (b->isUsing ? " in use" : " destroyed");
    s << "\ndoors";
    for (auto* d : mp.listOpenDoor)
        if (d->isUsing) s << " " << Cell(d->PosInMap) << " closed " << d->blockCount;
    s << "\nbars";
    for (auto* b : mp.listSlideBar)
        if (b->isUsing)
            s << " pos " << b->currentPos << " armed " << b->canChangeState << " at "
              << (b->barTransform ? b->barTransform->LocalPosition().x : 0.f);
    s << "\nbar buttons";
    for (auto* b : mp.listSlideBarBtn)
        if (b->isUsing) s << " " << Cell(b->PosInMap) << " on " << b->isOn << " armed " << b->canChangeState;
    s << "\n";
    return s.str();
}

// Two decimals hide tiny float differences between equal pictures: 0.501 and 0.5 both give "0.50".
inline std::string Width(float w) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", double(w));
    return text;
}

// Snapshot's lines, then the pictures the state alone decides.
inline std::string Look(Play& p) {
    auto& gc = p.gc();
    auto& mp = p.mp();
    std::ostringstream s;
    s << Snapshot(p);
    s << "beams";
    for (auto* l : mp.listLaser)
        if (l->isUsing) {
            // The lit count is written for a hidden beam too; the width is added just while the
            // beam object exists and is active.
            const bool shown = l->laserBeamObj && l->laserBeamObj->ActiveSelf();
            s << " " << Cell(l->PosInMap) << " lit " << l->listLaserBlock.size();
            if (shown) s << " shown, width " << Width(l->BeamWidth());
        }
    s << "\ndoor bars";
    for (auto* d : mp.listOpenDoor)
        if (d->isUsing) {
            s << " " << Cell(d->PosInMap) << " cells " << d->listBlock.size() << " width " << Width(d->BarWidth());
            if (d->lockImageTrans)
                if (auto* lock = d->lockImageTrans->GetComponent<engine::SpriteRenderer>()) s << " " << lock->sprite;
        }
    s << "\nbutton pictures";
    for (auto* b : mp.listButtonOpenDoor)
        if (b->isUsing && b->mainImage) s << " " << Cell(b->PosInMap) << " " << b->mainImage->sprite;
    s << "\nteleports";
    for (auto* t : mp.listTeleportObject)
        if (t->IsActive()) s << " " << Cell(t->CurrentPosInMap) << "->" << (t->other ? Cell(t->other->CurrentPosInMap) : "none");
    s << " under the head " << gc.isAtTeleport << " "
      << (gc.currentTeleport ? Cell(gc.currentTeleport->CurrentPosInMap) : "none") << "\n";
    // What the play holds is the rules' state, and the pictures count what it counts.
    s << "rules " << (gc.CurrentMapData.Data == gc.ruleState.grid ? "grid" : "GRID DIFFERS") << " "
      << (gc.listSnakePosition == gc.ruleState.worm ? "worm" : "WORM DIFFERS");
    // k counts the lasers in use, not list positions, because laserCount is indexed that way. If
    // the second of three lasers is unused, the third is compared with entry 1.
    size_t k = 0;
    for (auto* l : mp.listLaser)
        if (l->isUsing) {
            // A missing entry becomes -1, which no list size equals, so a laser without a count in
            // the rule state is reported too.
            const int want = k < gc.ruleState.laserCount.size() ? gc.ruleState.laserCount[k] : -1;
            if (int(l->listLaserBlock.size()) != want) s << " BEAM " << k << " WANTS " << want;
            ++k;
        }
    // The doors are numbered afresh from 0, again counting just those in use.
    k = 0;
    for (auto* d : mp.listOpenDoor)
        if (d->isUsing) {
            const int want = k < gc.ruleState.doorBlocks.size() ? gc.ruleState.doorBlocks[k] : -1;
            if (d->blockCount != want) s << " DOOR " << k << " WANTS " << want;
            ++k;
        }
    s << "\n";
    return s.str();
}

}  // namespace undo_test
