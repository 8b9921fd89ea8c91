/*
 * Passes a byte stream on as 16-bit words through a fixed ring. A writer asks PutBytesPlaceData
 * for a contiguous place, fills it and reports the amount with Putting_N_Bytes; a reader looks at
 * the ready words and releases them with Getting_N_Points. Equal positions can mean empty or full,
 * so two flags, kept up by these calls, tell the cases apart.
 */
#include "instrument/GetSingalBuffer.h"

#include <bit>

#include "common/Assert.h"

namespace zs {

// The stream is little-endian on the wire; the ring hands its words out as they lie in memory.
static_assert(std::endian::native == std::endian::little);

TGetSingalBuffer::TGetSingalBuffer() : FWords(kWords, 0) { ClearBuffer(); }

void TGetSingalBuffer::ClearBuffer() {
    FIndexByteForPutting = 0;
    FIndexWordForGetting = 0;
    FBufNotPoints = true;
    FBufFull = false;
}

int TGetSingalBuffer::PutBytesPlaceData(uint8_t*& place) {
    place = Bytes() + FIndexByteForPutting;
    if (FBufFull) return 0;
    const int get2 = 2 * FIndexWordForGetting;
    // The free space may go on at the start of the ring; a second call, after the bytes are
    // recorded, hands out that part.
    if (FIndexByteForPutting >= get2) return kBytes - FIndexByteForPutting;
    return get2 - FIndexByteForPutting;
}

void TGetSingalBuffer::Putting_N_Bytes(int n) {
    if (n == 0) return;
    ZS_ASSERT(!FBufFull, "TGetSingalBuffer.Putting_N_Bytes");
    const int get2 = 2 * FIndexWordForGetting;
    // A single byte put into an empty ring is no word yet, so the ring still counts as having no
    // points.
    if (FBufNotPoints) FBufNotPoints = (n == 1 && get2 == FIndexByteForPutting);
    FIndexByteForPutting += n;
    ZS_ASSERT(n > 0 && FIndexByteForPutting <= kBytes, "procedure TGetSingalBuffer.Putting_N_Bytes");
    if (FIndexByteForPutting == kBytes) FIndexByteForPutting = 0;
    FBufFull = (get2 == FIndexByteForPutting);
}

int TGetSingalBuffer::ReadyAllPoints() const {
    if (FBufFull) return kWords;
    if (FBufNotPoints) return 0;
    // The last whole word: 7 bytes put make word 2 the last, and position 0 means the end of the
    // ring.
    int last = FIndexByteForPutting / 2 - 1;
    if (last < 0) last = kWords - 1;
    if (last >= FIndexWordForGetting) return last - FIndexWordForGetting + 1;
    return last - FIndexWordForGetting + kWords + 1;
}

bool TGetSingalBuffer::Extract_aPoint(uint16_t& word) {
    if (ReadyAllPoints() == 0) return false;
    word = WordAt(FIndexWordForGetting);
    Getting_N_Points(1);
    return true;
}

void TGetSingalBuffer::Getting_N_Points(int n) {
    if (n == 0) return;
    ZS_ASSERT(!FBufNotPoints && n > 0, "TGetSingalBuffer.Getting_N_Points");
    FBufFull = false;
    FIndexWordForGetting = (FIndexWordForGetting + n) % kWords;
    const int rest = FIndexByteForPutting - 2 * FIndexWordForGetting;
    // A word has just been freed, so equal positions mean empty here, and a rest of 1 is a lone
    // byte.
    FBufNotPoints = (rest == 0 || rest == 1);
}

int TGetSingalBuffer::Value(int i) const {
    if (i < 0 || i >= ReadyAllPoints()) return -1;
    return WordAt((FIndexWordForGetting + i) % kWords);
}

int TGetSingalBuffer::GetSignalPartData(const uint16_t*& place) const {
    place = FWords.data() + FIndexWordForGetting;
    const int ready = ReadyAllPoints();
    if (ready == 0) return 0;
    return ready < kWords - FIndexWordForGetting ? ready : kWords - FIndexWordForGetting;
}

}  // namespace zs
