/* KX_UTILS: the user-mode side of the USB driver kit.
 *
 * This header holds the records that cross between the kit and its callers.
 * Everything is laid out natively: pointers are pointer-sized, so a 64-bit
 * caller and the kit agree without packing tricks, except for the match
 * entry, whose fields sit at fixed byte offsets.
 */
#ifndef KX_UTILS_H
#define KX_UTILS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A kit status: 0 is success. */
typedef uint32_t KX_STATUS;

/* Handles the kit hands out: small numbers, 0 = none. */
typedef uint32_t KX_HANDLE;

/* One entry of a caller's match table. A class field of 0 matches any value. */
#pragma pack(push, 1)
typedef struct KxDeviceMatch {
    uint16_t VendorId;
    uint16_t ProductId;
    uint8_t DeviceClass;
    uint8_t DeviceSubClass;
    uint8_t InterfaceClass;
    uint8_t InterfaceSubClass;
    uint8_t InterfaceProtocol;
} KxDeviceMatch;
#pragma pack(pop)

/* One pipe of an alternate setting. */
typedef struct KxPipeInfo {
    uint32_t PipeNum;       /* endpoint address: bit 7 set for device-to-host */
    uint32_t PipeType;      /* USB transfer type: 2 bulk, 3 interrupt */
    uint32_t MaxPacketSize;
    uint32_t Interval;
    uint32_t Reserved;
} KxPipeInfo;

/* One alternate setting of an interface. */
typedef struct KxAltSetting {
    uint8_t InterfaceDescriptor[12]; /* standard 9-byte descriptor, zero-padded;
                                        endpoint count at byte 4 */
    const void* pEndpointDescriptors;
    const KxPipeInfo* pPipes;        /* one record per endpoint */
} KxAltSetting;

/* One interface of a device. */
typedef struct KxInterfaceRecord {
    uint32_t InterfaceNum;
    uint32_t AltSettingCount;
    const KxAltSetting* pActiveAltSetting;
    const KxAltSetting* pAltSettings;
} KxInterfaceRecord;

/* A device as the kit describes it. */
typedef struct KxDeviceRecord {
    uint8_t DeviceDescriptor[18];    /* standard USB device descriptor:
                                        vendor at byte 8, product at byte 10 */
    uint16_t Reserved;
    uint32_t InterfaceCount;
    const KxInterfaceRecord* pInterfaces;
    const KxInterfaceRecord* pActiveInterface;
} KxDeviceRecord;

/* Callbacks. The attach callback's low 16 bits are a Boolean: -1 accepts the
   device, 0 refuses it. */
typedef int32_t (*KxAttachCallback)(KX_HANDLE hDevice, const KxDeviceRecord* record,
                                    void* userData);
typedef void (*KxDetachCallback)(KX_HANDLE hDevice, void* userData);
typedef void (*KxPowerChangeCallback)(KX_HANDLE hDevice, uint32_t powerState,
                                      void* userData);

typedef struct KxEventTable {
    KxAttachCallback pfAttach;
    KxDetachCallback pfDetach;
    KxPowerChangeCallback pfPowerChange; /* may be null */
    void* pUserData;                     /* handed back to every callback */
} KxEventTable;

/* Statuses. The top bit marks a failure on the bus or of the device itself;
   the others are failures of the call. */
#define KX_SUCCESS                  0x00000000u
#define KX_STATUS_INVALID_HANDLE    0x00000001u /* unknown, stale or released handle */
#define KX_STATUS_INVALID_PARAMETER 0x00000002u
#define KX_STATUS_INVALID_PIPE      0x00000003u /* no such pipe in the active setting */
#define KX_STATUS_NO_MEMORY         0x00000004u
#define KX_STATUS_NOT_SUPPORTED     0x00000005u
#define KX_STATUS_TIMEOUT           0x80000001u /* the transfer ran out of time */
#define KX_STATUS_NO_DEVICE         0x80000002u /* the device is gone */
#define KX_STATUS_STALL             0x80000003u /* the endpoint stalled */
#define KX_STATUS_IO_ERROR          0x80000004u
#define KX_STATUS_ACCESS_DENIED     0x80000005u /* no permission to open the device */
#define KX_STATUS_BUSY              0x80000006u /* claimed by another program */
#define KX_STATUS_OVERFLOW          0x80000007u /* the device sent more than asked for */
#define KX_STATUS_REFUSED           0x80000008u /* the device refused the request */
#define KX_STATUS_BAD_DESCRIPTORS   0x80000009u /* the device's descriptors are cut short or inconsistent */

/* Exported functions carry default visibility; everything else is hidden. */
#if defined(KX_UTILS_BUILD)
#define KX_API __attribute__((visibility("default")))
#else
#define KX_API
#endif

/* Initialises the kit for one caller: the kit watches for devices that match
   one of count entries of matches and reports them through events. Writes the
   new kit handle to *phDriver. options: bit 0 = report devices already
   present (1 always does). */
KX_API KX_STATUS KXU_Init(KX_HANDLE* phDriver, const KxDeviceMatch* matches, uint32_t count,
                          const KxEventTable* events, uint32_t options);

/* The same for a program with a window: window is a value of the caller's
   window, kept for diagnostics. */
KX_API KX_STATUS KXU_InitWnd(KX_HANDLE* phDriver, const KxDeviceMatch* matches, uint32_t count,
                             const KxEventTable* events, uint32_t options, uint32_t window);

/* Releases a kit handle and every device handle it gave out. Before it
   returns, it calls the detach callback, on the caller's thread, for every
   device whose attach the caller accepted and whose removal it has not yet
   been told; no other event for the handle is delivered afterwards. An
   unknown or released handle is harmless. */
KX_API void KXU_Uninit(KX_HANDLE hDriver);
KX_API KX_STATUS KXU_UninitWnd(KX_HANDLE hDriver);

/* Selects an interface and alternate setting of a device. */
KX_API KX_STATUS KXU_SetInterface(KX_HANDLE hDevice, uint32_t interfaceNum, uint32_t altSetting);

/* Points *ppRecord at the kit's record of a device. The record stays valid
   until the device's detach has been dispatched or its kit handle released. */
KX_API KX_STATUS KXU_GetDeviceInfo(KX_HANDLE hDevice, const KxDeviceRecord** ppRecord);

/* Moves length bytes on a pipe of the active setting: readFlag 0 sends
   buffer, 1 fills it. *pDone receives the count moved. buffer may be null
   when length is 0. setupPacket must be null (control pipes are not
   offered). timeoutMs 0 waits without limit. */
KX_API KX_STATUS KXU_Transfer(KX_HANDLE hDevice, uint32_t pipe, uint32_t readFlag, uint32_t options,
                              void* buffer, uint32_t length, uint32_t* pDone,
                              const void* setupPacket, uint32_t timeoutMs);

KX_API KX_STATUS KXU_ResetDevice(KX_HANDLE hDevice, uint32_t options);

/* Copies the text of a status into text (at most size bytes, NUL-padded);
   an unknown status has an empty text. Returns the text's length. */
KX_API uint32_t KXU_GetStatusText(KX_STATUS status, char* text, uint32_t size);

/* Events. The kit never calls back from a thread of its own: it queues
   attach and detach events and makes this descriptor readable; the caller
   watches it in its event loop and calls KXU_DispatchEvents, which runs the
   queued callbacks on the calling thread and returns how many ran. */
KX_API int KXU_GetEventDescriptor(void);
KX_API uint32_t KXU_DispatchEvents(void);

/* The same functions as pointer types, for callers that bind the kit at run time. */
typedef KX_STATUS (*PFN_KXU_InitWnd)(KX_HANDLE*, const KxDeviceMatch*, uint32_t, const KxEventTable*,
                                     uint32_t, uint32_t);
typedef KX_STATUS (*PFN_KXU_UninitWnd)(KX_HANDLE);
typedef KX_STATUS (*PFN_KXU_SetInterface)(KX_HANDLE, uint32_t, uint32_t);
typedef KX_STATUS (*PFN_KXU_GetDeviceInfo)(KX_HANDLE, const KxDeviceRecord**);
typedef KX_STATUS (*PFN_KXU_Transfer)(KX_HANDLE, uint32_t, uint32_t, uint32_t, void*, uint32_t, uint32_t*,
                                      const void*, uint32_t);
typedef KX_STATUS (*PFN_KXU_ResetDevice)(KX_HANDLE, uint32_t);
typedef uint32_t (*PFN_KXU_GetStatusText)(KX_STATUS, char*, uint32_t);
typedef int (*PFN_KXU_GetEventDescriptor)(void);
typedef uint32_t (*PFN_KXU_DispatchEvents)(void);

#ifdef __cplusplus
}
#endif

#endif /* KX_UTILS_H */
