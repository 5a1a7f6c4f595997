#include <cstring>

#include "formats/formats.h"

bool ByteReader::ReadBytes(void* out, size_t count) {
  if (!Has(count)) return Fail();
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
  position_ += length + 1;
  return true;
}

bool ByteReader::Sub(size_t count, ByteReader& out) {
  if (!Has(count)) return Fail();
  out = ByteReader(data_ + position_, count);
  position_ += count;
  return true;
}

bool ByteReader::ViewAt(size_t offset, size_t count, const uint8_t*& out) const {
  if (!Fits(offset, count)) return false;
  out = data_ + offset;
  return true;
}
