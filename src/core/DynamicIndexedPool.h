#pragma once

#include <cstddef>
#include <iterator>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

namespace korvan {

// A pool of copies of one template addressed by index: asking for an index
// at or beyond the count makes active copies until it exists. It only grows.
// Main thread only.
template <class T>
class DynamicIndexedPool {
    static_assert(std::is_base_of_v<engine::Component, T>, "a dynamic pool holds components");

public:
    // Deactivates the template's object; copies go under the template's parent.
    explicit DynamicIndexedPool(T* templateItem)
        : DynamicIndexedPool(templateItem, templateItem ? templateItem->transform()->parent() : nullptr)
    {
    }
    // Deactivates the template's object; copies go under `parent`.
    DynamicIndexedPool(T* templateItem, engine::Transform* parent) : parent_(parent), template_(templateItem)
    {
        if (templateItem)
            templateItem->gameObject()->SetActive(false);
    }
    // Starts from existing items (not empty); the first is the template,
    // which keeps its state, and copies go under its parent.
    explicit DynamicIndexedPool(std::span<T* const> items)
        : DynamicIndexedPool(items, FirstOf(items) ? FirstOf(items)->transform()->parent() : nullptr)
    {
    }
    DynamicIndexedPool(std::span<T* const> items, engine::Transform* parent)
        : parent_(parent), template_(FirstOf(items))
    {
        pool_.assign(items.begin(), items.end());
    }

    // The item at index; while index is at or beyond the count, a new copy
    // of the template is made under the parent, activated and appended.
    // nullptr for a negative index, when the template no longer exists, or
    // when the item at index was destroyed elsewhere.
    T* Get(int index)
    {
        if (index < 0)
            return nullptr;
        while (static_cast<size_t>(index) >= pool_.size()) {
            T* tpl = template_.Get();
            if (!tpl)
                return nullptr;
            engine::GameObject* copy = engine::Instantiate(tpl->gameObject(), parent_.Get());
            T* item = copy ? copy->GetComponent<T>() : nullptr;
            if (!item)
                return nullptr;
            copy->SetActive(true);
            pool_.emplace_back(item);
        }
        return pool_[static_cast<size_t>(index)].Get();
    }
    // Reading this[index] is Get(index); the items cannot be written.
    T* operator[](int index) { return Get(index); }

    int Count() const { return static_cast<int>(pool_.size()); }
    T* templateItem() const { return template_.Get(); }
    engine::Transform* parent() const { return parent_.Get(); }

    // The items in index order.
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = T* const*;
        using reference = T*;

        Iterator() = default;
        explicit Iterator(typename std::vector<engine::Ref<T>>::const_iterator it) : it_(it) {}
        T* operator*() const { return it_->Get(); }
        Iterator& operator++()
        {
            ++it_;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++it_;
            return before;
        }
        bool operator==(const Iterator& other) const { return it_ == other.it_; }

    private:
        typename std::vector<engine::Ref<T>>::const_iterator it_;
    };
    Iterator begin() const { return Iterator(pool_.cbegin()); }
    Iterator end() const { return Iterator(pool_.cend()); }

private:
    static T* FirstOf(std::span<T* const> items)
    {
        if (items.empty())
            throw std::invalid_argument("a dynamic indexed pool needs at least one item to copy");
        return items.front();
    }

    std::vector<engine::Ref<T>> pool_;
    engine::Ref<engine::Transform> parent_;
    engine::Ref<T> template_;
};

} // namespace korvan
