/*
 * Exercises a growable byte buffer whose unused part reads as erased, 0xFF. Length counts the
 * bytes in use and Capacity the bytes held; Push and Append move the length and grow the buffer in
 * steps of 1024, while writing through the index operator leaves the length alone. The tests
 * follow that split through paging, comparison, checksum, clearing, copying and moving, and check
 * that reads past the capacity give 0xFF where the method allows them.
 */
#include "image/datacontainer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Goes through Push on a default container, so a short list leaves 1024 bytes of capacity with
// erased fill behind the data. The paging and comparison tests depend on that fill.
DataContainer Holding(const std::vector<std::uint8_t>& bytes) {
  DataContainer container;
  for (const auto b : bytes) container.Push(b);
  return container;
}

std::vector<std::uint8_t> InUse(const DataContainer& container) {
  return {container.Data(), container.Data() + container.Length()};
}

// Looks at the whole buffer up to Capacity, not just up to Length. An offset at or past the
// capacity checks nothing and gives true.
bool AllErasedFrom(const DataContainer& container, std::uint32_t offset) {
  for (std::uint32_t i = offset; i < container.Capacity(); ++i) {
    if (container[i] != 0xFF) return false;
  }
  return true;
}

TEST(DataContainer, NewContainersAreErased) {
  const DataContainer byDefault;
  EXPECT_EQ(byDefault.Capacity(), 1024u);
  EXPECT_EQ(byDefault.Length(), 0u);
  EXPECT_TRUE(AllErasedFrom(byDefault, 0));

  const DataContainer sized(100);
  EXPECT_EQ(sized.Capacity(), 100u);
  EXPECT_EQ(sized.Length(), 0u);
  EXPECT_TRUE(AllErasedFrom(sized, 0));

  const std::uint8_t bytes[] = {1, 2, 3};
  const DataContainer copy(bytes, 3);
  EXPECT_EQ(copy.Capacity(), 3u);
  EXPECT_EQ(InUse(copy), (std::vector<std::uint8_t>{1, 2, 3}));

  // A null pointer is accepted together with a size of 0.
  const DataContainer none(nullptr, 0);
  EXPECT_EQ(none.Capacity(), 0u);
  EXPECT_EQ(none.Length(), 0u);
}

TEST(DataContainer, PushOntoAFullBufferGrowsByExactly1024) {
  DataContainer container(4);
  // Four bytes fill the capacity of 4 exactly and must not grow it yet; the fifth byte does.
  for (std::uint8_t b = 0; b < 4; ++b) container.Push(b);
  EXPECT_EQ(container.Capacity(), 4u);
  container.Push(0x55);
  EXPECT_EQ(container.Capacity(), 4u + 1024u);
  EXPECT_EQ(container.Length(), 5u);
  EXPECT_EQ(container[4], 0x55);
  EXPECT_TRUE(AllErasedFrom(container, 5));
  EXPECT_EQ(InUse(container), (std::vector<std::uint8_t>{0, 1, 2, 3, 0x55}));
}

TEST(DataContainer, AppendGrowsIn1024StepsAndCopiesTheBytesInUse) {
  DataContainer target;
  target.Append(DataContainer());
  EXPECT_EQ(target.Length(), 0u);
  EXPECT_EQ(target.Capacity(), 1024u);

  std::vector<std::uint8_t> bytes(3000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  // 3000 bytes do not fit in 1024, and two steps of 1024 give 3072, the first size that holds
  // them.
  target.Append(DataContainer(bytes.data(), 3000));
  EXPECT_EQ(target.Capacity(), 3072u);
  EXPECT_EQ(InUse(target), bytes);
  EXPECT_TRUE(AllErasedFrom(target, 3000));

  // Only the other's bytes in use travel, not its fill.
  DataContainer part(16);
  part.Push(0xAB);
  target.Append(part);
  EXPECT_EQ(target.Length(), 3001u);
  EXPECT_EQ(target[3000], 0xAB);
  EXPECT_EQ(target.Capacity(), 3072u);
}

TEST(DataContainer, AppendToItselfDoublesTheBytes) {
  DataContainer container(2);
  container.Push(1);
  container.Push(2);
  // Source and target are the same object, and the buffer of 2 is already full. The growth must
  // not lose the bytes still to be read, and the two new bytes must not be appended again in turn.
  container.Append(container);
  EXPECT_EQ(InUse(container), (std::vector<std::uint8_t>{1, 2, 1, 2}));
  EXPECT_EQ(container.Capacity(), 2u + 1024u);
}

TEST(DataContainer, PageCopiesFromTheBufferAndReadsErasedPastIt) {
  const DataContainer container = Holding({0, 1, 2, 3, 4, 5});
  struct PageCase {
    // The index counts pages, not bytes: index 1 with size 4 starts at offset 4, so it reads 4, 5
    // and two bytes of fill. Both numbers are signed; a negative index gives an erased page, a
    // size of zero or less an empty one.
    std::int32_t index, size;
    std::vector<std::uint8_t> expected;
  };
  const std::vector<PageCase> cases = {
      {1, 4, {0x04, 0x05, 0xFF, 0xFF}},  // runs past Length into the fill
      {0, 3, {0, 1, 2}},
      {255, 4, {0xFF, 0xFF, 0xFF, 0xFF}},  // offset 1020: the last 4 bytes of the buffer
      {256, 4, {0xFF, 0xFF, 0xFF, 0xFF}},  // wholly past the capacity
      {1000000, 2, {0xFF, 0xFF}},
      {-1, 4, {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.index << " size " << c.size);
    const DataContainer page = container.Page(c.index, c.size);
    // A page is full length even where it lies past the data, because the fill counts as bytes in
    // use there.
    EXPECT_EQ(page.Length(), static_cast<std::uint32_t>(c.size));
    EXPECT_EQ(page.Capacity(), static_cast<std::uint32_t>(c.size));
    EXPECT_EQ(InUse(page), c.expected);
  }
  for (const std::int32_t size : {0, -4}) {
    const DataContainer empty = container.Page(1, size);
    EXPECT_EQ(empty.Length(), 0u);
    EXPECT_EQ(empty.Capacity(), 0u);
  }
}

TEST(DataContainer, PageOfAShortBufferStraddlingItsEnd) {
  const std::uint8_t bytes[] = {0x10, 0x20, 0x30};
  const DataContainer container(bytes, 3);  // capacity 3
  EXPECT_EQ(InUse(container.Page(0, 4)), (std::vector<std::uint8_t>{0x10, 0x20, 0x30, 0xFF}));
  // Offset 2 is the last byte of the buffer; the second byte of the page lies past the capacity
  // and must come out as 0xFF instead of being read.
  EXPECT_EQ(InUse(container.Page(1, 2)), (std::vector<std::uint8_t>{0x30, 0xFF}));
}

TEST(DataContainer, PageIsACopyNotAView) {
  DataContainer container = Holding({1, 2, 3, 4});
  const DataContainer page = container.Page(0, 4);
  container[0] = 9;
  EXPECT_EQ(page[0], 1);
}

TEST(DataContainer, DiffersLooksAtExactlyTheFirstLengthBytesOfThisContainer) {
  const DataContainer aabb = Holding({0xAA, 0xBB});
  const DataContainer aabbcc = Holding({0xAA, 0xBB, 0xCC});
  const DataContainer aabbff = Holding({0xAA, 0xBB, 0xFF});
  // The comparison is one-sided. Here only AA BB is compared and the extra CC of the other goes
  // unnoticed; the other way round, CC meets the fill and differs. An empty container thus differs
  // from nothing.
  EXPECT_FALSE(aabb.Differs(aabbcc));
  EXPECT_TRUE(aabbcc.Differs(aabb));  // CC against the other's fill
  EXPECT_FALSE(aabbff.Differs(aabb));
  EXPECT_FALSE(DataContainer().Differs(aabb));
  EXPECT_TRUE(aabb.Differs(Holding({0xAA, 0xBC})));
  EXPECT_TRUE(aabb.Differs(Holding({0xAB, 0xBB})));
}

TEST(DataContainer, DiffersReadsErasedPastTheOthersCapacity) {
  const std::uint8_t one[] = {0xAA};
  const DataContainer shortOther(one, 1);  // capacity 1
  EXPECT_FALSE(Holding({0xAA, 0xFF, 0xFF}).Differs(shortOther));
  EXPECT_TRUE(Holding({0xAA, 0x00}).Differs(shortOther));
  EXPECT_TRUE(Holding({0xAA}).Differs(DataContainer(std::uint32_t{0})));
}

TEST(DataContainer, ChecksumCoversTheBytesInUse) {
  EXPECT_EQ(DataContainer().Checksum().Value(), 0u);
  DataContainer abc = Holding({0x61, 0x62, 0x63});
  // The index operator writes into the fill without moving Length. The sum stays 0x61 + 0x62 +
  // 0x63 = 0x126, and 0x10000 - 0x126 = 0xFEDA.
  abc[3] = 0x01;  // past Length: not counted
  EXPECT_EQ(abc.Checksum().Value(), 0xFEDAu);
  EXPECT_EQ(Holding({0x00}).Checksum().Value(), 0u);
  EXPECT_EQ(Holding({0x01}).Checksum().Value(), 0xFFFFu);
}

TEST(DataContainer, ClearRefillsButKeepsTheGrownCapacity) {
  DataContainer container(1);
  container.Push(1);
  container.Push(2);
  ASSERT_EQ(container.Capacity(), 1025u);
  container.Clear();
  EXPECT_EQ(container.Length(), 0u);
  EXPECT_EQ(container.Capacity(), 1025u);
  EXPECT_TRUE(AllErasedFrom(container, 0));
}

TEST(DataContainer, GrowKeepsBytesPastLength) {
  DataContainer container(8);
  container.Push(0x11);
  container[5] = 0x66;
  // The argument is the number of bytes to add, not the new capacity: 8 + 1024 = 1032.
  container.Grow(1024);
  EXPECT_EQ(container.Capacity(), 1032u);
  EXPECT_EQ(container.Length(), 1u);
  EXPECT_EQ(container[0], 0x11);
  EXPECT_EQ(container[5], 0x66);
  EXPECT_TRUE(AllErasedFrom(container, 8));
}

TEST(DataContainer, GrowToHoldGrowsInWholeSteps) {
  DataContainer container(100);
  container.GrowToHold(100);
  EXPECT_EQ(container.Capacity(), 100u);
  container.GrowToHold(101);
  EXPECT_EQ(container.Capacity(), 1124u);
  // From 1124 this takes four steps and lands exactly on the wanted size; one byte more costs a
  // whole further step.
  container.GrowToHold(100u + 5u * 1024u);
  EXPECT_EQ(container.Capacity(), 100u + 5u * 1024u);
  container.GrowToHold(100u + 5u * 1024u + 1u);
  EXPECT_EQ(container.Capacity(), 100u + 6u * 1024u);
}

TEST(DataContainer, ResetToTheSameCapacityStillDiscardsTheData) {
  DataContainer container(16);
  container.Push(1);
  // Lies past Length, so a Reset that only cleared the bytes in use would leave it behind.
  container[10] = 2;
  container.Reset(16);
  EXPECT_EQ(container.Capacity(), 16u);
  EXPECT_EQ(container.Length(), 0u);
  EXPECT_TRUE(AllErasedFrom(container, 0));
  container.Reset(4);
  EXPECT_EQ(container.Capacity(), 4u);
}

TEST(DataContainer, CopyToWritesOnlyTheBytesInUse) {
  const DataContainer container = Holding({1, 2, 3});
  // The nines show any write past the three bytes in use.
  std::uint8_t area[5] = {9, 9, 9, 9, 9};
  container.CopyTo(area);
  EXPECT_EQ(std::vector<std::uint8_t>(area, area + 5), (std::vector<std::uint8_t>{1, 2, 3, 9, 9}));
}

TEST(DataContainer, AtReadsErasedAtAndPastTheCapacity) {
  DataContainer container(2);
  container[0] = 0;
  container[1] = 1;
  EXPECT_EQ(container.At(1), 1);
  EXPECT_EQ(container.At(2), 0xFF);
  EXPECT_EQ(container.At(0xFFFFFFFFFFFFull), 0xFF);
}

TEST(DataContainer, CopiesOwnTheirBytesAndMovesLeaveAnEmptyContainer) {
  DataContainer original = Holding({1, 2, 3});
  original[10] = 0x77;
  DataContainer copy(original);
  copy[0] = 9;
  EXPECT_EQ(original[0], 1);
  EXPECT_EQ(copy.Length(), 3u);
  EXPECT_EQ(copy.Capacity(), 1024u);
  EXPECT_EQ(copy[10], 0x77);  // the whole buffer, fill included

  DataContainer assigned(4);
  assigned = original;
  EXPECT_EQ(InUse(assigned), (std::vector<std::uint8_t>{1, 2, 3}));
  const DataContainer& same = assigned;
  // Self-assignment: giving up the old buffer before copying from it would lose the bytes.
  assigned = same;
  EXPECT_EQ(InUse(assigned), (std::vector<std::uint8_t>{1, 2, 3}));

  DataContainer moved(std::move(original));
  EXPECT_EQ(InUse(moved), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(original.Length(), 0u);  // NOLINT(bugprone-use-after-move): defined empty state
  EXPECT_EQ(original.Capacity(), 0u);
  EXPECT_EQ(original.At(0), 0xFF);
  EXPECT_FALSE(original.Differs(moved));
  EXPECT_EQ(InUse(original.Page(0, 2)), (std::vector<std::uint8_t>{0xFF, 0xFF}));
  // The capacity is 0 after the move, so this Push has to grow the buffer before it can store.
  original.Push(5);  // a moved-from container is usable again
  EXPECT_EQ(InUse(original), (std::vector<std::uint8_t>{5}));

  DataContainer target(8);
  target = std::move(moved);
  EXPECT_EQ(InUse(target), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(moved.Capacity(), 0u);  // NOLINT(bugprone-use-after-move)
}

}  // namespace
