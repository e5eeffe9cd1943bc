/*
 * Looks up a wall tile's picture parts by child name; a missing child leaves null pointers.
 */
#include "mechanisms/BoxObject.h"

void BoxObject::Bind() {
    // A copied tile still holds its template's node here, so the mismatch makes it search its own
    // children.
    if (bound_ == nodePtr()) return;
    bound_ = nodePtr();
    Init();
    auto part = [&](const char* name) { return node().Find(name); };
    auto sprite = [&](engine::Node* n) { return n ? n->GetComponent<engine::SpriteRenderer>() : nullptr; };
    topObject = part("Top");
    leftObject = part("Left");
    botObject = part("Bot");
    topRightObject = part("TopRight");
    leftCornerObject = part("LeftCorner");
    topSprite = sprite(topObject);
    leftSprite = sprite(leftObject);
    bodySprite = sprite(part("Body"));
    topRight = sprite(topRightObject);
    botLeft = sprite(leftCornerObject);
}
