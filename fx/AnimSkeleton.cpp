/*
 * Plays skeletal animations on track 0 by name or by list index, and draws the worm's face to
 * match the name playing on that track. The two wrappers reach the player through Valid, which
 * finds it on the component's own node, and do nothing without one. Init measures the listed
 * animations, and queueing by index takes its delays from those times. WormFaceRig::Build makes
 * the face parts; Update then binds them, follows the track's name and the time since it changed,
 * and writes pictures, offset and scale afresh.
 */
#include "fx/AnimSkeleton.h"

#include <cmath>
#include <numbers>

#include "engine/World.h"

// ---- AnimSkeleton

bool AnimSkeleton::Valid() {
    // A copied component can still hold the player of the node it was copied from, so the pointer
    // is kept only while it belongs to this node. Without the test a copy would animate the
    // original.
    if (!anim || &anim->node() != nodePtr()) anim = nodePtr() ? node().GetComponent<engine::SkeletonAnimation>() : nullptr;
    return anim != nullptr;
}

void AnimSkeleton::Init() {
    if (!Valid()) return;
    skeleton = anim->skin;
    // Durations follow the order of listString, so one index serves both lists. Call Init again
    // after changing listString, or the delays no longer match.
    listAnimDuration.clear();
    for (const auto& name : listString) listAnimDuration.push_back(anim->Duration(name));
}

void AnimSkeleton::ClearAllTrack() {
    if (Valid()) anim->ClearTrack(0);
}

void AnimSkeleton::PlayAnim(const std::string& animName, bool loop) {
    if (Valid()) anim->SetAnimation(0, animName, loop);
}

void AnimSkeleton::PlayAnim(int t, bool loop) {
    // An index outside the list, -1 included, leaves the current animation alone.
    if (t >= 0 && size_t(t) < listString.size()) PlayAnim(listString[size_t(t)], loop);
}

void AnimSkeleton::AddAnim(const std::string& animName, bool loop, float delay) {
    if (Valid()) anim->AddAnimation(0, animName, loop, delay);
}

void AnimSkeleton::AddAnim(int id, bool loop, int id1) {
    if (id < 0 || size_t(id) >= listString.size()) return;
    // id1 picks the animation whose length becomes the delay, not the one to queue. With durations
    // 0.5, 1.2 and 0.8, id1 = 1 passes 1.2; an index out of range, or a call before Init, passes
    // 0.
    float delay = id1 >= 0 && size_t(id1) < listAnimDuration.size() ? listAnimDuration[size_t(id1)] : 0;
    AddAnim(listString[size_t(id)], loop, delay);
}

void AnimSkeleton::SetSkin(const std::string& skinName) {
    if (!Valid()) return;
    anim->SetSkin(skinName);
    // Recorded only when there is a player to wear it; otherwise the old name stays.
    skeleton = skinName;
}

// ---- AnimSkeletonUI

bool AnimSkeletonUI::Valid() {
    if (!anim || &anim->node() != nodePtr()) anim = nodePtr() ? node().GetComponent<engine::SkeletonAnimation>() : nullptr;
    return anim != nullptr;
}

void AnimSkeletonUI::Init() {
    if (!Valid()) return;
    // Only the durations are filled here; unlike the world variant, the skin's name is not read
    // back from the player.
    listAnimDuration.clear();
    for (const auto& name : listString) listAnimDuration.push_back(anim->Duration(name));
}

void AnimSkeletonUI::ClearAllTrack() {
    if (Valid()) anim->ClearTrack(0);
}

void AnimSkeletonUI::PlayAnim(const std::string& animName, bool loop) {
    if (Valid()) anim->SetAnimation(0, animName, loop);
}

void AnimSkeletonUI::PlayAnim(int t, bool loop) {
    if (t >= 0 && size_t(t) < listString.size()) PlayAnim(listString[size_t(t)], loop);
}

void AnimSkeletonUI::AddAnim(const std::string& animName, bool loop, float delay) {
    if (Valid()) anim->AddAnimation(0, animName, loop, delay);
}

void AnimSkeletonUI::AddAnim(int id, bool loop, int id1) {
    if (id < 0 || size_t(id) >= listString.size()) return;
    float delay = id1 >= 0 && size_t(id1) < listAnimDuration.size() ? listAnimDuration[size_t(id1)] : 0;
    AddAnim(listString[size_t(id)], loop, delay);
}

void AnimSkeletonUI::SetSkin(const std::string& skinName) {
    if (!Valid()) return;
    skin = skinName;
    anim->SetSkin(skinName);
}

// ---- WormFaceRig

namespace {
constexpr const char* kFace = "Sprites/worms/face/";
std::string FacePic(const char* name) { return std::string(kFace) + name + ".svg"; }
// The pictures' names, made once: the face is posed every frame.
struct FacePics {
    std::string eyeOpen = FacePic("eye_open"), eyeClosed = FacePic("eye_closed"), eyeSquint = FacePic("eye_squint"),
                eyeX = FacePic("eye_x"), eyeBlink = FacePic("eye_blink");
    std::string mouthSmile = FacePic("mouth_smile"), mouthGrin = FacePic("mouth_grin"),
                mouthFlat = FacePic("mouth_flat"), mouthWide = FacePic("mouth_wide"), mouthOpen = FacePic("mouth_open");
    std::string dizzy = FacePic("dizzy");
};
const FacePics& Pics() {
    static const FacePics pics;
    return pics;
}
}  // namespace

// Bind searches for the child names given here, so rename them in both places. anim and head stay
// null until the first Update binds them.
WormFaceRig& WormFaceRig::Build(engine::Node& headNode, int sortingOrder) {
    engine::Node& face = headNode.AddChild("Face");
    auto part = [&](const char* name, engine::Vec3 at, float size, int order) {
        engine::Node& n = face.AddChild(name);
        n.SetLocalPosition(at);
        auto& sr = n.AddComponent<engine::SpriteRenderer>();
        sr.size = {size, size};
        sr.sortingOrder = order;
        return &sr;
    };
    auto& rig = headNode.AddComponent<WormFaceRig>();
    rig.face = &face;
    rig.eyeA = part("EyeA", {0.04f, 0.2f, 0}, 0.36f, sortingOrder + 1);
    rig.eyeB = part("EyeB", {0.3f, 0.17f, 0}, 0.32f, sortingOrder + 1);
    rig.mouth = part("Mouth", {0.3f, -0.17f, 0}, 0.34f, sortingOrder + 1);
    rig.dizzy = part("Dizzy", {-0.05f, 0.5f, 0}, 0.42f, sortingOrder + 2);
    rig.dizzy->node().SetActive(false);
    return rig;
}

void WormFaceRig::Bind() {
    // The search runs once per node, so the parts must be in place before the first Update.
    if (bound_ == nodePtr()) return;
    bound_ = nodePtr();
    // A copy of the head must pose its own parts.
    anim = node().GetComponent<engine::SkeletonAnimation>();
    head = node().GetComponent<engine::SpriteRenderer>();
    face = node().Find("Face");
    auto sr = [&](const char* n) {
        engine::Node* p = face ? face->Find(n) : nullptr;
        return p ? p->GetComponent<engine::SpriteRenderer>() : nullptr;
    };
    eyeA = sr("EyeA");
    eyeB = sr("EyeB");
    mouth = sr("Mouth");
    dizzy = sr("Dizzy");
}

void WormFaceRig::Update(float dt) {
    Bind();
    // dizzy is optional and tested where it is used; the other parts are needed below.
    if (!face || !eyeA || !eyeB || !mouth) return;
    // clock_ runs on across pose changes, so blinks and the dizzy spin do not restart with a pose.
    // With the default values a blink fills the first 0.13 s of every 2.7 s.
    clock_ += dt;
    static const std::string none;
    const std::string& playing = anim ? anim->CurrentName(0) : none;
    // An empty name keeps the last pose and lets its time run on. A new name restarts the time
    // that the poses below count from.
    if (!playing.empty() && playing != pose_) {
        pose_ = playing;
        poseTime_ = 0;
    } else {
        poseTime_ += dt;
    }
    // A head with no skin picture shows no face either.
    const bool shown = head && !head->sprite.empty();
    face->SetActive(shown);
    if (!shown) return;

    const float pi = std::numbers::pi_v<float>;
    const FacePics& P = Pics();
    const std::string* eyes = &P.eyeOpen;
    const std::string* mouthPic = &P.mouthSmile;
    engine::Vec3 offset{0, 0, 0};
    engine::Vec3 headScale{1, 1, 1};
    bool dizzyOn = false;
    const float t = poseTime_;
    if (pose_ == "start") {
        // A stretch: long and thin, then back.
        float k = t < 0.5f ? std::sin(pi * t / 0.5f) : 0;
        // k reaches 1 at 0.25 s and is back at 0 by 0.5 s, so at the peak the head is 1.16 long
        // and 0.9 thick.
        headScale = {1 + 0.16f * k, 1 - 0.1f * k, 1};
        mouthPic = k > 0.3f ? &P.mouthGrin : &P.mouthSmile;
        eyes = k > 0.3f ? &P.eyeClosed : &P.eyeOpen;
    } else if (pose_ == "blocked") {
        eyes = &P.eyeSquint;
        mouthPic = &P.mouthFlat;
        if (t < 0.3f) offset.x = 0.035f * std::sin(t * 60);
    } else if (pose_ == "eat") {
        // The pictures swap every twelfth of a second: at t = 0.1, int(1.2) is 1, which gives the
        // smile with closed eyes.
        mouthPic = int(t * 12) % 2 == 0 ? &P.mouthWide : &P.mouthSmile;
        eyes = int(t * 12) % 2 == 0 ? &P.eyeOpen : &P.eyeClosed;
        // One swell, 1.08 at 0.2 s. The min stops the sine at its end near 0 instead of letting it
        // swing on.
        float k = std::sin(std::min(1.f, t / 0.4f) * pi);
        headScale = {1 + 0.08f * k, 1 + 0.08f * k, 1};
    } else if (pose_ == "open_mouth") {
        mouthPic = &P.mouthWide;
        // Grows to 1.04 within 0.12 s and holds that size while the pose lasts.
        float k = std::min(1.f, t / 0.12f);
        headScale = {1 + 0.04f * k, 1 + 0.04f * k, 1};
    } else if (pose_ == "die") {
        eyes = &P.eyeX;
        mouthPic = &P.mouthOpen;
        dizzyOn = true;
    } else if (pose_ == "win") {
        eyes = &P.eyeClosed;
        mouthPic = &P.mouthGrin;
        // fabs turns the sine's lower half up, so the face hops above its place and does not dip
        // below it.
        offset.y = 0.05f * std::fabs(std::sin(t * 9));
    } else {
        // Idle: blinks now and then.
        if (std::fmod(clock_, blinkPeriod) < blinkLength) eyes = &P.eyeBlink;
    }
    eyeA->sprite = *eyes;
    eyeB->sprite = *eyes;
    mouth->sprite = *mouthPic;
    // Facing left the head is turned half round: mirror the face so it stays upright.
    const float z = std::fabs(node().transform.localEulerAngles.z);
    // Angles of -180 and 540 both come out as 180: fabs drops the sign and fmod the full turns.
    const float turn = z < 360.f ? z : std::fmod(z, 360.f);
    const float flip = std::fabs(turn - 180) < 1 ? -1.f : 1.f;
    face->transform.localScale = {1, flip, 1};
    face->SetLocalPosition(offset);
    // Written on each frame that shows the face, so a scale set on the head elsewhere does not
    // last.
    node().transform.localScale = headScale;
    if (dizzy) {
        dizzy->node().SetActive(dizzyOn);
        if (dizzyOn) {
            dizzy->sprite = P.dizzy;
            dizzy->node().transform.localEulerAngles.z = std::fmod(clock_ * 360, 360.f);
        }
    }
    // The face follows the head's mask mode (sliding into the portal) and fading.
    const auto mask = anim ? engine::MaskInteraction(anim->maskInteraction) : engine::MaskInteraction::None;
    // The parts have renderers of their own; without this copy they would stay visible while the
    // head fades or is masked.
    for (auto* sr : {eyeA, eyeB, mouth, dizzy})
        if (sr) {
            sr->maskInteraction = head ? head->maskInteraction : mask;
            sr->color.a = head ? head->color.a : 255;
        }
}
