/*
 * Builds the nodes that the level's object pools are copied from, plus the single nodes kept
 * outside the pools: destination, gravity marker and camera background. `MakeTemplate` switches on
 * the pool kind, adds one child to the given parent, attaches its object component and hangs the
 * picture parts on it. Sizes and offsets are in cells, since neighbouring cells lie one unit
 * apart. Part names work as keys: parts are looked up again by name, so a renamed part is no
 * longer found. Stacking comes from the `order` constants, not from the order in which parts are
 * added.
 */
#include "scene/LevelObjectTemplates.h"

#include "engine/Animation.h"
#include "engine/Components.h"
#include "engine/Tween.h"
#include "fx/AnimSupport.h"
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
#include "scene/LevelLooks.h"

namespace level_templates {
namespace {
using engine::Color;
using engine::Node;
using engine::SpriteRenderer;
using engine::Vec2;

// Adds a new renderer without looking for one already there, so call it once per node; the Dress
// functions below are the ones that reuse a renderer.
SpriteRenderer& Picture(Node& n, Color c, Vec2 size, int sortingOrder, const char* sprite = "") {
    auto& r = n.AddComponent<SpriteRenderer>();
    r.sprite = sprite;
    r.color = c;
    r.size = size;
    r.sortingOrder = sortingOrder;
    return r;
}
}  // namespace

// The returned node is still active; `BuildPools` switches it off before taking copies and keeps
// the template itself as the pool's first entry.
engine::Node& MakeTemplate(PoolKind kind, engine::Node& parent) {
    const Color white{255, 255, 255, 255};
    // `art` draws on the object's own node, while `part` adds a child that can be moved, turned or
    // hidden apart from it.
    auto art = [&](Node& n, const char* sprite, Vec2 size, int order) -> SpriteRenderer& {
        return Picture(n, white, size, order, sprite);
    };
    // `at` is relative to `p`. The child is returned so that a caller can nest further parts in
    // it, as the beam in the gun, or hide it at once.
    auto part = [&](Node& p, const char* name, const char* sprite, Vec2 size, int order, engine::Vec3 at = {}) -> Node& {
        Node& n = p.AddChild(name);
        n.SetLocalPosition(at);
        art(n, sprite, size, order);
        return n;
    };
    switch (kind) {
        case PoolKind::WallTile: {
            // The block skin fills in the pictures; the edge pieces overhang the tile a little.
            Node& n = parent.AddChild("Box");
            n.AddComponent<BoxObject>();
            part(n, "Body", "", {1, 1}, order::Wall);
            // An edge piece 0.203 thick centred at 0.45 reaches from 0.3485 to 0.5515, about 0.05
            // past the tile's border at 0.5. The bottom strip, 0.1 thick, ends exactly on the
            // border.
            part(n, "Top", "", {1, 0.203f}, order::WallEdge, {0, 0.45f, 0});
            part(n, "Left", "", {0.203f, 1}, order::WallEdge, {-0.45f, 0, 0});
            part(n, "Bot", "", {1, 0.1f}, order::WallEdge, {0, -0.45f, 0}).SetActive(false);
            part(n, "TopRight", "", {0.203f, 0.203f}, order::WallEdge, {0.45f, 0.45f, 0});
            part(n, "LeftCorner", "", {0.203f, 0.203f}, order::WallEdge, {-0.45f, -0.45f, 0});
            // The `Find` results are used unchecked because the six parts were added just above
            // under these very names.
            for (auto* sr : {n.Find("Body"), n.Find("Top"), n.Find("Left"), n.Find("Bot"), n.Find("TopRight"),
                             n.Find("LeftCorner")})
                sr->GetComponent<SpriteRenderer>()->color = {150, 110, 80, 255};  // until a skin is set
            return n;
        }
        case PoolKind::Laser: {
            Node& n = parent.AddChild("Laser");
            n.AddComponent<Laser>();
            Node& gun = part(n, "Gun", "Sprites/objects/laser_gun.svg", {0.62f, 0.62f}, order::Gun);
            // The beam hangs on the gun, so it follows the gun's position and turn. Its renderer's
            // width is what `LaserBeamLook` reads as the beam's length: 2.5 gives three tiles, the
            // last half a cell long.
            Node& beam = part(gun, "Beam", "", {1, 1}, order::Beam);
            auto& look = beam.AddComponent<LaserBeamLook>();
            // Tile i shows picture (time * rate + i) % 3, so neighbouring tiles differ at any
            // moment.
            look.frames = {"Sprites/objects/laser_beam_0.svg", "Sprites/objects/laser_beam_1.svg",
                           "Sprites/objects/laser_beam_2.svg"};
            return n;
        }
        case PoolKind::SlideBarButton: {
            Node& n = parent.AddChild("SlideBarButton");
            n.AddComponent<SlideBar_Button>();
            part(n, "Button", "Sprites/slidebar_button_updown.svg", {0.8f, 0.8f}, order::Button);
            return n;
        }
        case PoolKind::SlideBar: {
            Node& n = parent.AddChild("SlideBar");
            n.AddComponent<SlideBar>();
            part(n, "Rail", "Sprites/slidebar/slidebar_rail.svg", {0.25f, 1}, order::Rail);
            // Lying along x; turned for vertical bars.
            part(n, "Bar", "Sprites/slidebar/slidebar_bar.svg", {2.1f, 0.26f}, order::Bar);
            return n;
        }
        case PoolKind::Rock: {
            Node& n = parent.AddChild("Rock");
            n.AddComponent<RockObject>();
            art(n, "Sprites/objects/rock.svg", {0.96f, 0.96f}, order::Loose);
            return n;
        }
        case PoolKind::ToxicWater: {
            Node& n = parent.AddChild("Toxic");
            n.AddComponent<Toxic>();
            // At 1.02 wide, two pools side by side overlap by 0.02 and leave no gap between them.
            art(n, "Sprites/objects/toxic_0.svg", {1.02f, 1}, order::Toxic);
            auto& frames = n.AddComponent<SpriteFrames>();
            frames.frames = {"Sprites/objects/toxic_0.svg", "Sprites/objects/toxic_1.svg", "Sprites/objects/toxic_2.svg",
                             "Sprites/objects/toxic_3.svg"};
            frames.framesPerSecond = 5;
            // The mask spans x 0.3 to 0.7 and so covers the whole width of the Surface strip
            // (0.335 to 0.525). `MapPreviewer::SetupToxic` turns it on or off by whether the cell
            // to the right is toxic too.
            Node& mask = n.AddChild("RightMask");
            mask.SetLocalPosition({0.5f, 0, 0});
            mask.AddComponent<engine::SpriteMask>().size = {0.4f, 0.8f};
            part(n, "Surface", "Sprites/objects/toxic_edge.svg", {0.19f, 1}, order::Toxic, {0.43f, 0, 0});
            return n;
        }
        case PoolKind::Spike: {
            Node& n = parent.AddChild("Spike");
            n.AddComponent<SpikeObject>();
            part(n, "Spike", "Sprites/objects/spike_down.svg", {0.9f, 0.9f}, order::Spike);
            return n;
        }
        case PoolKind::Teleport: {
            Node& n = parent.AddChild("Teleport");
            n.AddComponent<Teleport>();
            part(n, "Portal", "Sprites/teleport/teleport_a_right.svg", {1, 1}, order::Teleport);
            n.AddChild("MaskNormal").AddComponent<engine::SpriteMask>().size = {1, 1};
            n.AddChild("MaskLeft").AddComponent<engine::SpriteMask>().size = {1, 1};
            n.Find("MaskLeft")->SetActive(false);
            return n;
        }
        case PoolKind::DoorButton: {
            Node& n = parent.AddChild("DoorButton");
            n.AddComponent<OpenDoor_Button>();
            part(n, "Button", "Sprites/door/door_button_0.svg", {0.9f, 0.9f}, order::Button);
            return n;
        }
        case PoolKind::Door: {
            Node& n = parent.AddChild("Door");
            n.AddComponent<OpenDoor>();
            // Bar, hinge and lock take orders 12, 13 and 14. The last equals `order::Loose`, so a
            // change to either constant changes how doors and loose objects overlap.
            part(n, "Hinge", "Sprites/door/door_hinge.svg", {0.9f, 0.9f}, order::Door + 1, {-0.5f, 0, 0});
            part(n, "Bar", "Sprites/door/door_bar_0.svg", {0, 0.8f}, order::Door);
            part(n, "Lock", "Sprites/door/door_lock_0.svg", {0.55f, 0.55f}, order::Door + 2);
            return n;
        }
        case PoolKind::SpiderNet: {
            Node& n = parent.AddChild("SpiderNet");
            n.AddComponent<SpiderNet>();
            auto& anim = n.AddComponent<engine::Animator>();
            anim.defaultState = "idle";
            anim.transitions["in"] = "in";
            // Something caught: the web stretches and springs back.
            anim.onState["in"] = [](engine::Animator& a) {
                // The web is looked up from the animator that fired, not from a captured `n`,
                // which would tie the handler to the template instead of a copy's own web.
                Node* web = a.node().Find("Net");
                if (!web) return;
                // The stretch takes 0.08 s and the return 0.12 s. A second catch within that time
                // must stop the running sequence and reset the scale, or two sequences would pull
                // at one node.
                engine::tween::Kill(web);
                web->transform.localScale = {1, 1, 1};
                auto seq = engine::tween::NewSequence(web);
                seq.Append(engine::tween::Scale(*web, {1.12f, 0.9f, 1}, 0.08f))
                    .Append(engine::tween::Scale(*web, {1, 1, 1}, 0.12f));
            };
            part(n, "Net", "Sprites/objects/spider_net.svg", {1, 1}, order::Net);
            return n;
        }
        case PoolKind::Bomb: {
            Node& n = parent.AddChild("Bomb");
            n.AddComponent<BombObject>();
            art(n, "Sprites/objects/bomb.svg", {0.95f, 0.95f}, order::Loose);
            return n;
        }
        case PoolKind::BombRemote: {
            Node& n = parent.AddChild("BombRemote");
            n.AddComponent<BombRemote>();
            art(n, "Sprites/objects/bomb_remote.svg", {0.8f, 0.8f}, order::Remote);
            return n;
        }
        case PoolKind::Count: break;
    }
    // Reached for `Count` or an unlisted value. The node has no object component, so `CollectPool`
    // passes over it.
    return parent.AddChild("Unknown");
}

// Stays hidden until `PreviewMapNoChangeSprite` finds a destination cell and moves it there.
engine::Node& MakeDestination(engine::Node& parent) {
    Node& n = parent.AddChild("Destination");
    DressPortal(n);
    n.SetActive(false);
    return n;
}

engine::Node& MakeGravityMarker(engine::Node& parent) {
    Node& n = parent.AddChild("GravityReversed");
    Picture(n, {255, 255, 255, 255}, {0.8f, 0.8f}, order::Portal, "Sprites/objects/gravity_reversed.svg");
    n.SetActive(false);
    return n;
}

// Can be repeated on the same node: an existing renderer is reused and its picture, colour, size
// and order are overwritten.
void DressPortal(engine::Node& n) {
    auto* sr = n.GetComponent<SpriteRenderer>();
    if (!sr) sr = &n.AddComponent<SpriteRenderer>();
    sr->sprite = "Sprites/objects/portal.svg";
    sr->color = {255, 255, 255, 255};
    sr->size = {1.25f, 1.25f};
    sr->sortingOrder = order::Portal;
}

// The drawing order is left alone, so an existing renderer keeps its own. Calling again with the
// other `vip` value changes the look in place.
void DressApple(engine::Node& n, bool vip) {
    auto* sr = n.GetComponent<SpriteRenderer>();
    if (!sr) sr = &n.AddComponent<SpriteRenderer>();
    sr->sprite = vip ? "Sprites/objects/apple_vip.svg" : "Sprites/objects/apple.svg";
    sr->color = {255, 255, 255, 255};
    sr->size = vip ? Vec2{0.92f, 0.92f} : Vec2{0.86f, 0.86f};
}

// The 1 x 1 size is a placeholder that `BackgroundFit` replaces on its updates. If `cameraNode`
// has no camera component, that helper falls back to the main camera.
engine::SpriteRenderer& MakeBackground(engine::Node& cameraNode) {
    Node& n = cameraNode.AddChild("Background");
    n.SetLocalPosition({0, 0, 10});
    auto& sr = Picture(n, {255, 255, 255, 255}, {1, 1}, order::Background, "Sprites/backgrounds/sky.svg");
    n.AddComponent<BackgroundFit>().camera = cameraNode.GetComponent<engine::Camera>();
    return sr;
}

}  // namespace level_templates
