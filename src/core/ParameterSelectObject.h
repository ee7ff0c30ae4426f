#pragma once

#include <cstddef>
#include <vector>

namespace korvan {

// Groups the selection types: an authored set of values of which one is
// picked by a run-time parameter (see CharacterSelectObject).
class ParameterSelectObject {
public:
    template <class T>
    class Selection {
    public:
        virtual ~Selection() = default;

        // The index to pick.
        virtual int GetParameterResult() const = 0;
        // The choices; asked once, on first use.
        virtual std::vector<T> GetObjects() const = 0;

        // The choice at GetParameterResult(); a default value when the index
        // names no choice.
        const T& result()
        {
            if (!filled_) {
                objects = GetObjects();
                filled_ = true;
            }
            const int index = GetParameterResult();
            if (index < 0 || static_cast<size_t>(index) >= objects.size()) {
                static const T none{};
                return none;
            }
            return objects[static_cast<size_t>(index)];
        }

        // Filled on first use.
        std::vector<T> objects;

    private:
        bool filled_ = false;
    };
};

} // namespace korvan
