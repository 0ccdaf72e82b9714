#include "platform/FileAppend.h"

#include <windows.h>

namespace {

bool Failed(std::string &error, const char *what) {
  error = std::string(what) + " (error " + std::to_string(GetLastError()) + ")";
  return false;
}

class THandle {
public:
  explicit THandle(HANDLE handle) : Handle(handle) {}
  ~THandle() {
    if (Handle != INVALID_HANDLE_VALUE) CloseHandle(Handle);
  }
  THandle(const THandle &) = delete;
  THandle &operator=(const THandle &) = delete;
  const HANDLE Handle;
};

} // namespace

bool AppendSynced(const std::string &path, std::int64_t keepSize, const char *bytes,
                  std::size_t size, std::string &error) {
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(),
                                         static_cast<int>(path.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (length <= 0 ||
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()),
                          wide.data(), length) != length)
    return Failed(error, "has a name that is not UTF-8");
  const THandle file(CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                 nullptr, keepSize == 0 ? OPEN_ALWAYS : OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.Handle == INVALID_HANDLE_VALUE) return Failed(error, "cannot be opened");
  LARGE_INTEGER fileSize{};
  if (!GetFileSizeEx(file.Handle, &fileSize)) return Failed(error, "cannot be read");
  if (fileSize.QuadPart < keepSize) {
    error = "holds " + std::to_string(fileSize.QuadPart) + " bytes, " + std::to_string(keepSize) +
            " expected";
    return false;
  }
  LARGE_INTEGER at{};
  at.QuadPart = keepSize;
  if (!SetFilePointerEx(file.Handle, at, nullptr, FILE_BEGIN) ||
      (fileSize.QuadPart != keepSize && !SetEndOfFile(file.Handle)))
    return Failed(error, "cannot be cut to its known length");
  while (size > 0) {
    const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(file.Handle, bytes, chunk, &written, nullptr) || written == 0)
      return Failed(error, "cannot be written");
    bytes += written;
    size -= written;
  }
  if (!FlushFileBuffers(file.Handle)) return Failed(error, "cannot be synced to disk");
  error.clear();
  return true;
}
