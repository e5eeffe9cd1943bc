#include "scene/MapPreviewer.h"

#include <vector>

#include "gameplay/GameplayController_Zindle.h"
#include "mechanisms/SpiderNet.h"

MapPreviewer* MapPreviewer::Instance = nullptr;

void MapPreviewer::Awake() {
    if (!Instance) Instance = this;
}
MapPreviewer::~MapPreviewer() {
    if (Instance == this) Instance = nullptr;
}

// Stand-in: places only the portal picture, then reports the build.
void MapPreviewer::PreviewMap(const MapData& data) {
    currentMapData = &data;
    Clear(true, false);
    auto* gc = GameplayController_Zindle::Instance;
    for (int y = 0; y < data.SizeY; ++y)
        for (int x = 0; x < data.SizeX; ++x)
            if (data.Get(x, y) == ZindleData::VAL_DESTINATION && destinationObject && gc) {
                destinationObject->SetLocalPosition(gc->PosMapToWordPoint({x, y}));
                destinationObject->SetActive(true);
            }
    if (gc) gc->OnPreviewMapCompleted({}, false);
}

void MapPreviewer::PreviewMapNoChangeSprite(const MapData& data, bool isUndo) {
    currentMapData = &data;
    Clear(false, isUndo);
    auto* gc = GameplayController_Zindle::Instance;
    for (int y = 0; y < data.SizeY; ++y)
        for (int x = 0; x < data.SizeX; ++x)
            if (data.Get(x, y) == ZindleData::VAL_DESTINATION && destinationObject && gc) {
                destinationObject->SetLocalPosition(gc->PosMapToWordPoint({x, y}));
                destinationObject->SetActive(true);
            }
}

void MapPreviewer::Clear(bool, bool) {
    if (destinationObject) destinationObject->SetActive(false);
}

bool MapPreviewer::CheckMove(engine::Vec2Int, engine::Vec2Int) const { return true; }

bool MapPreviewer::CheckSpiderNet(const std::vector<engine::Vec2Int>& listSnakePos) const {
    for (auto p : listSnakePos)
        if (CheckSpiderNet(p)) return true;
    return false;
}
bool MapPreviewer::CheckSpiderNet(engine::Vec2Int pos) const {
    for (auto* net : listSpiderNet)
        if (net && net->isUsing && net->IsTouchNet(pos)) return true;
    return false;
}
void MapPreviewer::CheckSpiderNetEffect(const std::vector<engine::Vec2Int>&) {}
void MapPreviewer::CheckSpiderNetEffect(engine::Vec2Int) {}
void MapPreviewer::CheckRockSpiderNet() {}

void MapPreviewer::CheckObjects(int) {}
void MapPreviewer::CheckObjectsDropCompleted() {}
void MapPreviewer::MoveObjects(float) {}
void MapPreviewer::DropObject(float, int) {}

bool MapPreviewer::IsBusy() const { return false; }
