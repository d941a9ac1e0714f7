#pragma once

#include <optional>
#include <string>
#include <utility>

namespace netsh {

/// The failures that a caller answers in words of its own instead of passing the message on.
enum class problem_kind { other, denied, exists, not_found };

/// Why a step failed, as netsh words it.
struct [[nodiscard]] problem {
    std::string message;
    problem_kind kind = problem_kind::other;
};

/// What a step returns, or the problem that kept it from returning it. run_command alone turns
/// a problem into an exit status and output.
template <typename T = void> class [[nodiscard]] result {
public:
    result(T value) : value_(std::move(value)) {}
    result(problem failure) : failure_(std::move(failure)) {}

    explicit operator bool() const { return !failure_; }
    T &operator*() { return *value_; }
    const T &operator*() const { return *value_; }
    T *operator->() { return &*value_; }
    const T *operator->() const { return &*value_; }
    const problem &error() const { return *failure_; }

private:
    std::optional<T> value_;
    std::optional<problem> failure_;
};

/// A step with nothing to return: it went well, or here is its problem.
template <> class [[nodiscard]] result<void> {
public:
    result() = default;
    result(problem failure) : failure_(std::move(failure)) {}

    explicit operator bool() const { return !failure_; }
    const problem &error() const { return *failure_; }

private:
    std::optional<problem> failure_;
};

} // namespace netsh
