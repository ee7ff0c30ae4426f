#pragma once

#include <glm/vec3.hpp>

#include "core/BinaryReader.h"

namespace korvan {

// The reader of replay files: the game's little-endian binary reader plus
// vectors. Reading past the end, or a length or count that does not fit the
// data left, throws ReplayReader::Error; the replay loaders turn that into a
// failed load.
class ReplayReader : public BinaryReader {
public:
    using BinaryReader::BinaryReader;

    glm::vec3 ReadVector3()
    {
        glm::vec3 v;
        v.x = ReadFloat();
        v.y = ReadFloat();
        v.z = ReadFloat();
        return v;
    }
};

} // namespace korvan
