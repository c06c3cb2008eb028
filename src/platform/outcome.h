// What a step gives back: its value, or the fault that stopped it. The
// platform's steps give their faults by kind (network.h's network_fault),
// and the programs' stages theirs in words (common/result.h's failure).
#pragma once

#include <cassert>
#include <utility>
#include <variant>

namespace quillmar::platform {

template <class T, class Fault>
class [[nodiscard]] outcome {
public:
    outcome(T value) : held_(std::move(value)) {}
    outcome(Fault f) : held_(std::move(f)) {}

    bool ok() const { return held_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(value()); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Fault& error() const {
        assert(!ok());
        return std::get<Fault>(held_);
    }

private:
    T& value() {
        assert(ok());
        return std::get<T>(held_);
    }
    const T& value() const {
        assert(ok());
        return std::get<T>(held_);
    }
    std::variant<T, Fault> held_;
};

// A step that gives back nothing but whether it went through.
template <class Fault>
class [[nodiscard]] outcome<void, Fault> {
public:
    outcome() = default;
    outcome(Fault f) : failed_(true), fault_(std::move(f)) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }

    const Fault& error() const {
        assert(!ok());
        return fault_;
    }

private:
    bool failed_ = false;
    Fault fault_{};
};

}  // namespace quillmar::platform
