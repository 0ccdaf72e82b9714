#pragma once
// The in-memory simulator link with the faults and the log the simulator-link tests steer: read
// failures per offset, a dead link, refused opens, and a log of every processed read and write.
// Owned by the test (or by the never-started polling thread it steps); used on one thread at a
// time, and read by the test only once the thread that drives it has ended.

#include <cstdint>
#include <set>
#include <vector>

#include "simlink/MemoryLink.h"

// One processed read or write, in order (kept only while operation logging is on).
struct TLinkOperation {
  bool IsWrite = false;
  std::uint32_t Offset = 0;
  std::uint32_t Size = 0;
  bool Succeeded = false;
};

class TFaultyLink : public TMemoryLink {
public:
  // Reads touching offset fail (their IpcProcess returns false) while set.
  void SetReadFailure(std::uint32_t offset, bool fail) {
    if (fail)
      FailingOffsets.insert(offset);
    else
      FailingOffsets.erase(offset);
  }
  // Every IpcProcess fails while set (a simulator that went away).
  void SetDead(bool dead) { Dead = dead; }
  // The next count calls of IpcOpen fail.
  void RefuseOpens(int count) { OpensToRefuse = count; }
  int OpenAttempts() const { return OpenCalls; }

  void LogOperations(bool on) { LoggingOperations = on; }
  const std::vector<TLinkOperation> &Operations() const { return OperationLog; }
  // Both logs: the writes and the operations.
  void ClearLogs() {
    TMemoryLink::ClearLogs();
    OperationLog.clear();
  }

  bool IpcOpen(int simulator) override {
    ++OpenCalls;
    if (!IsOpen() && OpensToRefuse > 0) {
      --OpensToRefuse;
      return false;
    }
    return TMemoryLink::IpcOpen(simulator);
  }
  bool IpcRead(std::uint32_t offset, std::uint32_t size, void *destination) override {
    return Queued(false, offset, size, TMemoryLink::IpcRead(offset, size, destination));
  }
  bool IpcWrite(std::uint32_t offset, std::uint32_t size, const void *source) override {
    return Queued(true, offset, size, TMemoryLink::IpcWrite(offset, size, source));
  }
  bool IpcProcess() override {
    const bool ok = TMemoryLink::IpcProcess();
    if (LoggingOperations)
      for (TLinkOperation op : Pending) {
        op.Succeeded = ok;
        OperationLog.push_back(op);
      }
    Pending.clear();
    return ok;
  }
  void IpcClose() override {
    Pending.clear();
    TMemoryLink::IpcClose();
  }

protected:
  bool ReadFails(std::uint32_t offset, std::uint32_t size) const override {
    if (Dead) return true;
    auto it = FailingOffsets.lower_bound(offset);
    return (it != FailingOffsets.end() && *it < offset + size) ||
           TMemoryLink::ReadFails(offset, size);
  }
  bool WritesFail() const override { return Dead || TMemoryLink::WritesFail(); }

private:
  bool Queued(bool isWrite, std::uint32_t offset, std::uint32_t size, bool accepted) {
    if (accepted) Pending.push_back({isWrite, offset, size, false});
    return accepted;
  }

  std::set<std::uint32_t> FailingOffsets;
  bool Dead = false;
  int OpensToRefuse = 0;
  int OpenCalls = 0;
  bool LoggingOperations = false;
  std::vector<TLinkOperation> Pending; // queued since the last IpcProcess
  std::vector<TLinkOperation> OperationLog;
};
