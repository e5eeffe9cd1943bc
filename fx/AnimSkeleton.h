#pragma once
// Thin wrappers of the skeletal-animation player: animations by name or by
// index into listString, queued after one another, skins, mask modes. The
// world variant also has a rig that draws the worm's face from what plays.
#include <string>
#include <vector>

#include "engine/Animation.h"
#include "engine/Components.h"
#include "engine/Node.h"

class AnimSkeleton : public engine::ComponentT<AnimSkeleton> {
public:
    engine::SkeletonAnimation* anim = nullptr;  // on the same node
    std::string skeleton;                        // the skeleton's (current skin's) name
    std::vector<std::string> listString;         // animation names by index
    std::vector<float> listAnimDuration;         // filled by Init, same indexes
    float mixTime = 0.2f;

    void Init();
    void ClearAllTrack();
    void PlayAnim(const std::string& animName, bool loop);
    void PlayAnim(int t, bool loop);
    void AddAnim(const std::string& animName, bool loop, float delay);
    void AddAnim(int id, bool loop, int id1);
    void SetSkin(const std::string& skinName);
    void SetNoneMask() { SetMask(0); }
    void SetInsideMask() { SetMask(1); }
    void SetOutsideMask() { SetMask(2); }

private:
    bool Valid();
    void SetMask(int m) {
        if (Valid()) anim->maskInteraction = m;
    }
};

// The same for skeletons drawn in the UI (no mask modes; no mixing on clear).
class AnimSkeletonUI : public engine::ComponentT<AnimSkeletonUI> {
public:
    engine::SkeletonAnimation* anim = nullptr;
    std::vector<std::string> listString;
    std::vector<float> listAnimDuration;
    std::string skin;

    void Init();
    void ClearAllTrack();
    void PlayAnim(const std::string& animName, bool loop);
    void PlayAnim(int t, bool loop);
    void AddAnim(const std::string& animName, bool loop, float delay);
    void AddAnim(int id, bool loop, int id1);
    void SetSkin(const std::string& skinName);

private:
    bool Valid();
};

// Poses the worm's face (eyes, mouth, effects: child pictures of the head)
// from the animation the head's skeleton plays; a finished animation holds
// its last pose. The face is mirrored, not turned upside down, when the head
// faces left.
class WormFaceRig : public engine::ComponentT<WormFaceRig> {
public:
    engine::SkeletonAnimation* anim = nullptr;
    engine::SpriteRenderer* head = nullptr;
    engine::Node* face = nullptr;
    engine::SpriteRenderer *eyeA = nullptr, *eyeB = nullptr, *mouth = nullptr, *dizzy = nullptr;
    float blinkPeriod = 2.7f, blinkLength = 0.13f;

    // Builds the face's parts under the head's node.
    static WormFaceRig& Build(engine::Node& headNode, int sortingOrder);
    void Update(float dt) override;
    const std::string& Pose() const { return pose_; }
    float PoseTime() const { return poseTime_; }

private:
    void Bind();
    std::string pose_ = "idle";
    float poseTime_ = 0, clock_ = 0;
    engine::Node* bound_ = nullptr;
};
