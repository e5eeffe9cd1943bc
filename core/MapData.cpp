/*
 * Copies a level description into a runtime record and turns the grid into one-byte-per-cell text
 * and back.
 */
#include "core/MapData.h"

void MapData::MakeClone(MapData& clone) const {
    clone.SizeX = SizeX;
    clone.SizeY = SizeY;
    clone.mapOffset.y = mapOffset.y;
    clone.IsGravityReversed = IsGravityReversed;
    // Sized from SizeX and SizeY, not from Data: missing cells stay free, surplus ones are
    // dropped.
    clone.Data.assign(size_t(SizeX) * size_t(SizeY), ZindleData::VAL_FREE);
    for (size_t i = 0; i < clone.Data.size() && i < Data.size(); ++i) clone.Data[i] = Data[i];
    clone.listTeleportPos = listTeleportPos;
    clone.TeleportDirection = TeleportDirection;
    clone.listSlideBarPos = listSlideBarPos;
    clone.listSlideBarDirectionHorzontal = listSlideBarDirectionHorzontal;
    clone.listButtonOpenDoorPos = listButtonOpenDoorPos;
    clone.listOpenDoorPos = listOpenDoorPos;
    clone.listOpenDoorStateClose = listOpenDoorStateClose;
}

// Cell codes are all ASCII; the grid text is one byte per cell.
std::string MapData::GetStringData() const {
    std::string s;
    s.reserve(Data.size());
    for (char16_t c : Data) s.push_back(char(c));
    return s;
}

bool MapData::SetStringData(const std::string& cells) {
    if (cells.size() != Data.size()) return false;
    // By way of unsigned char, so that a byte from 128 up is not sign-extended. The write bypasses
    // Set, so writeLog hears nothing of it.
    for (size_t i = 0; i < cells.size(); ++i) Data[i] = char16_t(static_cast<unsigned char>(cells[i]));
    return true;
}

std::string MapData::RowString(int y) const {
    std::string s;
    for (int x = 0; x < SizeX; ++x) s.push_back(char(Get(x, y)));
    return s;
}
