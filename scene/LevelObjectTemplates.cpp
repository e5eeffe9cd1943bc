#include "scene/LevelObjectTemplates.h"

#include "engine/Animation.h"
#include "engine/Components.h"
#include "mechanisms/BombObject.h"
#include "mechanisms/BombRemote.h"
#include "mechanisms/BoxObject.h"
#include "mechanisms/Hazards.h"
#include "mechanisms/Laser.h"
#include "mechanisms/OpenDoor.h"
#include "mechanisms/RockObject.h"
#include "mechanisms/SlideBar.h"
#include "mechanisms/SpiderNet.h"
#include "mechanisms/Teleport.h"

namespace level_templates {
namespace {
using engine::Color;
using engine::Node;
using engine::SpriteRenderer;
using engine::Vec2;

SpriteRenderer& Picture(Node& n, Color c, Vec2 size, int sortingOrder, const char* sprite = "") {
    auto& r = n.AddComponent<SpriteRenderer>();
    r.sprite = sprite;
    r.color = c;
    r.size = size;
    r.sortingOrder = sortingOrder;
    return r;
}
Node& Part(Node& parent, const char* name, Color c, Vec2 size, int sortingOrder, engine::Vec3 at = {}) {
    Node& n = parent.AddChild(name);
    n.SetLocalPosition(at);
    Picture(n, c, size, sortingOrder);
    return n;
}
}  // namespace

engine::Node& MakeTemplate(PoolKind kind, engine::Node& parent) {
    const Color wall{110, 84, 60, 255}, edge{80, 160, 70, 255};
    switch (kind) {
        case PoolKind::WallTile: {
            Node& n = parent.AddChild("Box");
            n.AddComponent<BoxObject>();
            Part(n, "Body", wall, {1, 1}, order::Wall);
            Part(n, "Top", edge, {1, 0.2f}, order::WallEdge, {0, 0.45f, 0});
            Part(n, "Left", edge, {0.2f, 1}, order::WallEdge, {-0.45f, 0, 0});
            Part(n, "Bot", edge, {1, 0.1f}, order::WallEdge, {0, -0.45f, 0}).SetActive(false);
            Part(n, "TopRight", edge, {0.2f, 0.2f}, order::WallEdge, {0.45f, 0.45f, 0});
            Part(n, "LeftCorner", edge, {0.2f, 0.2f}, order::WallEdge, {-0.45f, -0.45f, 0});
            return n;
        }
        case PoolKind::Laser: {
            Node& n = parent.AddChild("Laser");
            n.AddComponent<Laser>();
            Node& gun = Part(n, "Gun", {90, 90, 100, 255}, {0.5f, 0.35f}, order::Gun);
            Part(gun, "Beam", {255, 40, 40, 200}, {1, 1}, order::Beam);
            return n;
        }
        case PoolKind::SlideBarButton: {
            Node& n = parent.AddChild("SlideBarButton");
            n.AddComponent<SlideBar_Button>();
            Part(n, "Button", {120, 120, 200, 255}, {0.6f, 0.2f}, order::Button);
            return n;
        }
        case PoolKind::SlideBar: {
            Node& n = parent.AddChild("SlideBar");
            n.AddComponent<SlideBar>();
            Part(n, "Rail", {70, 70, 80, 255}, {0.15f, 1}, order::Rail);
            Part(n, "Bar", {200, 200, 220, 255}, {2, 0.15f}, order::Bar);  // lying along x; turned for vertical bars
            return n;
        }
        case PoolKind::Rock: {
            Node& n = parent.AddChild("Rock");
            n.AddComponent<RockObject>();
            Picture(n, {140, 140, 150, 255}, {0.9f, 0.9f}, order::Loose);
            return n;
        }
        case PoolKind::ToxicWater: {
            Node& n = parent.AddChild("Toxic");
            n.AddComponent<Toxic>();
            Picture(n, {90, 220, 60, 200}, {1, 0.8f}, order::Toxic);
            Node& mask = n.AddChild("RightMask");
            mask.SetLocalPosition({0.5f, 0, 0});
            mask.AddComponent<engine::SpriteMask>().size = {0.4f, 0.8f};
            Part(n, "Surface", {160, 255, 120, 255}, {0.2f, 0.8f}, order::Toxic, {0.45f, 0, 0});
            return n;
        }
        case PoolKind::Spike: {
            Node& n = parent.AddChild("Spike");
            n.AddComponent<SpikeObject>();
            Part(n, "Spike", {220, 220, 230, 255}, {0.8f, 0.8f}, order::Spike);
            return n;
        }
        case PoolKind::Teleport: {
            Node& n = parent.AddChild("Teleport");
            n.AddComponent<Teleport>();
            Part(n, "Portal", {150, 60, 220, 255}, {0.3f, 1}, order::Teleport);
            n.AddChild("MaskNormal").AddComponent<engine::SpriteMask>().size = {1, 1};
            n.AddChild("MaskLeft").AddComponent<engine::SpriteMask>().size = {1, 1};
            n.Find("MaskLeft")->SetActive(false);
            return n;
        }
        case PoolKind::DoorButton: {
            Node& n = parent.AddChild("DoorButton");
            n.AddComponent<OpenDoor_Button>();
            Part(n, "Button", {200, 60, 60, 255}, {0.6f, 0.2f}, order::Button);
            return n;
        }
        case PoolKind::Door: {
            Node& n = parent.AddChild("Door");
            n.AddComponent<OpenDoor>();
            Part(n, "Bar", {230, 170, 40, 255}, {0, 0.8f}, order::Door);
            Part(n, "Lock", {250, 230, 80, 255}, {0.3f, 0.3f}, order::Door + 1);
            return n;
        }
        case PoolKind::SpiderNet: {
            Node& n = parent.AddChild("SpiderNet");
            n.AddComponent<SpiderNet>();
            auto& anim = n.AddComponent<engine::Animator>();
            anim.defaultState = "idle";
            anim.transitions["in"] = "in";
            Part(n, "Net", {230, 230, 230, 140}, {1, 1}, order::Net);
            return n;
        }
        case PoolKind::Bomb: {
            Node& n = parent.AddChild("Bomb");
            n.AddComponent<BombObject>();
            Picture(n, {40, 40, 40, 255}, {0.85f, 0.85f}, order::Loose);
            return n;
        }
        case PoolKind::BombRemote: {
            Node& n = parent.AddChild("BombRemote");
            n.AddComponent<BombRemote>();
            Picture(n, {240, 60, 30, 255}, {0.6f, 0.6f}, order::Remote);
            return n;
        }
        case PoolKind::Count: break;
    }
    return parent.AddChild("Unknown");
}

engine::Node& MakeDestination(engine::Node& parent) {
    Node& n = parent.AddChild("Destination");
    Picture(n, {255, 200, 40, 255}, {1, 1}, order::Portal);
    n.SetActive(false);
    return n;
}

engine::Node& MakeGravityMarker(engine::Node& parent) {
    Node& n = parent.AddChild("GravityReversed");
    Picture(n, {120, 200, 255, 255}, {0.5f, 0.5f}, order::Portal);
    n.SetActive(false);
    return n;
}

}  // namespace level_templates
