// The byte layout of frames on the line, against vectors written from the protocol.
#include "link/frames.h"

#include <gtest/gtest.h>

#include "link/signature.h"

namespace {

using Four = std::array<std::uint8_t, 4>;

// The last two cases go beyond 16 bits: 0x12345 loses its leading 1 and travels as 23 45, and -1
// travels as FF FF.
TEST(Frames, CommandFrameParameterTravelsHighByteFirstLow16BitsOnly) {
  struct Case {
    CommandFrame frame;
    Four bytes;
  };
  const Case cases[] = {
      {{0x05, CMD_READ_PAGE, 0x1234}, {0x05, 0xFB, 0x12, 0x34}},
      {{0x05, CMD_SIGNATURE, 0}, {0x05, 0xFF, 0x00, 0x00}},
      {{0x7F, CMD_WRITE_FLASH, 1}, {0x7F, 0xFE, 0x00, 0x01}},
      {{0x01, CMD_WRITE_EEPROM, 0x12345}, {0x01, 0xFC, 0x23, 0x45}},
      {{0xFF, CMD_READ_EEPROM, -1}, {0xFF, 0xFD, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    // Names the failing case by its parameter, printed in decimal: 0x1234 shows as 4660.
    SCOPED_TRACE(c.frame.Parameter);
    EXPECT_EQ(c.frame.Bytes(), c.bytes);
  }
}

TEST(Frames, ReplyFrameParameterIsReadHighByteFirst) {
  const std::uint8_t received[] = {0x05, 0x81, 0x01, 0x02};
  const ReplyFrame frame = ReplyFrame::FromBytes(received);
  EXPECT_EQ(frame.Address, 0x05);
  EXPECT_EQ(frame.Code, REPLY_REQUEST);
  // 0x01 * 256 + 0x02 = 258; read low byte first it would be 513.
  EXPECT_EQ(frame.Parameter, 258);
  // The top bit is no sign: FF FE must give 65534, not -2.
  const std::uint8_t top[] = {0x09, 0xFB, 0xFF, 0xFE};
  EXPECT_EQ(ReplyFrame::FromBytes(top).Parameter, 0xFFFE);
}

TEST(Frames, CodesHaveTheirWireValues) {
  EXPECT_EQ((Four{CMD_SIGNATURE, CMD_WRITE_FLASH, CMD_READ_EEPROM, CMD_WRITE_EEPROM}),
            (Four{0xFF, 0xFE, 0xFD, 0xFC}));
  EXPECT_EQ(CMD_READ_PAGE, 0xFB);
  EXPECT_EQ((Four{REPLY_DONE, REPLY_REQUEST, REPLY_UNSUPPORTED, REPLY_OUT_OF_RANGE}),
            (Four{0x80, 0x81, 0x83, 0x84}));
  // The two "follows" replies share their values with the read commands, FB for a page and FD for
  // EEPROM, so the code alone does not tell a command from its reply.
  EXPECT_EQ(
      (Four{REPLY_WRITE_ERROR, REPLY_PAGE_FOLLOWS, REPLY_EEPROM_FOLLOWS, SIGNATURE_MANUFACTURER}),
      (Four{0x85, 0xFB, 0xFD, 0x1E}));
}

TEST(SignatureValue, ReplyBytesMakeAddressAndSixDigitSignature) {
  const std::uint8_t reply[] = {0x05, 0x1E, 0x95, 0x02};
  Signature signature;
  signature.SetFromReply(reply);
  // The first reply byte becomes the top byte of the word, and the other three follow high byte
  // first.
  EXPECT_EQ(signature.Word(), 0x051E9502u);
  EXPECT_EQ(signature.Address(), 5);
  EXPECT_EQ(signature.ToHex(), "1E9502");
  // Compared on the low 24 bits: the address takes no part.
  EXPECT_TRUE(signature == Signature(0x071E9502));
  // Same address, but the last signature byte differs (03 against 02), so the two must not be
  // equal.
  EXPECT_TRUE(signature != Signature(0x051E9503));
  EXPECT_TRUE(signature == 0x1E9502u);
  EXPECT_TRUE(signature != 0u);
}

TEST(SignatureValue, ToHexKeepsLeadingZerosAndClearMeansNoDevice) {
  // The address 09 is dropped and 0x000ABC is padded to six digits.
  Signature signature(0x09000ABC);
  EXPECT_EQ(signature.ToHex(), "000ABC");
  signature.Clear();
  EXPECT_TRUE(signature == 0u);
  EXPECT_EQ(signature.ToHex(), "000000");
}

}  // namespace
