/* A program outside the project, built against the installed header and
   libraries only: it initialises the kit through USB_kaldex with its own
   tables, dispatches the kit's events on its own thread and releases the kit.
   Exits 0 once the board's attach has arrived. */
#define _POSIX_C_SOURCE 200809L

#include <poll.h>
#include <stdio.h>

#include "usb_kaldex.h"

static KX_HANDLE attachedDevice;

static int32_t onAttach(KX_HANDLE device, const KxDeviceRecord* record, void* user)
{
    (void)record;
    ++*(int*)user;
    attachedDevice = device;
    return -1;
}

static void onDetach(KX_HANDLE device, void* user)
{
    (void)device;
    (void)user;
}

int main(void)
{
    KxDeviceMatch bridge = {0x1209, 0x4C51, 0, 0, 0, 0, 0};
    int attaches = 0;
    KxEventTable events = {onAttach, onDetach, NULL, &attaches};
    KX_HANDLE driver = 0;

    KX_STATUS status = USB_INIT(&driver, &bridge, 1, &events, 1);
    if (status != KX_SUCCESS) {
        fprintf(stderr, "USB_INIT: status 0x%08X\n", (unsigned)status);
        return 1;
    }
    struct pollfd fd = {KXU_GetEventDescriptor(), POLLIN, 0};
    if (poll(&fd, 1, 10000) != 1) {
        fprintf(stderr, "no event from the kit\n");
        return 1;
    }
    KXU_DispatchEvents();
    USB_UNINIT(driver);
    if (attaches != 1 || attachedDevice == 0) {
        fprintf(stderr, "%d attaches, device %u\n", attaches, (unsigned)attachedDevice);
        return 1;
    }
    printf("kit handle %u, device %u attached\n", (unsigned)driver, (unsigned)attachedDevice);
    return 0;
}
