#pragma once
// The template object of each pool: a node with its object component and its
// picture parts (SVG art from assets/Sprites, drawn by scripts/make_art.py);
// the node layout, drawing orders and masks are what the rules and the
// drawing rely on.
#include "engine/Components.h"
#include "engine/Node.h"
#include "scene/ScenePools.h"

namespace level_templates {

// Drawing orders of the level's layers, back to front.
namespace order {
constexpr int Rail = 2, Toxic = 3, Spike = 4, Button = 5, Teleport = 5, Net = 6, Beam = 7, Remote = 8,
              Wall = 10, WallEdge = 11, Door = 12, Gun = 13, Loose = 14, Bar = 15, Portal = 9,
              Background = -100;
}

engine::Node& MakeTemplate(PoolKind kind, engine::Node& parent);
engine::Node& MakeDestination(engine::Node& parent);
engine::Node& MakeGravityMarker(engine::Node& parent);
// Pictures of the play field's own objects (made by the scene, not pooled here).
void DressPortal(engine::Node& portal);
void DressApple(engine::Node& apple, bool vip);
// The background: a child of the camera that fills its view.
engine::SpriteRenderer& MakeBackground(engine::Node& cameraNode);

}  // namespace level_templates
