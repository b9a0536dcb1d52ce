// A small read-only registry in the manner of the Windows one: predefined
// roots, keys named by backslash paths, typed values. It stands in for the
// system registry where the about box looks for the system information
// program. The values come from a store file that the system administrator
// provides (its format is in the README); the program only reads it.
//
// The calls take 8-bit texts and return a status, as the platform calls they
// replace did. They are meant for the user-interface thread only.
#pragma once

#include <cstdint>

#include <QString>

namespace brelgo::registry {

// Keys are 32-bit handles; the predefined roots have the top bit set, keys
// opened under them count up from 1.
using Key = std::uint32_t;
inline constexpr Key kClassesRoot = 0x80000000u;
inline constexpr Key kCurrentUser = 0x80000001u;
inline constexpr Key kLocalMachine = 0x80000002u;
inline constexpr Key kUsers = 0x80000003u;

// Value types.
inline constexpr std::uint32_t kSz = 1;      // text, normally stored with its terminating NUL
inline constexpr std::uint32_t kBinary = 3;
inline constexpr std::uint32_t kDword = 4;   // 32 bits, least significant byte first

// Access rights asked for when a key is opened. The store is read-only, so
// a key opened with any right to change something is refused.
inline constexpr std::uint32_t kQueryValue = 0x0001;
inline constexpr std::uint32_t kSetValue = 0x0002;
inline constexpr std::uint32_t kCreateSubKey = 0x0004;
inline constexpr std::uint32_t kEnumerateSubKeys = 0x0008;
inline constexpr std::uint32_t kNotify = 0x0010;
inline constexpr std::uint32_t kCreateLink = 0x0020;
inline constexpr std::uint32_t kDelete = 0x00010000;
inline constexpr std::uint32_t kReadControl = 0x00020000;
inline constexpr std::uint32_t kWriteDac = 0x00040000;
inline constexpr std::uint32_t kWriteOwner = 0x00080000;
inline constexpr std::uint32_t kRead = kReadControl | kQueryValue | kEnumerateSubKeys | kNotify;

enum class Status {
    Ok,
    NotFound,       // no such key or value, or no store file
    AccessDenied,   // a right to change something was asked for
    InvalidHandle,  // not a predefined root or not an open key
    InvalidParameter,
    MoreData,       // the value does not fit the buffer; *size tells its size
    BadStore,       // the store file does not follow the format
};

// Opens the key subKey (a backslash path, matched without regard to ASCII
// case; empty for the root itself) under a predefined root. The store file
// is read at this moment; the key keeps what it held then.
Status openKey(Key root, const char* subKey, std::uint32_t access, Key* result);

// Reads the value valueName (ASCII case ignored) of an open key. On entry
// *size is the capacity of data; on return it holds the size of the value's
// data, also when that is too big (MoreData, data untouched) or data is null
// (Ok, only the size and type are asked). type may be null.
Status queryValue(Key key, const char* valueName, std::uint32_t* type, std::uint8_t* data,
                  std::uint32_t* size);

Status closeKey(Key key);

// The store file: kDefaultStoreFile unless pointed elsewhere (tests do).
// Only a regular file of at most kMaxStoreBytes is read; anything else
// (a pipe, a device, a folder, a larger file) is warned about on standard
// error and makes the store unusable (BadStore).
inline constexpr char kDefaultStoreFile[] = "/etc/brelgo/registry.reg";
inline constexpr qsizetype kMaxStoreBytes = 1 << 20;  // a few settings, not a data file
QString storeFile();
// Points the layer at another store file; an empty name means the default.
void setStoreFile(const QString& fileName);

}  // namespace brelgo::registry
