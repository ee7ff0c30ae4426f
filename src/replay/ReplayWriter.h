#pragma once

#include <stdexcept>

#include <glm/vec3.hpp>

#include "core/BinaryWriter.h"

namespace korvan {

// The writer every part of a replay file is written with (header, body
// tracks, footer): the game's little-endian binary writer plus vectors.
class ReplayWriter : public BinaryWriter {
public:
    // A value that the file format cannot hold; the save that wrote it fails.
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Three floats, x, y, z.
    void WriteVector3(const glm::vec3& v)
    {
        WriteFloat(v.x);
        WriteFloat(v.y);
        WriteFloat(v.z);
    }
};

} // namespace korvan
