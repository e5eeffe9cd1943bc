#include "mechanisms/SpiderNet.h"

void SpiderNet::ShowEffect() {
    ++effectCount;
    // The "in" shake: a small squash of the net picture, put back by the next one.
    if (engine::Node* pic = node().Find("Net")) pic->transform.localScale = (effectCount % 2) ? engine::Vec3{1.1f, 0.9f, 1} : engine::Vec3{1, 1, 1};
}
