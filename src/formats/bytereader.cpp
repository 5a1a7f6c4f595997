/*
 * Sequential reads and absolute-offset reads over borrowed bytes, in two layers. The const lookups
 * check an offset and decode without moving anything; the fixed-width cursor reads call them at
 * position_ and advance only on success. A failed cursor operation leaves position_ where it was
 * and sets a flag that nothing here clears, yet later reads that fit still succeed. position_
 * stays at or below size_, which the remaining-byte arithmetic relies on.
 */
#include <cstring>

#include "formats/formats.h"

namespace {

// Each byte is widened before shifting, since an int shifted by 24 could reach the sign bit. Bytes
// 78 56 34 12 (hex) give 0x12345678 at any alignment.
uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

bool ByteReader::Seek(size_t offset) {
  // An offset equal to size_ is accepted: the cursor then stands at the end.
  if (offset > size_) return Fail();
  position_ = offset;
  return true;
}

bool ByteReader::Skip(size_t count) {
  if (!Has(count)) return Fail();
  position_ += count;
  return true;
}

bool ByteReader::ReadU8(uint8_t& out) {
  if (!U8At(position_, out)) return Fail();
  position_ += 1;
  return true;
}

bool ByteReader::ReadU16(uint16_t& out) {
  if (!U16At(position_, out)) return Fail();
  position_ += 2;
  return true;
}

bool ByteReader::ReadU32(uint32_t& out) {
  if (!U32At(position_, out)) return Fail();
  position_ += 4;
  return true;
}

bool ByteReader::ReadI32(int32_t& out) {
  if (!I32At(position_, out)) return Fail();
  position_ += 4;
  return true;
}

bool ByteReader::ReadF32(float& out) {
  if (!F32At(position_, out)) return Fail();
  position_ += 4;
  return true;
}

bool ByteReader::ReadBytes(void* out, size_t count) {
  if (!Has(count)) return Fail();
  // An empty reader may hold a null pointer, which memcpy must not get even for zero bytes.
  if (count) std::memcpy(out, data_ + position_, count);
  position_ += count;
  return true;
}

bool ByteReader::ReadCString(std::string& out) {
  const uint8_t* start = data_ + position_;
  const void* zero = Remaining() ? std::memchr(start, 0, Remaining()) : nullptr;
  if (!zero) return Fail();
  size_t length = static_cast<const uint8_t*>(zero) - start;
  out.assign(reinterpret_cast<const char*>(start), length);
  // Steps over the terminator too: "ab" moves the cursor by 3.
  position_ += length + 1;
  return true;
}

bool ByteReader::Sub(size_t count, ByteReader& out) {
  if (!Has(count)) return Fail();
  // The new reader starts at 0 with its own failure flag, so its failures do not mark this one.
  out = ByteReader(data_ + position_, count);
  position_ += count;
  return true;
}

bool ByteReader::ViewAt(size_t offset, size_t count, const uint8_t*& out) const {
  // Testing offset first keeps the subtraction from wrapping: with size 10, offset 8 and count 3,
  // 3 > 2 fails.
  if (offset > size_ || count > size_ - offset) return false;
  out = data_ + offset;
  return true;
}

bool ByteReader::U8At(size_t offset, uint8_t& out) const {
  if (offset >= size_) return false;
  out = data_[offset];
  return true;
}

bool ByteReader::U16At(size_t offset, uint16_t& out) const {
  if (offset > size_ || size_ - offset < 2) return false;
  out = static_cast<uint16_t>(data_[offset] | data_[offset + 1] << 8);
  return true;
}

bool ByteReader::U32At(size_t offset, uint32_t& out) const {
  if (offset > size_ || size_ - offset < 4) return false;
  out = LoadU32(data_ + offset);
  return true;
}

bool ByteReader::I32At(size_t offset, int32_t& out) const {
  uint32_t value;
  if (!U32At(offset, value)) return false;
  out = static_cast<int32_t>(value);
  return true;
}

bool ByteReader::F32At(size_t offset, float& out) const {
  uint32_t value;
  if (!U32At(offset, value)) return false;
  // Copies the bit pattern rather than converting the number: 0x3F800000 becomes 1.0.
  std::memcpy(&out, &value, sizeof out);
  return true;
}
