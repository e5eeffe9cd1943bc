/*
 * Sets the look of spikes and toxic water from child nodes found by name. A spike's letter becomes
 * a direction index that picks both offset and picture, while toxic water switches between two
 * children, showing one and hiding the other.
 */
#include "mechanisms/Hazards.h"

void SpikeObject::Bind() { mainTransform = node().Find("Spike"); }

void SpikeObject::Setup(engine::Vec3 position, char16_t val) {
    Bind();
    node().SetLocalPosition({position.x, position.y, 0});
    int dir = ZindleData::DirectionIndex(ZindleData::VALS_SPIKE, val);
    const engine::Vec2 offsets[4] = {pUp, pDown, pLeft, pRight};
    // The index runs up, down, left, right, as both tables here do. An unknown letter gives a
    // negative index and leaves offset and picture untouched.
    if (dir >= 0 && mainTransform) {
        mainTransform->SetLocalPosition({offsets[dir].x, offsets[dir].y, 0});
        // The base sits on the side the letter names; the teeth point away from it.
        static const char* const kPictures[4] = {"Sprites/objects/spike_up.svg", "Sprites/objects/spike_down.svg",
                                                 "Sprites/objects/spike_left.svg", "Sprites/objects/spike_right.svg"};
        // Only a renderer that already has a picture gets the directional one.
        if (auto* sr = mainTransform->GetComponent<engine::SpriteRenderer>(); sr && !sr->sprite.empty())
            sr->sprite = kPictures[dir];
    }
    node().SetActive(true);
}

void SpikeObject::Clear() { node().SetActive(false); }

void Toxic::Bind() {
    rightMaskObj = node().Find("RightMask");
    waterTextureParticle = node().Find("Surface");
}

void Toxic::TurnOnRightMask() {
    Bind();
    if (rightMaskObj) rightMaskObj->SetActive(true);
    if (waterTextureParticle) waterTextureParticle->SetActive(false);
}

void Toxic::TurnOffRightMask() {
    Bind();
    if (rightMaskObj) rightMaskObj->SetActive(false);
    if (waterTextureParticle) waterTextureParticle->SetActive(true);
}
