/*
 * Implements the read-only registry declared in registry.h by parsing the store file anew on each
 * openKey. readStoreFile fetches the bytes, readStore turns its lines into a map of keys by folded
 * full name, each holding its values by folded name, and openKey copies the matching key's values
 * into a table under a fresh handle. queryValue serves reads from that copy, so later changes to
 * the file never reach a key already open, and closeKey drops the copy. The shared state is two
 * function-local statics: the store file name and the table of open keys.
 */
#include "registry.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>

#include <QByteArray>
#include <QFile>
#include <QScopeGuard>
#include <QtDebug>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brelgo::registry {
namespace {

struct Value {
    std::uint32_t type = 0;
    QByteArray data;
};

// Value names folded to lower case, as keys are.
using Values = std::map<QByteArray, Value>;

// What a store file holds: every key by its folded full name ("<root>\path").
using Store = std::map<QByteArray, Values>;

// A function-local static, built on first use; setStoreFile assigns through the returned
// reference.
QString& storeFileName()
{
    static QString name = QString::fromLatin1(kDefaultStoreFile);
    return name;
}

// Each open handle maps to its own copy of a key's values, which lives until closeKey erases it.
std::map<Key, Values>& openKeys()
{
    static std::map<Key, Values> keys;
    return keys;
}

struct RootName {
    const char* name;
    Key key;
};
constexpr RootName kRoots[] = {
    {"hkey_classes_root", kClassesRoot},
    {"hkey_current_user", kCurrentUser},
    {"hkey_local_machine", kLocalMachine},
    {"hkey_users", kUsers},
};

// The root goes in hex without prefix and the path folded to lower case, e.g. kLocalMachine with
// "Software\X" gives "80000002\software\x", and an empty path gives just "80000002".
QByteArray fullName(Key root, const QByteArray& path)
{
    QByteArray name = QByteArray::number(root, 16);
    if (!path.isEmpty())
        name += '\\' + path.toLower();
    return name;
}

// Case is ignored, so "HKEY_Local_Machine" gives kLocalMachine; an unknown name gives nullopt,
// which makes its section line not understood.
std::optional<Key> rootByName(const QByteArray& name)
{
    const QByteArray folded = name.toLower();
    for (const RootName& root : kRoots) {
        if (folded == root.name)
            return root.key;
    }
    return std::nullopt;
}

// Only the four predefined roots pass; handles that openKey hands out never do.
bool isRoot(Key key)
{
    for (const RootName& root : kRoots) {
        if (key == root.key)
            return true;
    }
    return false;
}

// Reads one line of a store file.
class LineParser {
public:
    // The parser keeps a reference to the line, so the line must outlive it; at_ is the read
    // position.
    explicit LineParser(const QByteArray& line) : line_(line) {}

    bool atEnd() const { return at_ >= line_.size(); }

    void skipBlanks()
    {
        while (!atEnd() && (line_[at_] == ' ' || line_[at_] == '\t'))
            ++at_;
    }

    // Blanks are consumed even when the character does not match.
    bool take(char c)
    {
        skipBlanks();
        if (atEnd() || line_[at_] != c)
            return false;
        ++at_;
        return true;
    }

    // Compares the next strlen(word) bytes folded to lower case, so word must be written in lower
    // case; "DWORD:" in the file matches "dword:".
    bool takeWord(const char* word)
    {
        skipBlanks();
        const auto length = static_cast<qsizetype>(std::strlen(word));
        if (line_.mid(at_, length).toLower() != word)
            return false;
        at_ += length;
        return true;
    }

    // "text" with \\ and \" as the only escapes.
    std::optional<QByteArray> quoted()
    {
        // An unterminated text or any other escape fails, e.g. "a\"b" gives a"b while "a\nb" gives
        // nullopt.
        if (!take('"'))
            return std::nullopt;
        QByteArray text;
        while (!atEnd()) {
            char c = line_[at_++];
            if (c == '"')
                return text;
            if (c == '\\') {
                if (atEnd() || (line_[at_] != '\\' && line_[at_] != '"'))
                    return std::nullopt;
                c = line_[at_++];
            }
            text += c;
        }
        return std::nullopt;
    }

    // Stops after maxDigits even when more digits follow, leaving them for the caller's
    // end-of-line check; eight digits at most always fit 32 bits. With (8, 8), "0000001f" gives 31
    // and "1f" fails.
    std::optional<std::uint32_t> hexNumber(int maxDigits, int exactDigits = 0)
    {
        skipBlanks();
        std::uint32_t number = 0;
        int digits = 0;
        while (!atEnd() && digits < maxDigits && std::isxdigit(static_cast<unsigned char>(line_[at_]))) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(line_[at_])));
            number = number * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
            ++digits;
            ++at_;
        }
        if (digits == 0 || (exactDigits && digits != exactDigits))
            return std::nullopt;
        return number;
    }

    // Bytes as two hexadecimal digits each, separated by commas; may be empty.
    std::optional<QByteArray> byteList()
    {
        QByteArray bytes;
        skipBlanks();
        if (atEnd())
            return bytes;
        do {
            const auto byte = hexNumber(2, 2);
            if (!byte)
                return std::nullopt;
            bytes += static_cast<char>(*byte);
        } while (take(','));
        skipBlanks();
        return atEnd() ? std::optional(bytes) : std::nullopt;
    }

    // The form is chosen by the first token: a quoted text, dword: with exactly eight digits, or
    // hex with an optional (type); any other start gives nullopt.
    std::optional<Value> value()
    {
        skipBlanks();
        if (!atEnd() && line_[at_] == '"') {
            auto text = quoted();
            skipBlanks();
            if (!text || !atEnd())
                return std::nullopt;
            // Texts are kept with their terminating NUL, as the system keeps them.
            return Value{kSz, *text + '\0'};
        }
        if (takeWord("dword:")) {
            const auto number = hexNumber(8, 8);
            skipBlanks();
            if (!number || !atEnd())
                return std::nullopt;
            QByteArray bytes;
            // Least significant byte first: dword:00000102 gives 02 01 00 00.
            for (int i = 0; i < 4; ++i)
                bytes += static_cast<char>((*number >> (8 * i)) & 0xFF);
            return Value{kDword, bytes};
        }
        if (takeWord("hex")) {
            std::uint32_t type = kBinary;
            // hex(7): gives type 7; plain hex: gives kBinary.
            if (take('(')) {
                const auto number = hexNumber(8);
                if (!number || !take(')'))
                    return std::nullopt;
                type = *number;
            }
            if (!take(':'))
                return std::nullopt;
            const auto bytes = byteList();
            if (!bytes)
                return std::nullopt;
            return Value{type, *bytes};
        }
        return std::nullopt;
    }

private:
    const QByteArray& line_;
    qsizetype at_ = 0;
};

// The bytes of the store file. Only a regular file is read, and no more of
// it than the limit allows: a pipe, a device or a folder put there by mistake
// must not block the window or fill the memory. The open does not wait for a
// pipe's writer, and the type is that of the file actually opened, whatever
// the name led through.
std::optional<QByteArray> readStoreFile(const QString& fileName, Status& status)
{
    const QByteArray path = QFile::encodeName(fileName);
    // O_CLOEXEC keeps the descriptor out of child processes and O_NOCTTY keeps a terminal from
    // becoming the controlling one.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // No store at all is the usual case of a machine without one.
        if (errno != ENOENT && errno != ENOTDIR)
            qWarning("%s: cannot be opened: %s", path.constData(), std::strerror(errno));
        status = Status::NotFound;
        return std::nullopt;
    }
    // Closes the descriptor on every return below.
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });

    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        qWarning("%s: not a regular file", path.constData());
        status = Status::BadStore;
        return std::nullopt;
    }
    // One byte over the limit tells a file that is too large, even one that
    // grows while it is read.
    QByteArray bytes(kMaxStoreBytes + 1, Qt::Uninitialized);
    qsizetype length = 0;
    // read may return fewer bytes than asked, so it loops until end of file or a full buffer,
    // retrying on EINTR. With kMaxStoreBytes at 1048576, a file of 1048576 bytes passes and one of
    // 1048577 fails.
    while (length < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + length, static_cast<std::size_t>(bytes.size() - length));
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            qWarning("%s: cannot be read: %s", path.constData(), std::strerror(errno));
            status = Status::BadStore;
            return std::nullopt;
        }
        length += got;
    }
    if (length > kMaxStoreBytes) {
        qWarning("%s: larger than %lld bytes", path.constData(), static_cast<long long>(kMaxStoreBytes));
        status = Status::BadStore;
        return std::nullopt;
    }
    // Drops the unused tail of the buffer.
    bytes.truncate(length);
    return bytes;
}

// Reads the whole store; nullopt with the status when it cannot be used.
std::optional<Store> readStore(Status& status)
{
    const QString fileName = storeFileName();
    const auto text = readStoreFile(fileName, status);
    if (!text)
        return std::nullopt;
    Store store;
    // Null until the first valid section line, so a value line before any section is not
    // understood; the pointer stays valid while other keys are inserted, since std::map does not
    // move its nodes.
    Values* current = nullptr;
    int lineNumber = 0;
    for (QByteArray line : text->split('\n')) {
        ++lineNumber;
        // Lines ending in CR LF are read like those ending in LF.
        if (line.endsWith('\r'))
            line.chop(1);
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;

        bool understood = false;
        if (line.startsWith('[') && line.endsWith(']')) {
            // "[HKEY_LOCAL_MACHINE\Software\X]" splits at its first backslash into the root and
            // the path; a section that appears twice merges into the same key.
            const QByteArray name = line.mid(1, line.size() - 2);
            const qsizetype split = name.indexOf('\\');
            const auto root = rootByName(split < 0 ? name : name.left(split));
            if (root) {
                current = &store[fullName(*root, split < 0 ? QByteArray() : name.mid(split + 1))];
                understood = true;
            }
        } else if (current) {
            LineParser parser(line);
            const auto name = parser.quoted();
            if (name && parser.take('=')) {
                if (auto value = parser.value()) {
                    (*current)[name->toLower()] = *value;
                    understood = true;
                }
            }
        }
        // One bad line makes the whole store unusable: BadStore and no partial store.
        if (!understood) {
            qWarning("%s:%d: not understood: %s", qPrintable(fileName), lineNumber, line.constData());
            status = Status::BadStore;
            return std::nullopt;
        }
    }
    status = Status::Ok;
    return store;
}

}  // namespace

// Checks run in order: null result, root not predefined, any right to change something; only then
// is the store read. *result is zeroed first, so every failure after that leaves 0 there.
Status openKey(Key root, const char* subKey, std::uint32_t access, Key* result)
{
    if (!result)
        return Status::InvalidParameter;
    *result = 0;
    if (!isRoot(root))
        return Status::InvalidHandle;
    if (access & (kSetValue | kCreateSubKey | kCreateLink | kDelete | kWriteDac | kWriteOwner))
        return Status::AccessDenied;

    Status status = Status::Ok;
    const auto store = readStore(status);
    if (!store)
        return status;
    // A null subKey is taken as empty, which opens the root itself.
    const auto found = store->find(fullName(root, QByteArray(subKey ? subKey : "")));
    if (found == store->end())
        return Status::NotFound;

    // Handles run 1 to 0x7FFFFFFF and then start again at 1 (0x7FFFFFFF % 0x7FFFFFFF + 1 = 1),
    // skipping those still open; they are never 0 and never have the top bit set, so they never
    // equal a root.
    static Key lastHandle = 0;
    auto& keys = openKeys();
    do {
        lastHandle = lastHandle % 0x7FFFFFFFu + 1;
    } while (keys.count(lastHandle));
    // The key's values are copied, not referred to.
    keys[lastHandle] = found->second;
    *result = lastHandle;
    return Status::Ok;
}

// A 5-byte value with *size 4 sets *size to 5 and returns MoreData with data untouched; *size 5
// copies it. A null size with non-null data is InvalidParameter, while both null return Ok with
// only the type.
Status queryValue(Key key, const char* valueName, std::uint32_t* type, std::uint8_t* data,
                  std::uint32_t* size)
{
    const auto& keys = openKeys();
    const auto open = keys.find(key);
    if (open == keys.end())
        return Status::InvalidHandle;
    const auto found = open->second.find(QByteArray(valueName ? valueName : "").toLower());
    if (found == open->second.end())
        return Status::NotFound;

    const Value& value = found->second;
    const auto length = static_cast<std::uint32_t>(value.data.size());
    if (type)
        *type = value.type;
    if (!size)
        return data ? Status::InvalidParameter : Status::Ok;
    const std::uint32_t capacity = *size;
    *size = length;
    if (!data)
        return Status::Ok;
    if (length > capacity)
        return Status::MoreData;
    std::memcpy(data, value.data.constData(), length);
    return Status::Ok;
}

Status closeKey(Key key)
{
    // erase returns how many entries it removed, so an unknown or already closed key gives
    // InvalidHandle.
    return openKeys().erase(key) ? Status::Ok : Status::InvalidHandle;
}

QString storeFile()
{
    return storeFileName();
}

void setStoreFile(const QString& fileName)
{
    // An empty name goes back to kDefaultStoreFile.
    storeFileName() = fileName.isEmpty() ? QString::fromLatin1(kDefaultStoreFile) : fileName;
}

}  // namespace brelgo::registry
