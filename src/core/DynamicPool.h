#pragma once

#include <functional>
#include <type_traits>
#include <vector>

#include "engine/base/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

namespace korvan {

// A small pool of copies of one template, for components of type T: the
// first parked (inactive) item is reused, otherwise a new copy is made. It
// only grows. Items destroyed elsewhere drop out of the pool. It knows its
// items by identity. Main thread only.
template <class T>
class DynamicPool {
    static_assert(std::is_base_of_v<engine::Component, T>, "a dynamic pool holds components");

public:
    // An empty pool of copies of `templateItem`, placed under `parent`.
    DynamicPool(T* templateItem, engine::Transform* parent) : templateItem_(templateItem), parent_(parent) {}

    // The first pooled item whose object is inactive (left inactive: the
    // caller activates it); when every item is in use, a new copy of the
    // template under the parent, handed to onInitialization and appended.
    // nullptr when the template no longer exists.
    T* Get(const std::function<void(T*)>& onInitialization = {})
    {
        for (size_t i = 0; i < pool_.size();) {
            T* item = pool_[i].Get();
            if (!item) {
                pool_.erase(pool_.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            if (!item->gameObject()->activeSelf())
                return item;
            ++i;
        }
        T* tpl = templateItem_.Get();
        if (!tpl)
            return nullptr;
        engine::GameObject* copy = engine::Instantiate(tpl->gameObject(), parent_.Get());
        T* item = copy ? copy->GetComponent<T>() : nullptr;
        if (!item)
            return nullptr;
        if (onInitialization)
            onInitialization(item);
        pool_.emplace_back(item);
        return item;
    }

    // Deactivates the item's object and moves it under the parent, keeping
    // its world placement. An item this pool did not make (another pool's
    // copy, the template itself) is refused, with an error logged, and left
    // as it is.
    void Release(T* item)
    {
        if (!item)
            return;
        if (!Owns(item)) {
            engine::Log::Error("a dynamic pool was handed \"" + item->gameObject()->name() +
                               "\", which it did not make; it is left as it is");
            return;
        }
        item->gameObject()->SetActive(false);
        item->transform()->SetParent(parent_.Get(), true);
    }

    // The items, in creation order (destroyed ones as nullptr).
    std::vector<T*> items() const
    {
        std::vector<T*> out;
        out.reserve(pool_.size());
        for (const auto& ref : pool_)
            out.push_back(ref.Get());
        return out;
    }
    size_t size() const { return pool_.size(); }
    // The item is one this pool made (by identity, not by name).
    bool Owns(const T* item) const
    {
        for (const auto& ref : pool_)
            if (item && ref.Get() == item)
                return true;
        return false;
    }
    T* templateItem() const { return templateItem_.Get(); }
    engine::Transform* parent() const { return parent_.Get(); }

private:
    std::vector<engine::Ref<T>> pool_;
    engine::Ref<T> templateItem_;
    engine::Ref<engine::Transform> parent_;
};

} // namespace korvan
