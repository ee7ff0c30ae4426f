#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/FieldCodec.h"

namespace engine {

class Component;

// One registered field of a component type: read from a template's JSON,
// written back, and copied when an object is instantiated.
class ComponentField {
public:
    virtual ~ComponentField() = default;
    const std::string& name() const { return name_; }
    const std::string& typeName() const { return typeName_; }
    // Throws FieldError with a readable reason on a bad value.
    virtual void Read(const nlohmann::ordered_json& value, Component& target, FieldReadContext& context) const = 0;
    virtual nlohmann::ordered_json Write(const Component& source, const FieldWriteContext& context) const = 0;
    virtual void Copy(const Component& source, Component& target, const FieldCloneContext& context) const = 0;

protected:
    ComponentField(std::string name, std::string typeName) : name_(std::move(name)), typeName_(std::move(typeName)) {}

private:
    std::string name_;
    std::string typeName_;
};

// A component type: its name, how to make one, its registered fields and
// its by-name methods (for message dispatch and animation events).
class ComponentType {
public:
    const std::string& name() const { return name_; }
    std::type_index typeIndex() const { return typeIndex_; }
    bool isNamed() const { return named_; }
    // A new default component, or nullptr for types that cannot be made by name.
    std::unique_ptr<Component> Create() const { return factory_ ? factory_() : nullptr; }
    const std::vector<std::unique_ptr<ComponentField>>& fields() const { return fields_; }
    const ComponentField* FindField(std::string_view name) const;
    // Calls a registered parameterless method; false when there is none.
    bool Invoke(std::string_view method, Component& target) const;
    bool HasMethod(std::string_view method) const;
    // Whether the type has per-frame hooks of its own: the frame loop calls
    // only those (most components, props and markers, have none).
    bool runsUpdate() const { return runsUpdate_; }
    bool runsLateUpdate() const { return runsLateUpdate_; }
    bool runsFixedUpdate() const { return runsFixedUpdate_; }

private:
    friend class ComponentRegistry;
    template <class T>
    friend class ComponentFields;

    ComponentType(std::string name, std::type_index index) : name_(std::move(name)), typeIndex_(index) {}

    std::string name_;
    std::type_index typeIndex_;
    bool named_ = false;
    bool runsUpdate_ = true;
    bool runsLateUpdate_ = true;
    bool runsFixedUpdate_ = true;
    std::function<std::unique_ptr<Component>()> factory_;
    std::vector<std::unique_ptr<ComponentField>> fields_;
    std::map<std::string, std::function<void(Component&)>, std::less<>> methods_;
};

// The field list handed to a component type's static RegisterFields:
//
//   static void RegisterFields(engine::ComponentFields<Spinner>& f)
//   {
//       f.Field("speed", &Spinner::speed);
//       f.Method("Reverse", &Spinner::Reverse);
//   }
//
// Members of base classes may be named directly. A base class that wants its
// fields on every subclass writes RegisterFields as a template
// (template <class Self> static void RegisterFields(ComponentFields<Self>&));
// a subclass with fields of its own calls Base::RegisterFields(f) first.
template <class T>
class ComponentFields {
public:
    explicit ComponentFields(ComponentType& type) : type_(type) {}

    template <class M, class C>
        requires std::is_base_of_v<C, T>
    ComponentFields& Field(std::string name, M C::*member)
    {
        M T::*m = member;
        type_.fields_.push_back(std::make_unique<MemberField<M>>(std::move(name), m));
        return *this;
    }

    template <class C>
        requires std::is_base_of_v<C, T>
    ComponentFields& Method(std::string name, void (C::*method)())
    {
        type_.methods_[std::move(name)] = [method](Component& c) { (static_cast<T&>(c).*method)(); };
        return *this;
    }

private:
    template <class M>
    class MemberField final : public ComponentField {
    public:
        MemberField(std::string name, M T::*member)
            : ComponentField(std::move(name), FieldCodec<M>::TypeName()), member_(member)
        {
        }
        void Read(const nlohmann::ordered_json& value, Component& target, FieldReadContext& context) const override
        {
            FieldCodec<M>::Read(value, static_cast<T&>(target).*member_, context);
        }
        nlohmann::ordered_json Write(const Component& source, const FieldWriteContext& context) const override
        {
            return FieldCodec<M>::Write(static_cast<const T&>(source).*member_, context);
        }
        void Copy(const Component& source, Component& target, const FieldCloneContext& context) const override
        {
            FieldCodec<M>::Copy(static_cast<const T&>(source).*member_, static_cast<T&>(target).*member_, context);
        }

    private:
        M T::*member_;
    };

    ComponentType& type_;
};

// The registry of component types. Every type gets an entry on first use
// (AddComponent<T>), with its fields from T::RegisterFields when it has one;
// Register<T>(name) also makes it known by name, so templates can name it.
class ComponentRegistry {
public:
    template <class T>
    static ComponentType& Register(std::string name)
    {
        ComponentType& type = Of<T>();
        Name(type, std::move(name));
        return type;
    }

    template <class T>
    static ComponentType& Of()
    {
        static ComponentType& type = Make<T>();
        return type;
    }

    static const ComponentType* Find(std::string_view name);
    static std::vector<std::string> RegisteredNames();

private:
    // The class that declares the parameterless hook a member pointer names
    // (overloads taking arguments are passed over).
    template <class C>
    static constexpr bool HookOwnerIsComponent(void (C::*)())
    {
        return std::is_same_v<C, Component>;
    }

    template <class T>
    static ComponentType& Make()
    {
        ComponentType& type = Add(std::type_index(typeid(T)));
        // A hook that neither the type nor a base between it and Component
        // declares is Component's own, which does nothing. Where that cannot
        // be told (a hook out of reach), the hook runs.
        if constexpr (std::is_base_of_v<Component, T> && !std::is_same_v<T, Component>) {
            if constexpr (requires { HookOwnerIsComponent(&T::Update); })
                type.runsUpdate_ = !HookOwnerIsComponent(&T::Update);
            if constexpr (requires { HookOwnerIsComponent(&T::LateUpdate); })
                type.runsLateUpdate_ = !HookOwnerIsComponent(&T::LateUpdate);
            if constexpr (requires { HookOwnerIsComponent(&T::FixedUpdate); })
                type.runsFixedUpdate_ = !HookOwnerIsComponent(&T::FixedUpdate);
        }
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            type.factory_ = [] { return std::unique_ptr<Component>(new T()); };
        if constexpr (requires(ComponentFields<T>& f) { T::RegisterFields(f); }) {
            ComponentFields<T> fields(type);
            T::RegisterFields(fields);
        }
        return type;
    }

    static ComponentType& Add(std::type_index index);
    static void Name(ComponentType& type, std::string name);
};

} // namespace engine
