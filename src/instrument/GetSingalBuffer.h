#pragma once
// The ring of received bytes between the instrument link and the sample-stream decoder. The link
// readers write raw bytes straight into its free space; the decoder and the acquisition break take
// whole 16-bit words (low byte first) out of it. A lone odd byte waits for its partner.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zs {

class TGetSingalBuffer {
public:
    static constexpr int kBytes = 560000;
    static constexpr int kWords = kBytes / 2;

    TGetSingalBuffer();

    void ClearBuffer();
    // The number of bytes that may be written contiguously at *place (0 when full).
    int PutBytesPlaceData(uint8_t*& place);
    // Records n bytes written at the place handed out last.
    void Putting_N_Bytes(int n);
    // Whole words ready to read.
    int ReadyAllPoints() const;
    bool Extract_aPoint(uint16_t& word);
    void Getting_N_Points(int n);
    // The i-th ready word counted from the reader, or -1 outside the ready words.
    int Value(int i) const;
    // The number of ready words readable contiguously at *place (up to the end of the ring).
    int GetSignalPartData(const uint16_t*& place) const;

    bool BufNotPoints() const { return FBufNotPoints; }
    bool BufFull() const { return FBufFull; }

private:
    uint16_t WordAt(int k) const { return FWords[static_cast<size_t>(k)]; }
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(FWords.data()); }

    // Held as words, written through a byte view: word k is bytes 2k (low) and 2k + 1 (high).
    std::vector<uint16_t> FWords;
    int FIndexByteForPutting = 0;
    int FIndexWordForGetting = 0;
    bool FBufNotPoints = true;
    bool FBufFull = false;
};

}  // namespace zs
