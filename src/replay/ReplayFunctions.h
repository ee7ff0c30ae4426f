#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "replay/ReplayReader.h"
#include "replay/ReplayWriter.h"

namespace korvan {

// The codec of every track in a replay file: fixed-point numbers, vectors and
// rotations, count-prefixed lists, and the track encoders that store a series
// as a straight line (or a bounding box) plus quantised offsets. Replays move
// between devices, so every width, scale, order and rounding here is part of
// the file format. Encoders throw ReplayWriter::Error for what the format
// cannot hold; decoders throw ReplayReader::Error when the data ends early.
class ReplayFunctions {
public:
    enum class InterpolateMode { Lerp = 0, Parabolic = 1, Spline = 2 };

    // Float to a 32-bit integer toward zero, saturating, NaN giving 0.
    static int32_t Trunc(float v);
    // Float to a 32-bit unsigned integer toward zero; negative and NaN give 0.
    static uint32_t UTrunc(float v);

    // Count-prefixed lists (u16 count). Writers refuse more than 65,535 items;
    // readers append to the list they are given.
    static void WriteBoolList(const std::vector<bool>& list, ReplayWriter& bin);
    static void ReadBoolList(ReplayReader& bin, std::vector<bool>& list);
    static void WriteInt8List(const std::vector<int>& list, ReplayWriter& bin);
    static void ReadInt8List(ReplayReader& bin, std::vector<int>& list);
    static void WriteUInt8List(const std::vector<int>& list, ReplayWriter& bin);
    static void ReadUInt8List(ReplayReader& bin, std::vector<int>& list);
    static void WriteInt16List(const std::vector<int>& list, ReplayWriter& bin);
    static void ReadInt16List(ReplayReader& bin, std::vector<int>& list);
    static void WriteUInt16List(const std::vector<int>& list, ReplayWriter& bin);
    static void ReadUInt16List(ReplayReader& bin, std::vector<int>& list);
    static void WriteInt32List(const std::vector<int>& list, ReplayWriter& bin);
    static void ReadInt32List(ReplayReader& bin, std::vector<int>& list);
    static void WriteFloatArray(std::span<const float> values, ReplayWriter& bin);
    static std::vector<float> ReadFloatArray(ReplayReader& bin);
    static void WriteFloatList(const std::vector<float>& list, ReplayWriter& bin);
    static void ReadFloatList(ReplayReader& bin, std::vector<float>& list);
    static void WriteFixedPointList(const std::vector<float>& list, ReplayWriter& bin);
    static void ReadFixedPointList(ReplayReader& bin, std::vector<float>& list);

    // i16 = trunc(v * 32768), decoded as i16 / 32768: exact on [-1, 1), other
    // values wrap with the low 16 bits (1.0 reads back as -1.0).
    static void WriteFixedPoint(float v, ReplayWriter& bin);
    static float ReadFixedPoint(ReplayReader& bin);
    // u16 = trunc(v * 65536), decoded as u16 / 65536: exact on [0, 1), other
    // values wrap (1.0 reads back as 0, -0.25 as 0.75).
    static void WriteUnsignedFixedPoint(float v, ReplayWriter& bin);
    static float ReadUnsignedFixedPoint(ReplayReader& bin);

    // A plain (12 bytes) or crushed (three unsigned fixed point, 6 bytes) vector.
    static void WriteVector3(const glm::vec3& v, ReplayWriter& bin, bool crushed);
    static glm::vec3 ReadVector3(ReplayReader& bin, bool crushed);
    // Each component as its position t between min and max, crushed; t = 1
    // is stored as 65535.
    static void WriteVector3(const glm::vec3& v, const glm::vec3& min, const glm::vec3& max, ReplayWriter& bin);
    static glm::vec3 ReadVector3(ReplayReader& bin, const glm::vec3& min, const glm::vec3& max);

    // (x, y, z) of the rotation, negated when w < 0, so the implied w is never negative.
    static glm::vec3 QuaternionToFixed(const glm::quat& q);
    // w = sqrt(1 - x*x - y*y - z*z), 0 when negative; not renormalised.
    static glm::quat FixedToQuaternion(const glm::vec3& v);
    static void WriteQuaternion(const glm::quat& q, ReplayWriter& bin, bool bFixedPoint, bool compress);
    static glm::quat ReadQuaternion(ReplayReader& bin, bool bFixedPoint, bool compress);

    static void MinMax(glm::vec3& min, glm::vec3& max, const glm::vec3& v);

    // A series as a line from its first to its last value plus 16-bit residuals.
    // An empty series cannot be written.
    static void EncodeTimestamps(ReplayWriter& bin, std::span<const float> timestamps);
    static std::vector<float> DecodeTimestamps(ReplayReader& bin, int count);
    static void EncodeFloatArray(ReplayWriter& bin, std::span<const float> values);
    static std::vector<float> DecodeFloatArray(ReplayReader& bin, int count);

    // Positions along the line from the first to the last sample, by time.
    // At least one position; timestamps must cover every position.
    static void EncodePositions(ReplayWriter& bin, std::span<const float> timestamps,
                                std::span<const glm::vec3> positions);
    static std::vector<glm::vec3> DecodePositions(ReplayReader& bin, std::span<const float> timestamps);
    // Vectors inside their bounding box, 16 bits per component.
    static void EncodeVelocities(ReplayWriter& bin, std::span<const glm::vec3> values);
    static std::vector<glm::vec3> DecodeVelocities(ReplayReader& bin, int count);
    // The bounding-box coding applied to positions.
    static void EncodePositions(ReplayWriter& bin, std::span<const glm::vec3> positions);
    static std::vector<glm::vec3> DecodePositions(ReplayReader& bin, int count);
    // The fixed forms of the rotations through the line or the box coding.
    static void EncodeRotations(ReplayWriter& bin, std::span<const float> timestamps,
                                std::span<const glm::quat> rotations);
    static std::vector<glm::quat> DecodeRotations(ReplayReader& bin, std::span<const float> timestamps);
    static void EncodeRotations(ReplayWriter& bin, std::span<const glm::quat> rotations);
    static std::vector<glm::quat> DecodeRotations(ReplayReader& bin, int count);

    // One rotation (12 bits per component) and one angular velocity (12 bits
    // per component of its place between the bounds) in 9 bytes.
    static void EncodeRotAndAngVel(ReplayWriter& bin, const glm::quat& rot, const glm::vec3& angVel,
                                   const glm::vec3& minAngVel, const glm::vec3& maxAngVel);
    static void DecodeRotAndAngVel(ReplayReader& bin, glm::quat& rot, glm::vec3& angVel,
                                   const glm::vec3& minAngVel, const glm::vec3& maxAngVel);

    // Small integers.
    static void Write2Nibbles(int value1, int value2, ReplayWriter& bin);
    static void Read2Nibbles(ReplayReader& bin, int& value1, int& value2);
    static void WriteNibbleArray(const std::vector<int>& nibbles, ReplayWriter& bin);
    static void WriteNibbleArray(const std::vector<int>& nibbles, int c, ReplayWriter& bin);
    static std::vector<int> ReadNibbleArray(ReplayReader& bin);
    static std::vector<int> ReadNibbleArray(ReplayReader& bin, int c);
    // The older, shorter layout: floor(count / 2) bytes; with an odd count
    // the last value stays 0.
    static std::vector<int> ReadNibbleArray_legacy(ReplayReader& bin);
    static void WriteBooleanArray(const std::vector<bool>& bools, ReplayWriter& bin);
    static void WriteBooleanArray(const std::vector<bool>& bools, int count, ReplayWriter& bin);
    static std::vector<bool> ReadBooleanArray(ReplayReader& bin);
    static std::vector<bool> ReadBooleanArray(ReplayReader& bin, int count);

    // Playback blends; t is clamped to [0, 1], velocities and frame time do not enter.
    static glm::vec3 ParabolicInterpolate(const glm::vec3& position0, const glm::vec3& velocity0,
                                          const glm::vec3& position1, const glm::vec3& velocity1, float t,
                                          float frametime);
    static glm::vec3 Interpolate(const glm::vec3& position0, const glm::vec3& velocity0,
                                 const glm::vec3& position1, const glm::vec3& velocity1, float t, float frametime);
    // Normalised linear blend along the shorter arc.
    static glm::quat Interpolate(const glm::quat& rotation0, const glm::vec3& velocity0, const glm::quat& rotation1,
                                 const glm::vec3& velocity1, float t, float frametime);
};

} // namespace korvan
