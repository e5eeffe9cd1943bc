/*
 * Works out how long a clip plays from its bytes alone, without decoding it. WAV divides the data
 * size by the byte rate, Ogg Vorbis the last page's sample position by the sample rate.
 */
#include "engine/Audio.h"

#include <algorithm>
#include <cstdint>

namespace engine {
namespace {
uint64_t Little(const std::string& b, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | uint8_t(b[at + size_t(i)]);
    return v;
}
}  // namespace

std::optional<double> ClipSeconds(const std::string& b) {
    if (b.size() >= 12 && b.compare(0, 4, "RIFF") == 0 && b.compare(8, 4, "WAVE") == 0) {
        uint64_t byteRate = 0;
        for (size_t at = 12; at + 8 <= b.size();) {
            std::string id = b.substr(at, 4);
            uint64_t size = Little(b, at + 4, 4);
            if (id == "fmt " && at + 8 + 12 <= b.size()) byteRate = Little(b, at + 8 + 8, 4);
            if (id == "data") {
                if (byteRate == 0) return std::nullopt;
                // A header may claim more data than the file holds; only the bytes present count.
                uint64_t have = std::min<uint64_t>(size, b.size() - (at + 8));
                return double(have) / double(byteRate);
            }
            // RIFF chunks are padded to an even length, so a size of 5 moves on by 8 + 6.
            at += 8 + size + (size & 1);
        }
        return std::nullopt;
    }
    if (b.size() >= 58 && b.compare(0, 4, "OggS") == 0) {
        // The first packet, after the page's segment table, is the identification header.
        const size_t packet = 27 + uint8_t(b[26]);
        if (packet + 16 > b.size() || b.compare(packet, 7, "\x01vorbis") != 0) return std::nullopt;
        double rate = double(Little(b, packet + 12, 4));
        size_t last = b.rfind("OggS");
        if (rate <= 0 || last == std::string::npos || last + 14 > b.size()) return std::nullopt;
        int64_t granule = int64_t(Little(b, last + 6, 8));
        if (granule < 0) return std::nullopt;
        // A final position of 88200 at 44100 samples a second gives 2 seconds.
        return double(granule) / rate;
    }
    return std::nullopt;
}

}  // namespace engine
