#include "mechanisms/SpiderNet.h"

void SpiderNet::ShowEffect() {
    ++effectCount;
    animator = node().GetComponent<engine::Animator>();
    if (animator) animator->SetTrigger("in");
}
