/*
 * Places, shows and shrinks one apple. Setup caches the node and its transform once there is a
 * node, and the methods that place, show or hide the apple run it first. DoEaten starts a
 * coroutine that ends in DeActive.
 */
#include "gameplay/Zindle_Apple.h"

#include "core/LevelMap.h"
#include "engine/World.h"

void Zindle_Apple::Setup() {
    if (!thisObject && nodePtr()) {
        thisObject = nodePtr();
        thisTransform = &thisObject->transform;
    }
}

void Zindle_Apple::SetupPosition(engine::Vec2Int position, engine::Vec3 pos) {
    Setup();
    PositionInMap = position;
    if (thisTransform) {
        thisTransform->localScale = Zindle_Settings::Apple_Scale_Default;
        thisTransform->localPosition = pos;
    }
    Active();
}

void Zindle_Apple::Active() {
    Setup();
    if (thisObject) thisObject->SetActive(true);
    IsActivated = true;
}

void Zindle_Apple::DeActive() {
    Setup();
    StopAllCoroutines();
    if (thisObject) thisObject->SetActive(false);
    IsActivated = false;
}

void Zindle_Apple::DoEaten() { StartCoroutine(EatenIE()); }

engine::Routine Zindle_Apple::EatenIE() {
    // The shrink starts from whatever scale the apple has now, so it does not jump.
    const engine::Vec3 from = thisTransform ? thisTransform->localScale : engine::Vec3::One();
    float t = 0;
    while (t < Zindle_Settings::Time_Scale_Apple) {
        co_await engine::WaitNextFrame();
        // Without a world the whole duration passes at once, so the loop still ends.
        t += engine::World::Current() ? engine::World::Current()->PlayDeltaTime() : Zindle_Settings::Time_Scale_Apple;
        if (thisTransform)
            thisTransform->localScale = engine::Vec3::Lerp(from, Zindle_Settings::Apple_Scale_Eaten,
                                                           engine::Clamp01(t / Zindle_Settings::Time_Scale_Apple));
    }
    DeActive();
}
