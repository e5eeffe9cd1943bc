/*
 * Places a teleport's picture and masks by the side its wall is on. Setup binds the child nodes,
 * reads the direction from the cell's code, then either picks a ready-drawn sprite or turns and
 * shifts the portal child. ShowFamily relies on the Direction that Setup left, so it has to come
 * later, and Clear gives the cell back.
 */
#include "mechanisms/Teleport.h"

#include <algorithm>
#include <string>

#include "mechanisms/LevelSides.h"

void Teleport::Bind() {
    mainTransform = node().Find("Portal");
    maskNormal = node().Find("MaskNormal");
    maskForLeft = node().Find("MaskLeft");
}

void Teleport::Setup(engine::Vec3 position, Vec2Int pos, char16_t val, int typee) {
    Bind();
    type = typee;
    node().SetLocalPosition({position.x, position.y, 0});
    CurrentPosInMap = pos;
    if (maskNormal) maskNormal->SetActive(true);
    if (maskForLeft) maskForLeft->SetActive(false);
    int d = ZindleData::DirectionIndex(ZindleData::VALS_TELEPORT, val);
    // The second family's codes are tried when the first has no match. With no match in either,
    // Direction and the portal picture stay as they were.
    if (d < 0) d = ZindleData::DirectionIndex(ZindleData::VALS_TELEPORT1, val);
    if (d >= 0) {
        const Vec2Int dirs[4] = {steps::Up, steps::Down, steps::Left, steps::Right};
        const engine::Vec2 offsets[4] = {pUp, pDown, pLeft, pRight};
        // The picture faces its wall: the worm's own turn for that direction.
        const size_t eulerEntry[4] = {4, 1, 5, 0};
        const float fallback[4] = {90, -90, 180, 0};
        float turn = fallback[d];
        const MechanismPlay* play = LevelSides::Get().play;
        // Without a turn table, or with one too short for the entry, the fallback angle stays.
        if (const std::vector<float>* turns = play ? play->WormTurns() : nullptr; turns && eulerEntry[d] < turns->size())
            turn = (*turns)[eulerEntry[d]];
        Direction = dirs[d];
        if (mainTransform) {
            auto* sr = mainTransform->GetComponent<engine::SpriteRenderer>();
            if (sr && !sr->sprite.empty()) {
                // The art has a picture per family and wall side, drawn where it stands:
                // a ring marks the first family, a diamond the second.
                static const char* const kSide[4] = {"up", "down", "left", "right"};
                // For example, typee 2 with d 1 gives teleport_b_down.svg.
                sr->sprite = std::string("Sprites/teleport/teleport_") + (typee == 2 ? "b_" : "a_") + kSide[d] + ".svg";
                // The drawn picture already faces its wall, so a turn or shift from an earlier use
                // is taken back.
                mainTransform->transform.localEulerAngles = {0, 0, 0};
                mainTransform->SetLocalPosition({0, 0, 0});
            } else {
                mainTransform->transform.localEulerAngles = {0, 0, turn};
                mainTransform->SetLocalPosition({offsets[d].x, offsets[d].y, 0});
            }
        }
        if (d == 2) {
            if (maskNormal) maskNormal->SetActive(false);
            if (maskForLeft) maskForLeft->SetActive(true);
        }
    }
    node().SetActive(true);
}

void Teleport::ShowFamily(int family) {
    Bind();
    auto* sr = mainTransform ? mainTransform->GetComponent<engine::SpriteRenderer>() : nullptr;
    if (!sr || sr->sprite.empty()) return;
    const char* side = Direction == steps::Up     ? "up"
                       : Direction == steps::Down ? "down"
                       : Direction == steps::Left ? "left"
                                                                      : "right";
    // Four glyphs (ring, diamond, triangle, star), so pairs read without colour.
    const char letter = char('a' + std::clamp(family, 1, 4) - 1);
    // The clamp keeps the letter between a and d: family 3 gives c, and family 7 counts as 4 and
    // gives d.
    sr->sprite = std::string("Sprites/teleport/teleport_") + letter + "_" + side + ".svg";
}

void Teleport::Clear() {
    node().SetActive(false);
    other = nullptr;
    // IsActive tests this value too, not just the node.
    type = -1;
}
