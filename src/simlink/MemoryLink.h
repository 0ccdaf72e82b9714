#pragma once
// A simulator link answering from a 64 KiB image of offsets held in memory: the queue, size
// limits and one-process-per-call behaviour of the real link, and a log of every write that went
// through (what a replay shows the simulator was told). Base of the recorded-flight source and
// the FlightGear bridge, which decide when reads and writes fail; on its own a source whose raw
// values the caller sets.
//
// Owned by whoever drives the polling cycle (TFSThread); used on that thread only. The setters
// and the logs are for the owner of the object on that same thread, or after the thread ended.

#include <cstdint>
#include <vector>

#include "simlink/FPCuser.h"

// One write that reached the image.
struct TLinkWrite {
  std::uint32_t Offset = 0;
  std::vector<std::uint8_t> Bytes;
};

class TMemoryLink : public TFPCuser {
public:
  static constexpr std::uint32_t ImageSize = 0x10000;
  // Queued bytes may not exceed this (record headers and the end marker included).
  static constexpr std::uint32_t QueueLimit = 0x7F00;

  TMemoryLink();

  bool IpcOpen(int simulator) override;
  bool IpcRead(std::uint32_t offset, std::uint32_t size, void *destination) override;
  bool IpcWrite(std::uint32_t offset, std::uint32_t size, const void *source) override;
  bool IpcProcess() override;
  void IpcClose() override;

  bool IsOpen() const { return Open; }

  // Raw values in the image (little-endian).
  void SetBytes(std::uint32_t offset, const void *bytes, std::uint32_t size);
  void SetInt8(std::uint32_t offset, std::uint8_t value) { SetBytes(offset, &value, 1); }
  void SetInt16(std::uint32_t offset, std::int16_t value);
  void SetInt32(std::uint32_t offset, std::int32_t value);
  void SetInt64(std::uint32_t offset, std::int64_t value);
  std::int16_t GetInt16(std::uint32_t offset) const;
  const std::uint8_t *Image() const { return Bytes.data(); }

  const std::vector<TLinkWrite> &Writes() const { return WriteLog; }
  void ClearLogs() { WriteLog.clear(); }

protected:
  // Called when a read of offset is queued, before anything else happens to it.
  virtual void ReadQueued(std::uint32_t offset) { (void)offset; }
  // Whether a queued read, or the writes, fail when processed; by default none does.
  virtual bool ReadFails(std::uint32_t offset, std::uint32_t size) const {
    (void)offset;
    (void)size;
    return false;
  }
  virtual bool WritesFail() const { return false; }
  // Called after a write reached the image.
  virtual void Written(std::uint32_t offset, std::uint32_t size) {
    (void)offset;
    (void)size;
  }
  std::uint8_t *MutableImage() { return Bytes.data(); }

private:
  struct TQueued {
    bool IsWrite = false;
    std::uint32_t Offset = 0;
    std::uint32_t Size = 0;
    void *Destination = nullptr;
    std::vector<std::uint8_t> Data; // a write's bytes
  };

  bool Fits(std::uint32_t offset, std::uint32_t size, std::uint32_t overhead) const;

  std::vector<std::uint8_t> Bytes;
  std::vector<TQueued> Queue;
  std::uint32_t QueuedBytes = 0;
  bool Open = false;
  std::vector<TLinkWrite> WriteLog;
};
