#include "kdxsys.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QSocketNotifier>

namespace brelgo {
namespace kdxsys {
namespace {

const char* libraryName = "libKX_UTILS.so";

struct Kit {
    bool tried = false;
    void* library = nullptr;
    QString problem;  // why the kit or an operation is missing
    PFN_KXU_InitWnd initWnd = nullptr;
    PFN_KXU_UninitWnd uninitWnd = nullptr;
    PFN_KXU_SetInterface setInterface = nullptr;
    PFN_KXU_GetDeviceInfo getDeviceInfo = nullptr;
    PFN_KXU_Transfer transfer = nullptr;
    PFN_KXU_ResetDevice resetDevice = nullptr;
    PFN_KXU_GetStatusText getStatusText = nullptr;
    PFN_KXU_GetEventDescriptor getEventDescriptor = nullptr;
    PFN_KXU_DispatchEvents dispatchEvents = nullptr;
};

template <typename Fn>
void bindOne(Kit& kit, Fn& slot, const char* name)
{
    slot = reinterpret_cast<Fn>(dlsym(kit.library, name));
    if (!slot && kit.problem.isEmpty())
        kit.problem = QStringLiteral("KX_UTILS has no operation %1").arg(QLatin1String(name));
}

// The kit's events arrive through a descriptor that the event loop watches.
void hookEvents(Kit& kit)
{
    if (!kit.getEventDescriptor || !kit.dispatchEvents || !QCoreApplication::instance())
        return;
    const int fd = kit.getEventDescriptor();
    if (fd < 0)
        return;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [dispatch = kit.dispatchEvents] { dispatch(); });
}

// Opens a library given by file name from the folders the dynamic linker
// searches for the program (LD_LIBRARY_PATH, the program's run path, which
// names its own lib/ folder installed and in the build tree, then the
// system's), by path, before leaving the search to dlopen. dlopen searches
// from the object that calls it, and under AddressSanitizer that is the
// sanitizer's runtime, whose empty run path misses the program's lib/ folder.
void* openLibrary(const char* name)
{
    if (std::strchr(name, '/'))
        return dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (void* program = dlopen(nullptr, RTLD_LAZY)) {
        Dl_serinfo size{};
        if (dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0) {
            std::vector<std::max_align_t> storage(size.dls_size / sizeof(std::max_align_t) + 1);
            auto* folders = reinterpret_cast<Dl_serinfo*>(storage.data());
            *folders = size;
            if (dlinfo(program, RTLD_DI_SERINFO, folders) == 0) {
                for (unsigned i = 0; i < folders->dls_cnt; ++i) {
                    const std::string path = std::string(folders->dls_serpath[i].dls_name) + '/' + name;
                    if (access(path.c_str(), F_OK) == 0) {
                        dlclose(program);
                        return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
                    }
                }
            }
        }
        dlclose(program);
    }
    return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

Kit& kit()
{
    static Kit k;
    if (k.tried)
        return k;
    k.tried = true;
    k.library = openLibrary(libraryName);
    if (!k.library) {
        k.problem = QStringLiteral("KX_UTILS could not be loaded: %1").arg(QString::fromLocal8Bit(dlerror()));
        return k;
    }
    bindOne(k, k.initWnd, "KXU_InitWnd");
    bindOne(k, k.uninitWnd, "KXU_UninitWnd");
    bindOne(k, k.setInterface, "KXU_SetInterface");
    bindOne(k, k.getDeviceInfo, "KXU_GetDeviceInfo");
    bindOne(k, k.transfer, "KXU_Transfer");
    bindOne(k, k.resetDevice, "KXU_ResetDevice");
    bindOne(k, k.getStatusText, "KXU_GetStatusText");
    bindOne(k, k.getEventDescriptor, "KXU_GetEventDescriptor");
    bindOne(k, k.dispatchEvents, "KXU_DispatchEvents");
    hookEvents(k);
    return k;
}

}  // namespace

KX_STATUS KXU_InitWnd(std::int32_t* phDriver, const KxDeviceMatch* matches, std::uint32_t count,
                      const KxEventTable* events, std::uint32_t options, std::uint32_t window)
{
    if (!kit().initWnd)
        return kKitUnavailable;
    KX_HANDLE handle = static_cast<KX_HANDLE>(*phDriver);
    const KX_STATUS status = kit().initWnd(&handle, matches, count, events, options, window);
    *phDriver = static_cast<std::int32_t>(handle);
    return status;
}

KX_STATUS KXU_UninitWnd(std::int32_t hDriver)
{
    return kit().uninitWnd ? kit().uninitWnd(static_cast<KX_HANDLE>(hDriver)) : kKitUnavailable;
}

KX_STATUS KXU_SetInterface(std::uint32_t hDevice, std::uint32_t interfaceNum, std::uint32_t altSetting)
{
    return kit().setInterface ? kit().setInterface(hDevice, interfaceNum, altSetting) : kKitUnavailable;
}

KX_STATUS KXU_GetDeviceInfo(std::uint32_t hDevice, const KxDeviceRecord** ppRecord)
{
    return kit().getDeviceInfo ? kit().getDeviceInfo(hDevice, ppRecord) : kKitUnavailable;
}

KX_STATUS KXU_Transfer(std::uint32_t hDevice, std::uint32_t pipe, std::uint32_t readFlag, std::uint32_t options,
                       void* buffer, std::uint32_t length, std::uint32_t* pDone, const void* setupPacket,
                       std::uint32_t timeoutMs)
{
    if (!kit().transfer)
        return kKitUnavailable;
    return kit().transfer(hDevice, pipe, readFlag, options, buffer, length, pDone, setupPacket, timeoutMs);
}

KX_STATUS KXU_ResetDevice(std::uint32_t hDevice, std::uint32_t options)
{
    return kit().resetDevice ? kit().resetDevice(hDevice, options) : kKitUnavailable;
}

void useKitLibrary(const char* fileName)
{
    libraryName = fileName;
}

}  // namespace kdxsys

QString StatusToText(std::uint32_t status)
{
    kdxsys::Kit& k = kdxsys::kit();
    if (status == kdxsys::kKitUnavailable && !k.problem.isEmpty())
        return k.problem;
    if (!k.getStatusText)
        return k.problem;
    QByteArray text(256, '\0');
    k.getStatusText(status, text.data(), static_cast<std::uint32_t>(text.size()));
    // The kit's text is in the system's 8-bit code page; it ends at its first NUL.
    return QString::fromLocal8Bit(text.constData(), text.indexOf('\0'));
}

void CloseDriverHandle(std::int32_t /*handle*/) {}

}  // namespace brelgo
