/*
 * Defines the program-wide link state declared in lnbapps.h, starting closed, detached, zero and
 * empty, and adds a few helpers around it. InitGlobals fills the colour indexes and copies the
 * leftover set-up lines. RedimXferBuf sizes the transfer buffer from XferLength. Yield runs
 * pending events. HandleText and Hex format numbers for the panels' logs.
 */
#include "lnbapps.h"

#include <algorithm>

#include <QCoreApplication>

namespace brelgo {

Bool16 UsbOpen = kFalse;
Bool16 DeviceAttached = kFalse;
std::int32_t BridgeMode = 0;
std::int32_t hDriver = 0;
std::uint32_t hDevice = 0;
std::uint32_t LastStatus = 0;
std::int16_t UsbVendorId = 0;
std::int16_t UsbProductId = 0;
AttachContext AttachCtx{};
DeviceMatch UsbMatch{};
EventTable UsbEvents{};
const DeviceRecord* DevInfoPtr = nullptr;
AltSetting ActiveAltSetting{};
std::vector<PipeInfo> Pipes;
std::uint32_t SetupPacket = 0;

std::uint32_t XferPipe = 0;
std::int32_t XferLength = 0;
std::uint32_t XferDone = 0;
std::vector<std::uint8_t> XferBuf;

LinkHost* ActivePanel = nullptr;

double ColorBlack = 0;
double ColorLightBlue = 0;
double ColorLightGreen = 0;
double ColorLightRed = 0;
double ColorGreen = 0;
double ColorBrightWhite = 0;
double ColorGray = 0;

std::array<QString, 101> SetupFileLines;

namespace {

// What an early bench set-up file held; kept for reference only.
constexpr const char* kLeftoverSetup[36] = {
    "[brelgo bridge set-up]",
    "; USB to I2C bridge board, evaluation board attached",
    "Interface=0",
    "AlternateSetting=0",
    "ControlOutPipe=&H1",
    "ControlInPipe=&H81",
    "I2cOutPipe=&H2",
    "I2cInPipe=&H82",
    "TimeoutMs=1000",
    "; identify request and reply",
    "IdentifyRequest=FF 00 FF FF 02",
    "IdentifyReplyLength=25",
    "ModeByte=5",
    "Mode0Byte=&H0",
    "Mode2Byte=&H2",
    "; set-up in mode 1",
    "SetupFrame=00 10 40",
    "I2cAddressFrame=00 10",
    "SetupPauseRounds=100",
    "YieldsPerRound=2",
    "; I2C frames",
    "WriteFrame=count, address, registers",
    "ReadRequest=count, address+1, 00",
    "ReadReply=count, registers",
    "; indicators",
    "ColorOpen=10",
    "ColorClosed=12",
    "; timers",
    "MonitorIntervalMs=100",
    "ListenIntervalMs=100",
    "; log",
    "LogTimestamps=No",
    "LogFile=None",
    "; panels",
    "Panels=QV420,QV410,QV440,QV430,QV450",
    "[end]",
};

}  // namespace

// Writes the same values on every call, so each panel load gives the same result. Only
// SetupFileLines[0] to [35] are set; the other 65 slots stay empty.
void InitGlobals()
{
    ColorBlack = 0;
    ColorLightBlue = 9;
    ColorLightGreen = 10;
    ColorLightRed = 12;
    ColorGreen = 2;
    ColorBrightWhite = 15;
    ColorGray = 8;
    for (int i = 0; i < 36; ++i)
        SetupFileLines[i] = QString::fromLatin1(kLeftoverSetup[i]);
}

void RedimXferBuf()
{
    // A negative XferLength clamps to 0, so -5 gives an empty buffer. assign zero-fills every byte
    // even when the size is unchanged.
    XferBuf.assign(static_cast<std::size_t>(std::max(XferLength, 0)), 0);
}

void Yield()
{
    QCoreApplication::processEvents();
}

QString HandleText(std::int32_t handle)
{
    // 7 gives " 7" and -7 gives "-7", so the blank takes the minus sign's place.
    return handle < 0 ? QString::number(handle) : QLatin1Char(' ') + QString::number(handle);
}

QString Hex(std::uint32_t value)
{
    // 0xE0000001u gives "E0000001", and 0 gives "0".
    return QString::number(value, 16).toUpper();
}

}  // namespace brelgo
