#pragma once
// The level scene builder: turns a level description into its visible scene
// and answers the scene-wide queries the rules ask (slide bars, nets, lasers).
#include <vector>

#include "core/MapData.h"
#include "engine/Node.h"

class RockObject;
class BombObject;
class BombRemote;
class Teleport;
class SpiderNet;

class MapPreviewer : public engine::ComponentT<MapPreviewer> {
public:
    static MapPreviewer* Instance;
    void Awake() override;
    ~MapPreviewer() override;

    // The exit portal's picture.
    engine::Node* destinationObject = nullptr;
    // Pools the rules read (first entry of each is the template).
    std::vector<RockObject*> listRockObject;
    std::vector<BombObject*> listBombObject;
    std::vector<BombRemote*> listBombRemote;
    std::vector<Teleport*> listTeleportObject;
    std::vector<SpiderNet*> listSpiderNet;
    const MapData* currentMapData = nullptr;

    // Building.
    void PreviewMap(const MapData& data);  // full build, ends with OnPreviewMapCompleted
    void PreviewMapNoChangeSprite(const MapData& data, bool isUndo);
    void Clear(bool all, bool isUndo);

    // Slide bars: false when a bar stops a movement in `direction` into `posTemp`.
    bool CheckMove(engine::Vec2Int posTemp, engine::Vec2Int direction) const;

    // Spider nets.
    bool CheckSpiderNet(const std::vector<engine::Vec2Int>& listSnakePos) const;
    bool CheckSpiderNet(engine::Vec2Int pos) const;
    void CheckSpiderNetEffect(const std::vector<engine::Vec2Int>& listSnakePos);
    void CheckSpiderNetEffect(engine::Vec2Int pos);
    void CheckRockSpiderNet();

    // Lasers.
    void CheckObjects(int source);
    void CheckObjectsDropCompleted();
    void MoveObjects(float t);
    void DropObject(float t, int source);

    // Headless player: true while a door or slide-bar routine is running.
    bool IsBusy() const;
};
