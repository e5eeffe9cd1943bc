#include "mechanisms/SpiderNet.h"

#include "scene/MapPreviewer.h"

void SpiderNet::ShowEffect() {
    ++effectCount;
    animator = node().GetComponent<engine::Animator>();
    if (animator) animator->SetTrigger("in");
}

void SpiderNet::Active() {
    BaseObject::Active();
    if (MapPreviewer::Instance) MapPreviewer::Instance->NetsChanged();
}

void SpiderNet::Deactive() {
    BaseObject::Deactive();
    if (MapPreviewer::Instance) MapPreviewer::Instance->NetsChanged();
}
