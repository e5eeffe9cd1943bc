#pragma once
// A button's available and unavailable looks: pictures swapped by position,
// objects shown in one state only, a looping animation, and whether it can be
// pressed at all.
#include <string>
#include <vector>

#include "engine/Animation.h"
#include "engine/Components.h"
#include "engine/Node.h"

class AdsButton : public engine::ComponentT<AdsButton> {
public:
    engine::Button* thisButton = nullptr;  // may be absent
    std::vector<engine::Image*> listImg;
    std::vector<std::string> listAvailableSprite, listUnavailableSprite;
    std::vector<engine::Node*> listAvailableObj, listUnAvailableObj;
    engine::Animator* anim = nullptr;  // may be absent; states "loop" and "stop"

    bool IsAvailable() const { return thisButton && thisButton->interactable; }
    void SetAvailable() { Set(true); }
    void SetUnavailable() { Set(false); }
    void PlayAnim(const std::string& animz) { if (anim) anim->Play(animz); }

private:
    void Set(bool available);
};
