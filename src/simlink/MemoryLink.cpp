#include "simlink/MemoryLink.h"

#include <algorithm>
#include <cstring>

#include "simlink/SimConversions.h"

TMemoryLink::TMemoryLink() : Bytes(ImageSize, 0) {}

bool TMemoryLink::IpcOpen(int simulator) {
  (void)simulator;
  if (Open) return false;
  Open = true;
  return true;
}

bool TMemoryLink::Fits(std::uint32_t offset, std::uint32_t size, std::uint32_t overhead) const {
  if (!Open || size == 0 || size > ImageSize || offset > ImageSize - size) return false;
  return QueuedBytes + size + overhead <= QueueLimit;
}

bool TMemoryLink::IpcRead(std::uint32_t offset, std::uint32_t size, void *destination) {
  if (destination == nullptr || !Fits(offset, size, 20)) return false;
  ReadQueued(offset);
  Queue.push_back({false, offset, size, destination, {}});
  QueuedBytes += 16 + size;
  return true;
}

bool TMemoryLink::IpcWrite(std::uint32_t offset, std::uint32_t size, const void *source) {
  if (source == nullptr || !Fits(offset, size, 16)) return false;
  const auto *p = static_cast<const std::uint8_t *>(source);
  Queue.push_back({true, offset, size, nullptr, std::vector<std::uint8_t>(p, p + size)});
  QueuedBytes += 12 + size;
  return true;
}

bool TMemoryLink::IpcProcess() {
  if (!Open || Queue.empty()) return false;
  std::vector<TQueued> queue;
  queue.swap(Queue);
  QueuedBytes = 0;

  bool ok = true;
  for (const TQueued &q : queue)
    if (q.IsWrite ? WritesFail() : ReadFails(q.Offset, q.Size)) ok = false;
  if (!ok) return false;

  for (const TQueued &q : queue) {
    if (q.IsWrite) {
      std::memcpy(Bytes.data() + q.Offset, q.Data.data(), q.Size);
      WriteLog.push_back({q.Offset, q.Data});
      Written(q.Offset, q.Size);
    } else {
      std::memcpy(q.Destination, Bytes.data() + q.Offset, q.Size);
    }
  }
  return true;
}

void TMemoryLink::IpcClose() {
  Open = false;
  Queue.clear();
  QueuedBytes = 0;
}

void TMemoryLink::SetBytes(std::uint32_t offset, const void *bytes, std::uint32_t size) {
  if (size > ImageSize || offset > ImageSize - size) return;
  std::memcpy(Bytes.data() + offset, bytes, size);
}

void TMemoryLink::SetInt16(std::uint32_t offset, std::int16_t value) {
  std::uint8_t b[2];
  StoreInt16(b, value);
  SetBytes(offset, b, sizeof b);
}

void TMemoryLink::SetInt32(std::uint32_t offset, std::int32_t value) {
  std::uint8_t b[4];
  StoreInt32(b, value);
  SetBytes(offset, b, sizeof b);
}

void TMemoryLink::SetInt64(std::uint32_t offset, std::int64_t value) {
  std::uint8_t b[8];
  StoreInt64(b, value);
  SetBytes(offset, b, sizeof b);
}

std::int16_t TMemoryLink::GetInt16(std::uint32_t offset) const {
  if (offset > ImageSize - 2) return 0;
  return LoadInt16(Bytes.data() + offset);
}
