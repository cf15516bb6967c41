#pragma once
// Function<R(Args...)>: a copyable holder of any callable taking Args... and giving
// something convertible to R, or of nothing (default, nullptr, a null function pointer
// or pointer to member, an empty Function of another signature). It behaves as
// std::function does: copying copies the callable, a call through a const holder calls
// the callable as a non-const lvalue, `explicit operator bool` tells whether it holds one;
// calling an empty holder throws zelbase::Error "empty function called". The platform
// layer's headers use it so that their users need not compile <functional>.

#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>

#include "zelbase/Error.hpp"
#include "zelbase/Internal/Functional.hpp"

namespace zelbase {

template <class Sig>
class Function;

namespace detail {
template <class T>
inline constexpr bool isFunctionHolder = false;
template <class Sig>
inline constexpr bool isFunctionHolder<Function<Sig>> = true;
}  // namespace detail

template <class R, class... Args>
class Function<R(Args...)> {
public:
  using result_type = R;

  Function() noexcept = default;
  Function(std::nullptr_t) noexcept {}
  // Invocability is checked first: a type that wraps a Function (a deferred one) is not
  // callable, and its own copy constructor must not be asked whether it converts.
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, Function> && std::is_invocable_r_v<R, std::decay_t<F>&, Args...> &&
             std::is_copy_constructible_v<std::decay_t<F>>)
  Function(F&& f) {
    using D = std::decay_t<F>;
    if constexpr (std::is_pointer_v<D> || std::is_member_pointer_v<D> || detail::isFunctionHolder<D>) {
      if (!f) return;
    }
    p_ = new Target<D>(std::forward<F>(f));
  }
  Function(const Function& o) : p_(o.p_ ? o.p_->clone() : nullptr) {}
  Function(Function&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Function& operator=(const Function& o) {
    Function(o).swap(*this);
    return *this;
  }
  Function& operator=(Function&& o) noexcept {
    Function(std::move(o)).swap(*this);
    return *this;
  }
  Function& operator=(std::nullptr_t) noexcept {
    Function().swap(*this);
    return *this;
  }
  template <class F>
    requires(std::is_constructible_v<Function, F&&> && !std::is_same_v<std::remove_cvref_t<F>, Function>)
  Function& operator=(F&& f) {
    Function(std::forward<F>(f)).swap(*this);
    return *this;
  }
  ~Function() { delete p_; }

  void swap(Function& o) noexcept { std::swap(p_, o.p_); }
  friend void swap(Function& a, Function& b) noexcept { a.swap(b); }

  [[nodiscard]] explicit operator bool() const noexcept { return p_ != nullptr; }
  friend bool operator==(const Function& f, std::nullptr_t) noexcept { return !f; }

  R operator()(Args... a) const {
    if (!p_) throw Error("empty function called");
    return p_->call(std::forward<Args>(a)...);
  }

private:
  struct Base {
    virtual ~Base() = default;
    virtual R call(Args&&... a) = 0;
    [[nodiscard]] virtual Base* clone() const = 0;
  };
  template <class F>
  struct Target final : Base {
    template <class G>
    explicit Target(G&& g) : f(std::forward<G>(g)) {}
    R call(Args&&... a) override {
      if constexpr (std::is_void_v<R>)
        zelbase::invoke(f, std::forward<Args>(a)...);
      else
        return zelbase::invoke(f, std::forward<Args>(a)...);
    }
    [[nodiscard]] Base* clone() const override { return new Target(f); }
    F f;
  };

  Base* p_ = nullptr;
};

}  // namespace zelbase
