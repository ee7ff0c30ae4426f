/*
 * Converts replay values to and from compact bytes, where most writers have a reader that undoes
 * them step by step. Scalars and vectors are scaled to 16-bit integers; the track encoders first
 * find a line or a box around the series, write it as a header, then store each sample as an
 * offset from it. Rotations lose their w and travel as vectors through the same encoders. Flags,
 * bounds and, for tracks, the sample count are not stored by these functions, so the caller must
 * give the reader the same ones the writer had.
 */
#include "replay/ReplayFunctions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace korvan {

namespace {

// The largest value of the 16-bit count prefix; the timestamp and velocity encoders use it as
// their limit too.
constexpr size_t MAX_LIST_COUNT = 65535;

// Throws before anything is written. Without the check a list of 65536 items would get the prefix
// 0 and the reader would take its items for the next field.
void WriteCount(size_t count, ReplayWriter& bin)
{
    if (count > MAX_LIST_COUNT)
        throw ReplayWriter::Error("a replay list holds at most 65535 items");
    bin.WriteUInt16(static_cast<uint16_t>(count));
}

// One 16-bit residual of a track: the low 16 bits of the truncated product.
uint16_t Quantise(float scaled)
{
    // Going through a signed integer makes small negatives well defined: -0.3 truncates to 0,
    // while -1 becomes 65535. Callers lower their base first so that offsets are not negative
    // beyond rounding.
    return static_cast<uint16_t>(static_cast<uint32_t>(ReplayFunctions::Trunc(scaled)) & 0xFFFFu);
}

// A component whose range is zero stores 0 (the scale is not finite there).
uint16_t QuantiseOver(float offset, float range)
{
    // The second test catches a range so small that the scale overflows to infinity, and a NaN
    // range. The decoder then returns the base line itself.
    if (range == 0.0f || !std::isfinite(65535.0f / range))
        return 0;
    return Quantise(offset * (65535.0f / range));
}

// 12-bit field of the rotation and angular velocity form, held inside its
// 12 bits so that one field cannot spill into its neighbour.
uint32_t Field12(float v)
{
    // UTrunc turns negatives and NaN into 0, and the cap turns 5000 into 4095.
    return std::min<uint32_t>(ReplayFunctions::UTrunc(v), 4095u);
}

// Needs n of at least 2, as n = 1 would divide zero by zero. Both callers handle a single value
// before they get here. The last index gives exactly 1.
float LineFraction(int i, int n)
{
    return static_cast<float>(i) / static_cast<float>(n - 1);
}

// Place of a sample between the first and last time, held in [0, 1]. Encoder and decoder must pass
// the same times, or the offsets are added to a different line from the one they were measured
// from.
float TimeFraction(std::span<const float> timestamps, size_t i, float span)
{
    if (span == 0.0f)
        return 0.0f;
    float f = (timestamps[i] - timestamps[0]) / span;
    // Written as a negated comparison so that NaN also ends up as 0.
    if (!(f > 0.0f))
        return 0.0f;
    return f > 1.0f ? 1.0f : f;
}

// A negative count would turn into a huge size_t in the callers' allocations.
int CheckedCount(int count)
{
    if (count < 0)
        throw ReplayReader::Error("negative count in replay data");
    return count;
}

} // namespace

int32_t ReplayFunctions::Trunc(float v)
{
    if (std::isnan(v))
        return 0;
    // The bound is 2 to the power 31, which a float holds exactly, unlike INT32_MAX. Casting a
    // float outside the integer's range is undefined, hence the tests before the cast.
    if (v >= 2147483648.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

uint32_t ReplayFunctions::UTrunc(float v)
{
    // Casting a float of -1 or below to an unsigned type is undefined, so it is caught here.
    if (std::isnan(v) || v <= 0.0f)
        return 0;
    if (v >= 4294967296.0f)
        return UINT32_MAX;
    return static_cast<uint32_t>(v);
}

// ---- lists ----

void ReplayFunctions::WriteBoolList(const std::vector<bool>& list, ReplayWriter& bin)
{
    WriteCount(list.size(), bin);
    for (bool b : list)
        bin.WriteBool(b);
}

void ReplayFunctions::ReadBoolList(ReplayReader& bin, std::vector<bool>& list)
{
    uint16_t count = bin.ReadUInt16();
    // The count is checked against the remaining data before memory is reserved; the other list
    // readers follow the same order with their own item size.
    bin.Require(count, 1);
    list.reserve(list.size() + count);
    for (int i = 0; i < count; ++i)
        list.push_back(bin.ReadBool());
}

static void WriteByteList(const std::vector<int>& list, ReplayWriter& bin)
{
    WriteCount(list.size(), bin);
    for (int v : list) {
        // The test looks at the low 16 bits: 256 and -1 (65535) are refused, but 65541 passes as
        // 5. The count and the items before a refused one have already been written.
        if ((v & 0xFFFF) > 255)
            throw ReplayWriter::Error("a byte list value above 255");
        bin.WriteByte(static_cast<uint8_t>(v));
    }
}

static void ReadByteList(ReplayReader& bin, std::vector<int>& list)
{
    uint16_t count = bin.ReadUInt16();
    bin.Require(count, 1);
    list.reserve(list.size() + count);
    for (int i = 0; i < count; ++i)
        list.push_back(bin.ReadByte());
}

// Signed and unsigned byte lists share one layout and one value range, so 200 reads back as 200
// from either.
void ReplayFunctions::WriteInt8List(const std::vector<int>& list, ReplayWriter& bin) { WriteByteList(list, bin); }
void ReplayFunctions::ReadInt8List(ReplayReader& bin, std::vector<int>& list) { ReadByteList(bin, list); }
void ReplayFunctions::WriteUInt8List(const std::vector<int>& list, ReplayWriter& bin) { WriteByteList(list, bin); }
void ReplayFunctions::ReadUInt8List(ReplayReader& bin, std::vector<int>& list) { ReadByteList(bin, list); }

void ReplayFunctions::WriteInt16List(const std::vector<int>& list, ReplayWriter& bin)
{
    WriteCount(list.size(), bin);
    // Keeps the low 16 bits: -2 is stored as 65534 and read back as -2, while 40000 comes back as
    // -25536.
    for (int v : list)
        bin.WriteUInt16(static_cast<uint16_t>(v & 0xFFFF));
}

void ReplayFunctions::ReadInt16List(ReplayReader& bin, std::vector<int>& list)
{
    uint16_t count = bin.ReadUInt16();
    bin.Require(count, 2);
    list.reserve(list.size() + count);
    for (int i = 0; i < count; ++i)
        list.push_back(bin.ReadInt16());
}

void ReplayFunctions::WriteUInt16List(const std::vector<int>& list, ReplayWriter& bin)
{
    WriteCount(list.size(), bin);
    // The bytes equal those of WriteInt16List; the difference lies in the reader, which returns a
    // stored -2 as 65534.
    for (int v : list)
        bin.WriteUInt16(static_cast<uint16_t>(v & 0xFFFF));
}

void ReplayFunctions::ReadUInt16List(ReplayReader& bin, std::vector<int>& list)
{
    uint16_t count = bin.ReadUInt16();
    bin.Require(count, 2);
    list.reserve(list.size() + count);
    for (int i = 0; i < count; ++i)
        list.push_back(bin.ReadUInt16());
}

void ReplayFunctions::WriteInt32List(const std::vector<int>& list, ReplayWriter& bin)
{
    WriteCount(list.size(), bin);
    for (int v : list)
        bin.WriteInt32(v);
}

void ReplayFunctions::ReadInt32List(ReplayReader& bin, std::vector<int>& list)
{
    uint16_t count = bin.ReadUInt16();
    bin.Require(count, 4);
    list.reserve(list.size() + count);
    for (int i = 0; i < count; ++i)
        list.push_back(bin.ReadInt32());
}

void ReplayFunctions::WriteFloatArray(std::span<const float> values, ReplayWriter& bin)
{
    WriteCount(values.size(), bin);
    for (float v : values)
        bin.WriteFloat(v);
}

// Returns a new vector, whereas ReadFloatList appends; the byte layout is the same, so either can
// read what the other's writer produced.
std::vector<float> ReplayFunctions::ReadFloatArray(ReplayReader& bin)
{
    uint16_t count = bin.ReadUInt16();
    bin.Require(count, 4);
    std::vector<float> values(count);
    for (auto& v : values)
        v = bin.ReadFloat();
    return values;
}

void ReplayFunctions::WriteFloatList(const std::vector<float>& list, ReplayWriter& bin)
{
    WriteFloatArray(list, bin);
}

void ReplayFunctions::ReadFloatList(ReplayReader& bin, std::vector<float>& list)
{
    uint16_t count = bin.ReadUInt16();
    bin.Require(count, 4);
    list.reserve(list.size() + count);
    for (int i = 0; i < count; ++i)
        list.push_back(bin.ReadFloat());
}

void ReplayFunctions::WriteFixedPointList(const std::vector<float>& list, ReplayWriter& bin)
{
    WriteCount(list.size(), bin);
    // Two bytes per value instead of four, at the price of the limited range of WriteFixedPoint.
    for (float v : list)
        WriteFixedPoint(v, bin);
}

void ReplayFunctions::ReadFixedPointList(ReplayReader& bin, std::vector<float>& list)
{
    uint16_t count = bin.ReadUInt16();
    bin.Require(count, 2);
    list.reserve(list.size() + count);
    for (int i = 0; i < count; ++i)
        list.push_back(ReadFixedPoint(bin));
}

// ---- scalars and vectors ----

void ReplayFunctions::WriteFixedPoint(float v, ReplayWriter& bin)
{
    // 0.5 becomes 16384, and -0.25 becomes -8192, stored as 57344. ReadFixedPoint reads the same
    // bits as signed, which restores the sign.
    bin.WriteUInt16(static_cast<uint16_t>(static_cast<uint32_t>(Trunc(v * 32768.0f)) & 0xFFFFu));
}

float ReplayFunctions::ReadFixedPoint(ReplayReader& bin)
{
    return static_cast<float>(bin.ReadInt16()) / 32768.0f;
}

void ReplayFunctions::WriteUnsignedFixedPoint(float v, ReplayWriter& bin)
{
    bin.WriteUInt16(static_cast<uint16_t>(static_cast<uint32_t>(Trunc(v * 65536.0f)) & 0xFFFFu));
}

float ReplayFunctions::ReadUnsignedFixedPoint(ReplayReader& bin)
{
    return static_cast<float>(bin.ReadUInt16()) / 65536.0f;
}

void ReplayFunctions::WriteVector3(const glm::vec3& v, ReplayWriter& bin, bool crushed)
{
    // The crushed form wraps components outside [0, 1). The choice leaves no mark in the data, so
    // the reader must pass the same flag.
    if (crushed) {
        WriteUnsignedFixedPoint(v.x, bin);
        WriteUnsignedFixedPoint(v.y, bin);
        WriteUnsignedFixedPoint(v.z, bin);
    } else {
        bin.WriteVector3(v);
    }
}

glm::vec3 ReplayFunctions::ReadVector3(ReplayReader& bin, bool crushed)
{
    if (!crushed)
        return bin.ReadVector3();
    glm::vec3 v;
    v.x = ReadUnsignedFixedPoint(bin);
    v.y = ReadUnsignedFixedPoint(bin);
    v.z = ReadUnsignedFixedPoint(bin);
    return v;
}

void ReplayFunctions::WriteVector3(const glm::vec3& v, const glm::vec3& min, const glm::vec3& max, ReplayWriter& bin)
{
    for (int c = 0; c < 3; ++c) {
        // Equal bounds give 0/0, which is not finite; 0 is stored and reads back as min. The
        // bounds must enclose v, since a negative t wraps: -0.25 is stored as 49152 and reads as
        // 0.75.
        float t = (v[c] - min[c]) / (max[c] - min[c]);
        uint16_t q;
        if (!std::isfinite(t))
            q = 0;
        else if (t >= 1.0f)
            q = 65535;
        else
            q = static_cast<uint16_t>(static_cast<uint32_t>(Trunc(t * 65536.0f)) & 0xFFFFu);
        bin.WriteUInt16(q);
    }
}

glm::vec3 ReplayFunctions::ReadVector3(ReplayReader& bin, const glm::vec3& min, const glm::vec3& max)
{
    glm::vec3 t = ReadVector3(bin, true);
    return min + t * (max - min);
}

glm::vec3 ReplayFunctions::QuaternionToFixed(const glm::quat& q)
{
    glm::vec3 v(q.x, q.y, q.z);
    // q and -q are the same rotation, so the flip changes nothing visible and lets the decoder
    // take the positive root for w.
    return q.w < 0.0f ? -v : v;
}

glm::quat ReplayFunctions::FixedToQuaternion(const glm::vec3& v)
{
    float s = 1.0f - v.x * v.x - v.y * v.y - v.z * v.z;
    // Rounding can push the sum of squares just above 1, and the root of a negative number would
    // be NaN. For (0.6, 0, 0) s is 0.64 and w is 0.8.
    float w = s < 0.0f ? 0.0f : std::sqrt(s);
    return glm::quat(w, v.x, v.y, v.z);
}

// The two flags give four sizes: 16 bytes plain, 8 in fixed point, 12 compressed and 6 with both.
// ReadQuaternion needs the same pair of flags.
void ReplayFunctions::WriteQuaternion(const glm::quat& q, ReplayWriter& bin, bool bFixedPoint, bool compress)
{
    if (compress) {
        WriteVector3(QuaternionToFixed(q), bin, bFixedPoint);
        return;
    }
    const float parts[4] = {q.x, q.y, q.z, q.w};
    for (float p : parts) {
        if (bFixedPoint)
            WriteFixedPoint(p, bin);
        else
            bin.WriteFloat(p);
    }
}

glm::quat ReplayFunctions::ReadQuaternion(ReplayReader& bin, bool bFixedPoint, bool compress)
{
    if (compress)
        return FixedToQuaternion(ReadVector3(bin, bFixedPoint));
    float parts[4];
    for (float& p : parts)
        p = bFixedPoint ? ReadFixedPoint(bin) : bin.ReadFloat();
    // The data holds x, y, z, w, but the glm constructor takes w first.
    return glm::quat(parts[3], parts[0], parts[1], parts[2]);
}

// Widens the bounds to include v, so the caller's starting values matter: a start at zero keeps
// zero inside, a start at opposite extremes gives a tight box. A NaN component leaves the bounds
// as they were.
void ReplayFunctions::MinMax(glm::vec3& min, glm::vec3& max, const glm::vec3& v)
{
    for (int c = 0; c < 3; ++c) {
        min[c] = std::min(min[c], v[c]);
        max[c] = std::max(max[c], v[c]);
    }
}

// ---- tracks ----

void ReplayFunctions::EncodeTimestamps(ReplayWriter& bin, std::span<const float> timestamps)
{
    const size_t count = timestamps.size();
    if (count == 0)
        throw ReplayWriter::Error("an empty series cannot be written");
    // A single value is stored as a bare float, since there is no line to draw through it.
    // DecodeTimestamps takes the same branch from its count.
    if (count == 1) {
        bin.WriteFloat(timestamps[0]);
        return;
    }
    if (count > MAX_LIST_COUNT)
        throw ReplayWriter::Error("a replay series holds at most 65535 values");
    const int n = static_cast<int>(count);
    const float t0 = timestamps[0];
    const float span = timestamps[count - 1] - t0;
    float lo = 0.0f, hi = 0.0f;
    for (int i = 0; i < n; ++i) {
        // First pass: how far each value lies from the straight line between the two ends, spaced
        // by index.
        float r = timestamps[i] - (t0 + span * LineFraction(i, n));
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    // Lowering the line by the deepest residual makes the stored offsets run from 0 to range. For
    // 0, 1, 4 the line is 0, 2, 4 and the residuals 0, -1, 0, so base is -1, range is 1 and the
    // stored values are 65535, 0, 65535.
    const float base = t0 + lo;
    const float range = hi - lo;
    bin.WriteFloat(base);
    bin.WriteFloat(span);
    bin.WriteFloat(range);
    for (int i = 0; i < n; ++i)
        bin.WriteUInt16(QuantiseOver(timestamps[i] - (base + span * LineFraction(i, n)), range));
}

std::vector<float> ReplayFunctions::DecodeTimestamps(ReplayReader& bin, int count)
{
    CheckedCount(count);
    if (count == 1)
        return {bin.ReadFloat()};
    const float base = bin.ReadFloat();
    const float span = bin.ReadFloat();
    const float range = bin.ReadFloat();
    bin.Require(static_cast<size_t>(count), 2);
    std::vector<float> values(static_cast<size_t>(count));
    // The inverse of the encoder's scale. A zero range gives a zero step, and the values then lie
    // on the line.
    const float step = range / 65535.0f;
    for (int i = 0; i < count; ++i) {
        uint16_t q = bin.ReadUInt16();
        values[i] = (base + span * LineFraction(i, count)) + step * static_cast<float>(q);
    }
    return values;
}

void ReplayFunctions::EncodeFloatArray(ReplayWriter& bin, std::span<const float> values)
{
    // The line coding does not need rising values, so a general float series can share it.
    EncodeTimestamps(bin, values);
}

std::vector<float> ReplayFunctions::DecodeFloatArray(ReplayReader& bin, int count)
{
    return DecodeTimestamps(bin, count);
}

void ReplayFunctions::EncodePositions(ReplayWriter& bin, std::span<const float> timestamps,
                                      std::span<const glm::vec3> positions)
{
    const size_t n = positions.size();
    if (n == 0)
        throw ReplayWriter::Error("an empty series cannot be written");
    // Extra timestamps are ignored here, but DecodePositions takes its count from the timestamps
    // it gets, so the two lengths must match for the data to be read back.
    if (timestamps.size() < n)
        throw ReplayWriter::Error("fewer timestamps than positions");
    const float span = timestamps[n - 1] - timestamps[0];
    const glm::vec3 p0 = positions[0];
    const glm::vec3 pn = positions[n - 1];
    glm::vec3 lo(0.0f), hi(0.0f);
    for (size_t i = 0; i < n; ++i) {
        float f = TimeFraction(timestamps, i, span);
        glm::vec3 r = positions[i] - (p0 + (pn - p0) * f);
        MinMax(lo, hi, r);
    }
    // Both ends move down by the same amount, so the slope stays. With x = 0, 3, 10 at times 0, 1,
    // 2 the residuals are 0, -2, 0; the line then runs from -2 to 8, range is 2 and the stored
    // values are 65535, 0, 65535.
    const glm::vec3 a = p0 + lo;
    const glm::vec3 b = pn + lo;
    const glm::vec3 range = hi - lo;
    bin.WriteVector3(a);
    bin.WriteVector3(b);
    bin.WriteVector3(range);
    for (size_t i = 0; i < n; ++i) {
        float f = TimeFraction(timestamps, i, span);
        // Offsets are measured from the shifted line, in the form the decoder rebuilds, not from
        // the one of the first pass.
        glm::vec3 line = a + (b - a) * f;
        for (int c = 0; c < 3; ++c)
            bin.WriteUInt16(QuantiseOver(positions[i][c] - line[c], range[c]));
    }
}

std::vector<glm::vec3> ReplayFunctions::DecodePositions(ReplayReader& bin, std::span<const float> timestamps)
{
    const size_t n = timestamps.size();
    const glm::vec3 a = bin.ReadVector3();
    const glm::vec3 b = bin.ReadVector3();
    const glm::vec3 range = bin.ReadVector3();
    bin.Require(n, 6);
    const glm::vec3 step = range / 65535.0f;
    // Guards the index n - 1, which would wrap around for an empty list. With one sample the span
    // is 0 and the position is simply a.
    const float span = n == 0 ? 0.0f : timestamps[n - 1] - timestamps[0];
    std::vector<glm::vec3> positions(n);
    for (size_t i = 0; i < n; ++i) {
        float f = TimeFraction(timestamps, i, span);
        glm::vec3 q;
        q.x = bin.ReadUInt16();
        q.y = bin.ReadUInt16();
        q.z = bin.ReadUInt16();
        positions[i] = (a + (b - a) * f) + q * step;
    }
    return positions;
}

void ReplayFunctions::EncodeVelocities(ReplayWriter& bin, std::span<const glm::vec3> values)
{
    if (values.size() > MAX_LIST_COUNT)
        throw ReplayWriter::Error("a replay series holds at most 65535 values");
    // The inverted start lets the first value set both ends. An empty series writes these two
    // starting bounds and no samples, which DecodeVelocities accepts with a count of 0.
    glm::vec3 lo(FLT_MAX), hi(-FLT_MAX);
    for (const auto& v : values)
        MinMax(lo, hi, v);
    bin.WriteVector3(lo);
    bin.WriteVector3(hi);
    const glm::vec3 range = hi - lo;
    // For x = 2, 4, 6 the range is 4, and the middle value becomes 32767.5, truncated to 32767,
    // which decodes to about 3.99997. The loss stays near one step of range / 65535.
    for (const auto& v : values)
        for (int c = 0; c < 3; ++c)
            bin.WriteUInt16(QuantiseOver(v[c] - lo[c], range[c]));
}

std::vector<glm::vec3> ReplayFunctions::DecodeVelocities(ReplayReader& bin, int count)
{
    CheckedCount(count);
    const glm::vec3 lo = bin.ReadVector3();
    const glm::vec3 hi = bin.ReadVector3();
    // Three 16-bit components per vector, checked before the result is allocated.
    bin.Require(static_cast<size_t>(count), 6);
    const glm::vec3 step = (hi - lo) / 65535.0f;
    std::vector<glm::vec3> values(static_cast<size_t>(count));
    for (auto& v : values) {
        glm::vec3 q;
        q.x = bin.ReadUInt16();
        q.y = bin.ReadUInt16();
        q.z = bin.ReadUInt16();
        v = lo + step * q;
    }
    return values;
}

void ReplayFunctions::EncodePositions(ReplayWriter& bin, std::span<const glm::vec3> positions)
{
    // Same bytes as a velocity track. Without times there is no line to follow, so precision
    // depends on the full extent of the movement.
    EncodeVelocities(bin, positions);
}

std::vector<glm::vec3> ReplayFunctions::DecodePositions(ReplayReader& bin, int count)
{
    return DecodeVelocities(bin, count);
}

void ReplayFunctions::EncodeRotations(ReplayWriter& bin, std::span<const float> timestamps,
                                      std::span<const glm::quat> rotations)
{
    std::vector<glm::vec3> fixed(rotations.size());
    // The sign is chosen for each sample alone, so the vector can jump where w passes through
    // zero; that widens the residual range and coarsens the step.
    for (size_t i = 0; i < rotations.size(); ++i)
        fixed[i] = QuaternionToFixed(rotations[i]);
    EncodePositions(bin, timestamps, fixed);
}

std::vector<glm::quat> ReplayFunctions::DecodeRotations(ReplayReader& bin, std::span<const float> timestamps)
{
    auto fixed = DecodePositions(bin, timestamps);
    std::vector<glm::quat> rotations(fixed.size());
    for (size_t i = 0; i < fixed.size(); ++i)
        rotations[i] = FixedToQuaternion(fixed[i]);
    return rotations;
}

void ReplayFunctions::EncodeRotations(ReplayWriter& bin, std::span<const glm::quat> rotations)
{
    std::vector<glm::vec3> fixed(rotations.size());
    for (size_t i = 0; i < rotations.size(); ++i)
        fixed[i] = QuaternionToFixed(rotations[i]);
    // The box form needs no timestamps, and unlike the line form it accepts an empty series.
    EncodeVelocities(bin, fixed);
}

std::vector<glm::quat> ReplayFunctions::DecodeRotations(ReplayReader& bin, int count)
{
    auto fixed = DecodeVelocities(bin, count);
    std::vector<glm::quat> rotations(fixed.size());
    for (size_t i = 0; i < fixed.size(); ++i)
        rotations[i] = FixedToQuaternion(fixed[i]);
    return rotations;
}

void ReplayFunctions::EncodeRotAndAngVel(ReplayWriter& bin, const glm::quat& rot, const glm::vec3& angVel,
                                         const glm::vec3& minAngVel, const glm::vec3& maxAngVel)
{
    const glm::vec3 r = QuaternionToFixed(rot);
    glm::vec3 a;
    for (int c = 0; c < 3; ++c) {
        float q = (angVel[c] - minAngVel[c]) / (maxAngVel[c] - minAngVel[c]);
        // Equal bounds give 0/0, stored as 0 and decoded as the minimum. Ratios outside [0, 1] are
        // held at the ends by Field12 instead of wrapping.
        a[c] = std::isfinite(q) ? q : 0.0f;
    }
    // Two 12-bit fields per 24-bit word, the first in the low bits. Rotation parts from -1 to 1
    // map to 1 to 4095 with 0 at 2048, so zero is exact; 0.5 becomes 3071 and decodes to about
    // 0.49976.
    const uint32_t words[3] = {
        Field12(r.x * 2047.0f + 2048.0f) | Field12(r.y * 2047.0f + 2048.0f) << 12,
        Field12(r.z * 2047.0f + 2048.0f) | Field12(a.x * 4095.0f) << 12,
        Field12(a.y * 4095.0f) | Field12(a.z * 4095.0f) << 12,
    };
    // Written low byte first by shifting, so the layout does not depend on the machine's byte
    // order.
    for (uint32_t w : words) {
        bin.WriteByte(static_cast<uint8_t>(w));
        bin.WriteByte(static_cast<uint8_t>(w >> 8));
        bin.WriteByte(static_cast<uint8_t>(w >> 16));
    }
}

void ReplayFunctions::DecodeRotAndAngVel(ReplayReader& bin, glm::quat& rot, glm::vec3& angVel,
                                         const glm::vec3& minAngVel, const glm::vec3& maxAngVel)
{
    auto bytes = bin.ReadBytes(9);
    uint32_t w[3];
    // Rebuilds the 24-bit words. The bytes are widened before the shifts so that no bits are lost.
    for (int k = 0; k < 3; ++k)
        w[k] = static_cast<uint32_t>(bytes[3 * k]) | static_cast<uint32_t>(bytes[3 * k + 1]) << 8 |
               static_cast<uint32_t>(bytes[3 * k + 2]) << 16;
    auto unit = [](uint32_t field) { return (static_cast<float>(field) - 2048.0f) / 2047.0f; };
    const float x = unit(w[0] & 0xFFF);
    const float y = unit((w[0] >> 12) & 0xFFF);
    const float z = unit(w[1] & 0xFFF);
    rot = FixedToQuaternion(glm::vec3(x, y, z));
    glm::vec3 a(static_cast<float>((w[1] >> 12) & 0xFFF) / 4095.0f, static_cast<float>(w[2] & 0xFFF) / 4095.0f,
                static_cast<float>((w[2] >> 12) & 0xFFF) / 4095.0f);
    angVel = minAngVel + (maxAngVel - minAngVel) * a;
}

// ---- small integers ----

void ReplayFunctions::Write2Nibbles(int value1, int value2, ReplayWriter& bin)
{
    // The first value takes the low half: 3 and 10 give 163. Both must lie in 0 to 15, because a
    // larger first value would run into the bits of the second.
    bin.WriteByte(static_cast<uint8_t>((value1 | (value2 << 4)) & 0xFF));
}

void ReplayFunctions::Read2Nibbles(ReplayReader& bin, int& value1, int& value2)
{
    uint8_t b = bin.ReadByte();
    value1 = b & 15;
    value2 = b >> 4;
}

void ReplayFunctions::WriteNibbleArray(const std::vector<int>& nibbles, ReplayWriter& bin)
{
    // The count is stored because the packed bytes alone cannot tell an odd number of values from
    // an even one.
    bin.WriteInt32(static_cast<int32_t>(nibbles.size()));
    WriteNibbleArray(nibbles, static_cast<int>(nibbles.size()), bin);
}

void ReplayFunctions::WriteNibbleArray(const std::vector<int>& nibbles, int /*c*/, ReplayWriter& bin)
{
    // The whole vector is written whatever count is passed, so a reader given its own count must
    // use the vector's size. An odd last value is paired with 0.
    for (size_t i = 0; i < nibbles.size(); i += 2)
        Write2Nibbles(nibbles[i], i + 1 < nibbles.size() ? nibbles[i + 1] : 0, bin);
}

std::vector<int> ReplayFunctions::ReadNibbleArray(ReplayReader& bin)
{
    int count = bin.ReadInt32();
    return ReadNibbleArray(bin, count);
}

std::vector<int> ReplayFunctions::ReadNibbleArray(ReplayReader& bin, int c)
{
    const size_t count = static_cast<size_t>(CheckedCount(c));
    // Rounded up: five values occupy three bytes, and the spare half of the third is dropped
    // below.
    bin.Require((count + 1) / 2, 1);
    std::vector<int> values(count);
    for (size_t i = 0; i < count; i += 2) {
        int v1, v2;
        Read2Nibbles(bin, v1, v2);
        values[i] = v1;
        if (i + 1 < count)
            values[i + 1] = v2;
    }
    return values;
}

std::vector<int> ReplayFunctions::ReadNibbleArray_legacy(ReplayReader& bin)
{
    const size_t count = static_cast<size_t>(CheckedCount(bin.ReadInt32()));
    bin.Require(count / 2, 1);
    std::vector<int> values(count);
    // Stops before an unpaired last value, matching the rounded-down byte count: five values take
    // two bytes. Reading one more would consume the start of the next field.
    for (size_t i = 0; i + 1 < count; i += 2)
        Read2Nibbles(bin, values[i], values[i + 1]);
    return values;
}

void ReplayFunctions::WriteBooleanArray(const std::vector<bool>& bools, ReplayWriter& bin)
{
    bin.WriteInt32(static_cast<int32_t>(bools.size()));
    WriteBooleanArray(bools, static_cast<int>(bools.size()), bin);
}

void ReplayFunctions::WriteBooleanArray(const std::vector<bool>& bools, int count, ReplayWriter& bin)
{
    const size_t n = static_cast<size_t>(std::max(count, 0));
    // One byte more than the full groups of eight: 0 flags take one byte, 8 take two.
    // ReadBooleanArray asks for the same number, so the two formulas must change together.
    for (size_t byte = 0; byte < n / 8 + 1; ++byte) {
        uint8_t b = 0;
        for (size_t bit = 0; bit < 8; ++bit) {
            size_t i = byte * 8 + bit;
            // The first flag goes to the lowest bit, so true, false, true gives 5. A count beyond
            // the vector's size writes false for the rest.
            if (i < n && i < bools.size() && bools[i])
                b |= static_cast<uint8_t>(1u << bit);
        }
        bin.WriteByte(b);
    }
}

std::vector<bool> ReplayFunctions::ReadBooleanArray(ReplayReader& bin)
{
    int count = bin.ReadInt32();
    return ReadBooleanArray(bin, count);
}

std::vector<bool> ReplayFunctions::ReadBooleanArray(ReplayReader& bin, int count)
{
    const size_t n = static_cast<size_t>(CheckedCount(count));
    auto bytes = bin.ReadBytes(n / 8 + 1);
    std::vector<bool> values(n);
    // Flag 10 is bit 2 of byte 1.
    for (size_t i = 0; i < n; ++i)
        values[i] = (bytes[i / 8] >> (i % 8)) & 1;
    return values;
}

// ---- playback blends ----

glm::vec3 ReplayFunctions::ParabolicInterpolate(const glm::vec3& position0, const glm::vec3& velocity0,
                                                const glm::vec3& position1, const glm::vec3& velocity1, float t,
                                                float frametime)
{
    // Gives the same straight-line result as Interpolate.
    return Interpolate(position0, velocity0, position1, velocity1, t, frametime);
}

glm::vec3 ReplayFunctions::Interpolate(const glm::vec3& position0, const glm::vec3& /*velocity0*/,
                                       const glm::vec3& position1, const glm::vec3& /*velocity1*/, float t,
                                       float /*frametime*/)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return position0 + (position1 - position0) * t;
}

glm::quat ReplayFunctions::Interpolate(const glm::quat& rotation0, const glm::vec3& /*velocity0*/,
                                       const glm::quat& rotation1, const glm::vec3& /*velocity1*/, float t,
                                       float /*frametime*/)
{
    t = std::clamp(t, 0.0f, 1.0f);
    // Negating one side keeps the rotation but makes the dot product non-negative, which selects
    // the shorter way round.
    glm::quat to = glm::dot(rotation0, rotation1) < 0.0f ? -rotation1 : rotation1;
    glm::quat blend(rotation0.w + (to.w - rotation0.w) * t, rotation0.x + (to.x - rotation0.x) * t,
                    rotation0.y + (to.y - rotation0.y) * t, rotation0.z + (to.z - rotation0.z) * t);
    float len = glm::length(blend);
    // A zero or NaN length cannot be divided out, so the first rotation is returned.
    return len > 0.0f ? blend / len : rotation0;
}

} // namespace korvan
