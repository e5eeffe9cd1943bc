/*
 * Keeps a laser's lit cells, its marks on the play grid and its drawn beam in step. Setup aims the
 * gun and resets the state; Check then re-marks the grid for a new cell count and either resizes
 * the beam at once or records old and new widths. In the second case UpdateVisual moves between
 * them, but only for the source that Check stored. ShowLit sets cells and beam directly, without
 * marking the grid.
 */
#include "mechanisms/Laser.h"

#include <algorithm>

#include "mechanisms/LevelSides.h"

void Laser::Bind() {
    Init();
    gunTransform = node().Find("Gun");
    laserBeamObj = gunTransform ? gunTransform->Find("Beam") : nullptr;
    laserBeamSprite = laserBeamObj ? laserBeamObj->GetComponent<engine::SpriteRenderer>() : nullptr;
}

void Laser::SetBeamSize(float width) {
    v2Temp1 = {width, 1};
    if (laserBeamSprite) laserBeamSprite->size = {width, 1};
    // The beam grows away from the gun along the gun's local -x axis.
    if (laserBeamObj) laserBeamObj->SetLocalPosition({-width / 2, 0, 0});
}

void Laser::Setup(engine::Vec3 pos, Vec2Int PosMap, char16_t val) {
    Active();
    Bind();
    node().SetLocalPosition({pos.x, pos.y, 0});
    // Source -1 means no change is waiting, so the beam may be resized without animation.
    updateSource = -1;
    lastCount = 0;
    lastPair = {-1, -1};
    ClearBlock();
    lastListLaser.clear();
    PosInMap = PosMap;
    v2Temp = PosMap;
    struct Aim { Vec2Int dir; engine::Vec2 gunPos; engine::Vec3 euler; };
    const Aim aims[4] = {{steps::Up, pUp, eulerUp},
                         {steps::Down, pDown, eulerDown},
                         {steps::Left, pLeft, eulerLeft},
                         {steps::Right, pRight, eulerRight}};
    int i = ZindleData::DirectionIndex(ZindleData::VALS_LASER, val);
    if (i >= 0) {
        Direction = aims[i].dir;
        if (gunTransform) {
            gunTransform->transform.localEulerAngles = aims[i].euler;
            gunTransform->SetLocalPosition({aims[i].gunPos.x, aims[i].gunPos.y, 0});
        }
    } else {
        Direction = {0, 0};
    }
    sizeDefault = Direction.x != 0 ? sizeDefaultHorizontal : sizeDefaultVertical;
    count1 = 0;
    SetBeamSize(0);
    if (laserBeamObj) laserBeamObj->SetActive(false);
}

void Laser::ShowLit(int count) {
    if (!isUsing) return;
    Bind();
    listLaserBlock.clear();
    for (int k = 0; k < count; ++k) listLaserBlock.push_back(PosInMap + Direction * k);
    lastListLaser = listLaserBlock;
    count1 = count;
    updateSource = -1;
    lastPair = {-1, -1};
    sizeDefault = Direction.x != 0 ? sizeDefaultHorizontal : sizeDefaultVertical;
    // A beam of 4 cells ending at a slide bar is sizeDefault + 3.5 wide, otherwise sizeDefault +
    // 4.
    const float width = count > 0 ? sizeDefault + float(count) - (EndsAgainstSlideBar() ? 0.5f : 0.f) : 0.f;
    SetBeamSize(std::max(0.f, width));
    if (laserBeamObj) laserBeamObj->SetActive(count > 0);
    lastCount = count;
    lastSizeX = destinationSizeX = v2Temp1.x;
}

// Frees the cells of the old beam, then marks `count` cells starting with the laser's own. The
// list may stay longer than the result; Check trims it afterwards.
int Laser::CheckDirection(int count) {
    MechanismPlay* gc = LevelSides::Get().play;
    if (!gc) return 0;
    lastListLaser = listLaserBlock;
    for (const auto& cell : listLaserBlock) gc->FreeBlock(cell, true);
    // Without a direction the loop would mark the same cell again and again.
    if (Direction == Vec2Int{0, 0}) return 0;
    for (int k = 0;; ++k) {
        Vec2Int cell = PosInMap + Direction * k;
        v2Temp = cell;
        if (k >= count) {
            sizeDefault = Direction.x != 0 ? sizeDefaultHorizontal : sizeDefaultVertical;
            return k;
        }
        gc->SetLaser(cell);
        if (size_t(k) < listLaserBlock.size())
            listLaserBlock[size_t(k)] = cell;
        else if (std::find(listLaserBlock.begin(), listLaserBlock.end(), cell) == listLaserBlock.end())
            listLaserBlock.push_back(cell);
    }
}

// Tests the cell just past the beam's end. It reads count1 and listLaserBlock, so both must be up
// to date before the call.
bool Laser::EndsAgainstSlideBar() const {
    MechanismScene* mp = LevelSides::Get().scene;
    if (count1 <= 0 || !mp || size_t(count1) > listLaserBlock.size()) return false;
    Vec2Int last = listLaserBlock[size_t(count1 - 1)];
    return !mp->CheckMove(last + Direction, Direction);
}

void Laser::Check(bool isFirstTime, int source, int count) {
    if (!isUsing) return;
    Bind();
    count1 = CheckDirection(count);
    bool againstBar = EndsAgainstSlideBar();
    auto shorten = [&](float w) { return againstBar ? std::max(0.f, w - 0.5f) : w; };
    if (isFirstTime) {
        if (count1 > 0) {
            SetBeamSize(shorten(sizeDefault + float(count1)));
            if (laserBeamObj) laserBeamObj->SetActive(true);
        } else if (laserBeamObj) {
            laserBeamObj->SetActive(false);
        }
        lastCount = count1;
        lastSizeX = destinationSizeX = v2Temp1.x;
    } else {
        // A change from 5 to 3 cells stores the pair {5, 3} and its source. Meeting the same pair
        // again leaves the source alone, so a second caller cannot take over the animation.
        if (count1 != lastCount && Vec2Int{lastCount, count1} != lastPair) {
            lastPair = {lastCount, count1};
            updateSource = source;
        }
        lastSizeX = shorten(sizeDefault + float(lastCount));
        destinationSizeX = shorten(sizeDefault + float(count1));
        if (updateSource == -1) {
            SetBeamSize(destinationSizeX);
            lastSizeX = destinationSizeX;
            lastCount = count1;
            if (laserBeamObj) laserBeamObj->SetActive(count1 > 0);
        }
    }
    MechanismPlay* gc = LevelSides::Get().play;
    // Runs from the far end so that erasing does not shift the indexes still to come. If the beam
    // shrinks from 5 cells to 3, indexes 4 and 3 are freed.
    for (int index = int(lastListLaser.size()) - 1; index >= count1; --index) {
        if (gc) gc->FreeBlock(lastListLaser[size_t(index)], true);
        if (size_t(index) < listLaserBlock.size()) listLaserBlock.erase(listLaserBlock.begin() + index);
    }
    if (listLaserBlock.size() > size_t(count1)) listLaserBlock.resize(size_t(count1));
}

void Laser::UpdateVisual(float t, int source) {
    if (!isUsing || source != updateSource) return;
    Bind();
    // A beam cut to nothing by source 1 is hidden at once instead of shrinking.
    if ((source == 1 && listLaserBlock.empty()) || source == -1) {
        if (laserBeamObj) laserBeamObj->SetActive(false);
        return;
    }
    // Going from width 5 to 3, t = 0.5 draws 4. For other sources, beams without a negative y
    // direction keep their old width until t reaches 1.
    if (source == 1 || Direction.y < 0) SetBeamSize(lastSizeX + engine::Clamp01(t) * (destinationSizeX - lastSizeX));
    if (t >= 1) {
        SetBeamSize(destinationSizeX);
        lastSizeX = destinationSizeX;
        lastCount = count1;
        // A beam that lights cells again shows again at once, not only at the next full re-trace.
        if (laserBeamObj) laserBeamObj->SetActive(count1 > 0);
    }
}
