// The byte ring between the links and the stream decoder.
#include <gtest/gtest.h>

#include <cstring>

#include "common/Assert.h"
#include "instrument/GetSingalBuffer.h"

namespace zs {
namespace {

// The bytes go straight into the ring's own memory and count only once Putting_N_Bytes is called.
// If the contiguous room is too small, the assertion leaves this helper before anything is copied.
void Put(TGetSingalBuffer& r, const std::vector<uint8_t>& bytes) {
    uint8_t* place = nullptr;
    ASSERT_GE(r.PutBytesPlaceData(place), static_cast<int>(bytes.size()));
    std::memcpy(place, bytes.data(), bytes.size());
    r.Putting_N_Bytes(static_cast<int>(bytes.size()));
}

TEST(ByteRing, OddByteWaitsForItsPartner) {
    TGetSingalBuffer r;
    Put(r, {0x34});
    EXPECT_EQ(r.ReadyAllPoints(), 0);
    // The first byte to arrive is the low half: 0x34 then 0x12 reads as 0x1234.
    Put(r, {0x12});
    EXPECT_EQ(r.ReadyAllPoints(), 1);
    uint16_t w = 0;
    EXPECT_TRUE(r.Extract_aPoint(w));
    EXPECT_EQ(w, 0x1234);
    EXPECT_FALSE(r.Extract_aPoint(w));
    EXPECT_EQ(r.Value(0), -1);
}

TEST(ByteRing, FullRingWrapsAndReadsInArrivalOrder) {
    TGetSingalBuffer r;
    uint8_t* place = nullptr;
    int room = r.PutBytesPlaceData(place);
    ASSERT_EQ(room, TGetSingalBuffer::kBytes);
    // Each word holds the low 16 bits of its own index, so a later read shows which position it
    // came from.
    for (int k = 0; k < TGetSingalBuffer::kWords; ++k) {
        place[2 * k] = static_cast<uint8_t>(k & 0xFF);
        place[2 * k + 1] = static_cast<uint8_t>((k >> 8) & 0xFF);
    }
    r.Putting_N_Bytes(room);
    EXPECT_TRUE(r.BufFull());
    EXPECT_EQ(r.ReadyAllPoints(), TGetSingalBuffer::kWords);
    EXPECT_EQ(r.PutBytesPlaceData(place), 0);
    EXPECT_THROW(r.Putting_N_Bytes(2), EAssertionFailed);
    // Leaves the last two words unread, so the free room starts at the front.
    r.Getting_N_Points(TGetSingalBuffer::kWords - 2);
    EXPECT_EQ(r.ReadyAllPoints(), 2);
    Put(r, {0xAA, 0xBB, 0xCC, 0xDD});  // wraps to the front
    EXPECT_EQ(r.ReadyAllPoints(), 4);
    // Value counts from the oldest unread word, so index 1 is the ring's last word and index 2 the
    // first one put after the wrap.
    EXPECT_EQ(r.Value(1), (TGetSingalBuffer::kWords - 1) & 0xFFFF);
    EXPECT_EQ(r.Value(2), 0xBBAA);
    EXPECT_EQ(r.Value(3), 0xDDCC);
    EXPECT_EQ(r.Value(4), -1);
    const uint16_t* part = nullptr;
    EXPECT_EQ(r.GetSignalPartData(part), 2);  // up to the end of the ring
    r.Getting_N_Points(4);
    EXPECT_EQ(r.ReadyAllPoints(), 0);
    EXPECT_THROW(r.Getting_N_Points(1), EAssertionFailed);
}

}  // namespace
}  // namespace zs
