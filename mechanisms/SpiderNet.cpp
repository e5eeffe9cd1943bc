/*
 * Fires the net's "in" animation, and after each switch on or off lets the scene, if one is set,
 * know that the nets changed.
 */
#include "mechanisms/SpiderNet.h"

#include "mechanisms/LevelSides.h"

void SpiderNet::ShowEffect() {
    ++effectCount;
    animator = node().GetComponent<engine::Animator>();
    if (animator) animator->SetTrigger("in");
}

void SpiderNet::Active() {
    BaseObject::Active();
    if (MechanismScene* mp = LevelSides::Get().scene) mp->NetsChanged();
}

void SpiderNet::Deactive() {
    BaseObject::Deactive();
    if (MechanismScene* mp = LevelSides::Get().scene) mp->NetsChanged();
}
