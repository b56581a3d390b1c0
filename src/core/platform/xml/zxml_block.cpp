/*
 * Checks a compressed block's 12-byte header, then inflates the zlib stream behind it into a
 * string, through a buffer that doubles as data arrives. The header checks run before zlib is
 * started, so a refused header costs no output memory. Each failure leaves the output string empty
 * and goes through one helper that returns false for the caller to pass on. The functions keep no
 * state between calls.
 */
#include "core/platform/xml/zxml_block.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "base/bytes/byte_order.h"
#include "core/platform/log/log.h"
#include "core/platform/text/string.h"

namespace {

// First output buffer size; it doubles as the stream produces more.
constexpr size_t kInitialOutput = 64u << 10;

// Hands the reason a block is refused to the caller that asked for it, or
// else to the log.
bool Refuse(std::string* reason, const TString& text) {
  if (reason != nullptr) {
    reason->assign(text.CStr(), text.Length());
  } else {
    Log("ZXML: %s", text.CStr());
  }
  return false;
}

}  // namespace

bool IsZxmlBlock(const void* data, size_t size) {
  return data != nullptr && size >= 4 && std::memcmp(data, "ZXML", 4) == 0;
}

// A block without the magic also gives 0, so 0 does not by itself mean an empty document.
uint32_t ZxmlClaimedPlainSize(const void* data, size_t size) {
  if (!IsZxmlBlock(data, size) || size < kZxmlHeaderSize) return 0;
  return base::LoadLittleEndian32(static_cast<const uint8_t*>(data) + 8);
}

bool InflateZxmlBlock(const void* data, size_t size, std::string& plain, std::string* reason) {
  plain.clear();
  if (reason != nullptr) reason->clear();
  if (!IsZxmlBlock(data, size) || size < kZxmlHeaderSize) {
    return Refuse(reason, TString::Format("header truncated (%zu bytes)", size));
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  const uint32_t packedSize = base::LoadLittleEndian32(bytes + 4);
  const uint32_t plainSize = base::LoadLittleEndian32(bytes + 8);
  // The subtraction cannot wrap, because the size was just checked to cover the header. Bytes
  // behind the packed ones are ignored: a block of 112 bytes may declare 90 packed bytes and leave
  // 10 unread.
  if (packedSize > size - kZxmlHeaderSize) {
    return Refuse(reason, TString::Format("packed size %u runs past the %zu bytes present",
                                          packedSize, size - kZxmlHeaderSize));
  }
  if (plainSize > kZxmlMaxPlainSize) {
    return Refuse(reason, TString::Format("plain size %u is above the limit of %u bytes",
                                          plainSize, kZxmlMaxPlainSize));
  }

  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) {
    return Refuse(reason, TString("cannot start inflating"));
  }
  stream.next_in = const_cast<Bytef*>(bytes + kZxmlHeaderSize);
  stream.avail_in = packedSize;

  // One byte of room beyond the plain size shows a stream that holds more.
  const size_t limit = size_t{plainSize} + 1;
  int status = Z_OK;
  size_t produced = 0;
  for (;;) {
    // Room is added only when the buffer is full. With a plain size of 100000 the limit is 100001,
    // so the buffer grows to 65536 and then to 100001 bytes; filling that last byte ends the loop.
    if (produced == plain.size()) {
      if (plain.size() >= limit) break;
      plain.resize(std::min(limit, std::max(kInitialOutput, 2 * plain.size())));
    }
    stream.next_out = reinterpret_cast<Bytef*>(plain.data() + produced);
    stream.avail_out = static_cast<uInt>(plain.size() - produced);
    status = inflate(&stream, Z_NO_FLUSH);
    produced = plain.size() - stream.avail_out;
    if (status == Z_STREAM_END) break;
    if (status == Z_OK) continue;
    if (status == Z_BUF_ERROR && stream.avail_out == 0) continue;  // wants more room
    break;  // the input ran out, or the data is damaged
  }
  const char* message = stream.msg;
  inflateEnd(&stream);

  // Tested before the status: a stream that ends exactly on the spare byte reports Z_STREAM_END
  // and would otherwise pass.
  if (produced > plainSize) {
    plain.clear();
    return Refuse(reason, TString::Format(
                              "stream inflates to more than the plain size of %u bytes", plainSize));
  }
  if (status != Z_STREAM_END) {
    plain.clear();
    return Refuse(reason, TString::Format("damaged or truncated stream (%s)",
                                          message != nullptr ? message : "ends early"));
  }
  // Drops the spare byte and other unused room, so the length is what the stream produced.
  plain.resize(produced);
  return true;
}
