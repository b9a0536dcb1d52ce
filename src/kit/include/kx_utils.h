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

#ifdef __cplusplus
}
#endif

#endif /* KX_UTILS_H */
