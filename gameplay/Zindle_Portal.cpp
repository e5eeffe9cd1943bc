/*
 * Switches the portal's side masks, skipping unset ones.
 */
#include "gameplay/Zindle_Portal.h"

void Zindle_Portal::SetAll(bool on) {
    for (engine::Node* m : {MaskTop, MaskBot, MaskLeft, MaskRight})
        if (m) m->SetActive(on);
}

void Zindle_Portal::TurnOnMask(engine::Vec2Int direction) {
    // All go off first, so a direction that is no unit step, such as {0, 0}, leaves no mask on.
    SetAll(false);
    engine::Node* mask = nullptr;
    if (direction == engine::Vec2Int{0, -1}) mask = MaskTop;
    else if (direction == engine::Vec2Int{0, 1}) mask = MaskBot;
    else if (direction == engine::Vec2Int{-1, 0}) mask = MaskLeft;
    else if (direction == engine::Vec2Int{1, 0}) mask = MaskRight;
    if (mask) mask->SetActive(true);
}
