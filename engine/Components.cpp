/*
 * Sizes an image to its picture, takes a dying button out of the worlds, and copies label text to
 * mirrors. Sync also records what it copied, which lets SyncIfShown return early on later frames
 * while the source is unchanged.
 */
#include "engine/Components.h"

#include "engine/World.h"

namespace engine {
Camera* Camera::main = nullptr;
std::vector<std::string> Label::spriteAssets = {"ui/coin.svg"};

bool Image::SetNativeSize() {
    World* w = OwningWorld() ? OwningWorld() : World::Current();
    if (!w || sprite.empty() || !nodePtr()) return false;
    auto size = w->GetAssets().PictureSize(sprite);
    auto* rt = node().GetComponent<RectTransform>();
    if (!size || !rt) return false;
    rt->size = {size->first, size->second};
    return true;
}

Button::~Button() {
    // Without an own world the first entry is null and skipped; when both are the same world, it
    // is told twice.
    for (World* w : {OwningWorld(), World::Current()})
        if (w) w->ForgetButton(this);
}

// Captions are short and nearly always unchanged: compared in place, without
// a library call each frame for each mirror.
bool LabelMirror::Same(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    const char *p = a.data(), *q = b.data();
    for (size_t i = 0, n = a.size(); i < n; ++i)
        if (p[i] != q[i]) return false;
    return true;
}

void LabelMirror::Sync() {
    if (!own_) own_ = node().GetComponent<Label>();
    if (!own_ || !source) return;
    if (!Same(own_->text, source->text)) own_->text = source->text;
    own_->translate = source->translate;
    // SyncIfShown compares against these three, so a new copied field needs its own record here
    // and a test there.
    seenSource_ = source;
    seen_ = source->text;
    seenTranslate_ = source->translate;
}
}  // namespace engine
