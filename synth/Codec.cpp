/*
 * Converts mono float samples to 16-bit WAV or Ogg Vorbis bytes and back, all in memory. The
 * decoders average the channels of a frame into one sample, so stereo input comes out mono, and
 * they hand back the sample rate through a reference. DecodeAny picks the decoder by the first
 * four bytes. The Vorbis encoder passes samples through libvorbis to get packets and through
 * libogg to get pages, and those calls depend on their order.
 */
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "synth/Synth.h"

namespace synth {
namespace {
void Put16(std::string& s, uint32_t v) { s += char(v & 0xff); s += char((v >> 8) & 0xff); }
void Put32(std::string& s, uint32_t v) { Put16(s, v & 0xffff); Put16(s, v >> 16); }
// The casts to uint8_t keep bytes above 127 from being sign-extended. There is no range check
// here, so callers make sure the bytes exist.
uint32_t Get16(const std::string& s, size_t at) { return uint8_t(s[at]) | uint32_t(uint8_t(s[at + 1])) << 8; }
uint32_t Get32(const std::string& s, size_t at) { return Get16(s, at) | Get16(s, at + 2) << 16; }

// Clamping comes first because a louder sample would not fit in 16 bits. 1.0 becomes 32767 and
// -1.0 becomes -32767.
int16_t ToPcm(float x) { return int16_t(std::lround(std::clamp(double(x), -1.0, 1.0) * 32767.0)); }
}  // namespace

std::string EncodeWav16(const std::vector<float>& samples, int rate) {
    std::string s;
    const uint32_t data = uint32_t(samples.size() * 2);
    s += "RIFF";
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the fmt chunk and 8 for the
    // data header make 36. 100 samples give data 200 and a size of 236.
    Put32(s, 36 + data);
    s += "WAVEfmt ";
    Put32(s, 16);
    Put16(s, 1);  // PCM
    Put16(s, 1);  // mono
    Put32(s, uint32_t(rate));
    Put32(s, uint32_t(rate) * 2);
    Put16(s, 2);
    Put16(s, 16);
    s += "data";
    Put32(s, data);
    for (float x : samples) Put16(s, uint16_t(ToPcm(x)));
    return s;
}

bool DecodeWav(const std::string& b, std::vector<float>& out, int& rate) {
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return false;
    int channels = 0, bits = 0, format = 0;
    for (size_t at = 12; at + 8 <= b.size();) {
        std::string id = b.substr(at, 4);
        size_t size = Get32(b, at + 4);
        size_t body = at + 8;
        // A chunk that claims more bytes than remain ends the decoding, which keeps the reads
        // below inside the buffer.
        if (body + size > b.size()) return false;
        if (id == "fmt " && size >= 16) {
            format = int(Get16(b, body));
            channels = int(Get16(b, body + 2));
            rate = int(Get32(b, body + 4));
            bits = int(Get16(b, body + 14));
        } else if (id == "data") {
            // The fmt chunk has to come before the data; otherwise format is still 0 and the input
            // is refused.
            if (format != 1 || channels < 1 || (bits != 16 && bits != 8) || rate <= 0) return false;
            size_t frame = size_t(channels) * size_t(bits / 8);
            out.clear();
            // An incomplete frame at the end of the data is dropped.
            for (size_t f = 0; f + frame <= size; f += frame) {
                double sum = 0;
                for (int c = 0; c < channels; ++c) {
                    // 8-bit samples are unsigned around 128, so 0 becomes -1.0 and 128 becomes 0.
                    if (bits == 16) sum += int16_t(Get16(b, body + f + size_t(c) * 2)) / 32768.0;
                    else sum += (uint8_t(b[body + f + size_t(c)]) - 128) / 128.0;
                }
                out.push_back(float(sum / channels));
            }
            return true;
        }
        // Chunks are padded to an even length: a 5-byte body moves on by 6.
        at = body + size + (size & 1);
    }
    return false;
}

bool EncodeVorbis(const std::vector<float>& samples, int rate, float quality, std::string& out) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x57524731);  // fixed serial: same samples, same bytes
    ogg_packet header, comments, code;
    // A Vorbis stream opens with these three header packets in this order. Flushing them below
    // lets the audio start on a page of its own.
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &code);
    ogg_page page;
    out.clear();
    auto emit = [&](const ogg_page& p) {
        out.append(reinterpret_cast<const char*>(p.header), size_t(p.header_len));
        out.append(reinterpret_cast<const char*>(p.body), size_t(p.body_len));
    };
    while (ogg_stream_flush(&os, &page)) emit(page);

    size_t at = 0;
    bool eos = false;
    // 10000 samples go in as 4096, 4096 and 1808; the next round has none left, and writing 0
    // tells libvorbis that the input is over. The loop then ends on the page marked as the last.
    while (!eos) {
        const size_t chunk = 4096;
        size_t n = std::min(chunk, samples.size() - at);
        if (n == 0) vorbis_analysis_wrote(&vd, 0);
        else {
            float** buf = vorbis_analysis_buffer(&vd, int(n));
            std::memcpy(buf[0], samples.data() + at, n * sizeof(float));
            vorbis_analysis_wrote(&vd, int(n));
            at += n;
        }
        // With bitrate management in use, the packets come from vorbis_bitrate_flushpacket, so
        // vorbis_analysis gets no packet to fill.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page)) {
                    emit(page);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return true;
}

namespace {
// Holds a reference, so the string has to outlive the reading.
struct MemoryFile {
    const std::string& bytes;
    size_t at = 0;
};
// Follows fread: returns the number of whole items copied, and 0 at the end of the bytes.
size_t MemRead(void* ptr, size_t size, size_t count, void* src) {
    auto* m = static_cast<MemoryFile*>(src);
    size_t n = std::min(size * count, m->bytes.size() - m->at);
    std::memcpy(ptr, m->bytes.data() + m->at, n);
    m->at += n;
    return size ? n / size : 0;
}
}  // namespace

bool DecodeVorbis(const std::string& bytes, std::vector<float>& out, int& rate) {
    MemoryFile mem{bytes};
    OggVorbis_File vf;
    // Without a seek callback vorbisfile reads the bytes as a plain stream from front to back.
    ov_callbacks cb{MemRead, nullptr, nullptr, nullptr};
    if (ov_open_callbacks(&mem, &vf, nullptr, 0, cb) != 0) return false;
    vorbis_info* vi = ov_info(&vf, -1);
    rate = int(vi->rate);
    const int channels = vi->channels;
    out.clear();
    bool ok = true;
    for (;;) {
        float** pcm = nullptr;
        int section = 0;
        long n = ov_read_float(&vf, &pcm, 4096, &section);
        if (n == 0) break;
        // Any decoding error stops the reading and fails the call, though out keeps the samples
        // decoded before it.
        if (n < 0) { ok = false; break; }
        for (long i = 0; i < n; ++i) {
            double sum = 0;
            for (int c = 0; c < channels; ++c) sum += pcm[c][i];
            out.push_back(float(sum / channels));
        }
    }
    ov_clear(&vf);
    return ok && !out.empty();
}

bool DecodeAny(const std::string& bytes, std::vector<float>& samples, int& rate) {
    if (bytes.compare(0, 4, "OggS") == 0) return DecodeVorbis(bytes, samples, rate);
    return DecodeWav(bytes, samples, rate);
}

}  // namespace synth
