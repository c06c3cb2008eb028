// What a stage gives back: its value, or the failure that stopped it. The
// failure is built where the fault is known, as the words the user reads:
// the line for standard output and, where that line does not say why, the
// cause for standard error.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace quillmar {

struct failure {
    std::string line;  // the message, without the program's prefix
    std::string cause = {}; // why, where `line` does not say it; empty otherwise
};

template <class T>
class [[nodiscard]] result {
public:
    result(T value) : held_(std::move(value)) {}
    result(failure f) : held_(std::move(f)) {}

    bool ok() const { return held_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(value()); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const failure& error() const {
        assert(!ok());
        return std::get<failure>(held_);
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
    std::variant<T, failure> held_;
};

// A stage that gives back nothing but whether it went through.
template <>
class [[nodiscard]] result<void> {
public:
    result() = default;
    result(failure f) : failed_(true), failure_(std::move(f)) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }

    const failure& error() const {
        assert(!ok());
        return failure_;
    }

private:
    bool failed_ = false;
    failure failure_;
};

}  // namespace quillmar
