/*
 * Keeps the answers about the device in one mutex-guarded state that the setters overwrite and the
 * getters copy out. Memory size is the exception: without a set value it is read from the system
 * at each call. Reset puts a fresh state in place, so the member initialisers of the state are the
 * defaults.
 */
#include "platform/DeviceInfo.h"

#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>

namespace platform {

namespace {

constexpr int DEFAULT_SDK_INT = 33;
constexpr int FALLBACK_MEMORY_MB = 4096;

struct State {
    int modeType = DeviceInfo::UI_MODE_TYPE_NORMAL;
    int sdkInt = DEFAULT_SDK_INT;
    bool sdkFails = false;
    DeviceInfo::ScreenOrientation orientation = DeviceInfo::ScreenOrientation::Portrait;
    std::optional<DeviceInfo::Insets> cutout;
    // Empty means that the machine is asked.
    std::optional<int> memoryMB;
};

std::mutex mutex;
State state;

int MachineMemoryMB()
{
    std::ifstream in("/proc/meminfo");
    std::string key;
    long long value = 0;
    std::string unit;
    // Reads a name, a number and a unit at a time, as in "MemTotal: 16384000 kB". The value is in
    // kilobytes, so this line gives 16384000 / 1024 = 16000 MB. A missing file or a triple that
    // does not parse ends the loop and leads to the fallback.
    while (in >> key >> value >> unit) {
        if (key == "MemTotal:")
            return static_cast<int>(value / 1024);
    }
    return FALLBACK_MEMORY_MB;
}

} // namespace

int DeviceInfo::CurrentModeType()
{
    std::lock_guard lock(mutex);
    return state.modeType;
}

int DeviceInfo::SdkInt()
{
    std::lock_guard lock(mutex);
    // The failure switch wins over a level that was set, and the level is kept for when the switch
    // is turned off.
    if (state.sdkFails)
        throw std::runtime_error("the API level query failed");
    return state.sdkInt;
}

DeviceInfo::ScreenOrientation DeviceInfo::Orientation()
{
    std::lock_guard lock(mutex);
    return state.orientation;
}

std::optional<DeviceInfo::Insets> DeviceInfo::DisplayCutoutSafeInsets()
{
    std::lock_guard lock(mutex);
    return state.cutout;
}

int DeviceInfo::SystemMemorySizeMB()
{
    {
        std::lock_guard lock(mutex);
        if (state.memoryMB)
            return *state.memoryMB;
    }
    // Reached after the lock is released, so reading the file does not hold up the other queries.
    return MachineMemoryMB();
}

void DeviceInfo::SetCurrentModeType(int modeType)
{
    std::lock_guard lock(mutex);
    state.modeType = modeType;
}

void DeviceInfo::SetSdkInt(int level)
{
    std::lock_guard lock(mutex);
    state.sdkInt = level;
}

void DeviceInfo::SetSdkQueryFails(bool fails)
{
    std::lock_guard lock(mutex);
    state.sdkFails = fails;
}

void DeviceInfo::SetOrientation(ScreenOrientation orientation)
{
    std::lock_guard lock(mutex);
    state.orientation = orientation;
}

void DeviceInfo::SetDisplayCutout(std::optional<Insets> insets)
{
    std::lock_guard lock(mutex);
    state.cutout = insets;
}

void DeviceInfo::SetSystemMemorySizeMB(std::optional<int> megabytes)
{
    std::lock_guard lock(mutex);
    state.memoryMB = megabytes;
}

void DeviceInfo::Reset()
{
    std::lock_guard lock(mutex);
    state = State{};
}

} // namespace platform
