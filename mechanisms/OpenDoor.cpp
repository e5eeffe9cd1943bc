/*
 * Shows the doors and their buttons as the rules report them, without writing the grid. A door's
 * count of closed cells is turned into a bar width, and SetBarWidth applies that width to the bar
 * and the lock together. Setup and RestoreState draw the result at once, while ShowChange runs a
 * coroutine that glides there and then notifies the scene. A button only swaps its two pictures
 * and remembers whether it is pressed.
 */
#include "mechanisms/OpenDoor.h"

#include <algorithm>
#include <string>

#include "core/LevelMap.h"
#include "engine/World.h"
#include "mechanisms/LevelSides.h"

void OpenDoor::Bind() {
    Init();
    engine::Node* bar = node().Find("Bar");
    mainImage = bar ? bar->GetComponent<engine::SpriteRenderer>() : nullptr;
    lockImageTrans = node().Find("Lock");
}

void OpenDoor::SetLook(int index) {
    // Wraps any index into 0..3, negative ones too: -1 gives -1 + 4 = 3, and 6 gives 2.
    lookIndex = ((index % 4) + 4) % 4;
    Bind();
    const std::string k = std::to_string(lookIndex);
    if (mainImage && !mainImage->sprite.empty()) mainImage->sprite = "Sprites/door/door_bar_" + k + ".svg";
    SetBarWidth(barWidth_);
}

void OpenDoor::SetBarWidth(float w) {
    barWidth_ = w;
    if (lockImageTrans) {
        // The lock at the door's far end shows its state, upright however the door is turned.
        lockImageTrans->transform.localEulerAngles = {0, 0, -node().transform.localEulerAngles.z};
        // Any width above 0.01 counts as closed, so an opening door shows its lock shut until the
        // bar has practically gone.
        if (auto* lock = lockImageTrans->GetComponent<engine::SpriteRenderer>(); lock && !lock->sprite.empty())
            lock->sprite = "Sprites/door/door_lock_" + std::to_string(lookIndex) + (w > 0.01f ? ".svg" : "_open.svg");
    }
    if (!mainImage) return;
    // The bar is drawn around its middle, so the node moves as the width changes: width 3 puts the
    // middle at 1 and spans -0.5 to 2.5, width 1 spans -0.5 to 0.5. The near edge stays at -0.5.
    mainImage->size.x = w;
    // The bar grows from the door's own cell outwards (the node's +x axis).
    mainImage->nodePtr()->SetLocalPosition({w / 2 - 0.5f, 0, 0});
}

void OpenDoor::Setup(engine::Vec3 position, Vec2Int pos, char16_t val, const std::vector<Vec2Int>& cells,
                     int closedCells, bool isClose) {
    Bind();
    isUsed = false;
    PosInMap = pos;
    node().SetLocalPosition({position.x, position.y, 0});
    isTriggered = false;
    Active();
    // The order up, down, left, right must match the index DirectionIndex returns. A negative
    // index leaves the rotation as it was.
    const engine::Vec3 eulers[4] = {eulerUp, eulerDown, eulerLeft, eulerRight};
    const int d = ZindleData::DirectionIndex(ZindleData::VALS_DOOR1, val);
    if (d >= 0) node().transform.localEulerAngles = eulers[d];
    // The bar's reach and how much of it is closed are the rules' (a closed
    // door stops short of the worm lying in its path); the grid holds them already.
    listBlock.assign(cells.begin(), cells.begin() + long(std::min(cells.size(), size_t(kMaxCells))));
    const int n = int(listBlock.size());
    // The lock's place follows the full reach, not the closed part: 3 cells put it at 0.439 + 3 -
    // 1 = 2.439 even while the door is open.
    if (lockImageTrans) lockImageTrans->SetLocalPosition({lockImageDefaultX + float(n) - 1, 0, 0});
    blockCount = std::clamp(closedCells, 0, n);
    SetBarWidth(blockCount > 0 ? lenDefault + float(blockCount) - 1 : 0);
    isOpen = !isClose;
}

// Only the target count changes here. The glide starts from the width now on screen, so a change
// in the middle of another one does not jump.
void OpenDoor::ShowChange(int closedCells) {
    blockCount = std::clamp(closedCells, 0, int(listBlock.size()));
    RestartChange();
}

void OpenDoor::RestoreState(int closedCells) {
    // A glide left running would overwrite the restored width on its next frame.
    if (changeRoutine_.value) {
        StopCoroutine(changeRoutine_.value);
        changeRoutine_.value = {};
    }
    blockCount = std::clamp(closedCells, 0, int(listBlock.size()));
    SetBarWidth(blockCount > 0 ? lenDefault + float(blockCount) - 1 : 0);
}

void OpenDoor::RestartChange() {
    if (changeRoutine_.value) StopCoroutine(changeRoutine_.value);
    changeRoutine_.value = StartCoroutine(DoChangeIE());
}

engine::Routine OpenDoor::DoChangeIE() {
    float target = blockCount == 0 ? 0 : lenDefault + float(blockCount) - 1;
    // Both ends are fixed before the loop: going from 3 closed cells to 1, the width runs from 3
    // to 1 and is 2 at half time.
    float start = BarWidth();
    float elapsed = 0;
    const float duration = Zindle_Settings::Time_Move;
    while (elapsed < duration) {
        SetBarWidth(start + (target - start) * engine::Clamp01(elapsed / duration));
        co_await engine::WaitEndOfFrame();
        // Without a current world there is no time to add, so the loop ends and the bar goes
        // straight to its target.
        if (auto* w = engine::World::Current()) elapsed += w->PlayDeltaTime();
        else break;
    }
    // The loop draws only times short of the full duration, so the exact end width is set here.
    SetBarWidth(target);
    // Cleared before the scene is notified, so IsChanging already answers false when the scene
    // checks whether everything has come to rest.
    changeRoutine_.value = {};
    if (MechanismScene* mp = LevelSides::Get().scene) mp->CheckObjectsDropCompleted();
}

void OpenDoor_Button::Bind() {
    Init();
    mainImageTransform = node().Find("Button");
    mainImage = mainImageTransform ? mainImageTransform->GetComponent<engine::SpriteRenderer>() : nullptr;
}

void OpenDoor_Button::SetLook(int index) {
    lookIndex = ((index % 4) + 4) % 4;
    const std::string k = std::to_string(lookIndex);
    spriteNormalState = "Sprites/door/door_button_" + k + ".svg";
    spriteTriggeredState = "Sprites/door/door_button_" + k + "_on.svg";
    // Redraws at once, because the sprite on screen still has the name from the former look.
    ShowPressed(isTriggered);
}

void OpenDoor_Button::ShowPressed(bool pressed) {
    if (!mainImage) return;
    mainImage->sprite = pressed ? spriteTriggeredState : spriteNormalState;
    mainImage->color = {255, 255, 255, 255};
}

void OpenDoor_Button::Setup(engine::Vec3 position, Vec2Int pos, char16_t val) {
    Bind();
    PosInMap = pos;
    node().SetLocalPosition({position.x, position.y, 0});
    IsDeactiveByBomb = false;
    Active();
    isTriggered = false;
    openDoor = nullptr;
    ShowPressed(false);
    const engine::Vec2 positions[4] = {pUp, pDown, pLeft, pRight};
    const engine::Vec3 eulers[4] = {eulerUp, eulerDown, eulerLeft, eulerRight};
    int d = ZindleData::DirectionIndex(ZindleData::VALS_BUTTON1, val);
    if (d >= 0 && mainImageTransform) {
        mainImageTransform->SetLocalPosition({positions[d].x, positions[d].y, 0});
        mainImageTransform->transform.localEulerAngles = eulers[d];
    }
}

void OpenDoor_Button::RestoreState(bool inUse, bool destroyed, bool pressed) {
    Bind();
    IsDeactiveByBomb = destroyed;
    inUse ? Active() : Deactive();
    // A button out of use is never restored as pressed, whatever the caller passes.
    isTriggered = inUse && pressed;
    ShowPressed(isTriggered);
}

void OpenDoor_Button::ShowPress(bool pressed) {
    isTriggered = pressed;
    ShowPressed(pressed);
}
