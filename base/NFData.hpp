#pragma once
// Deep evaluation: rnf(x) forces every deferred part of x. Plain values have none; a
// structure that holds Lazy parts specialises NFData (walking long chains with a loop).

#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "base/Either.hpp"
#include "base/Lazy.hpp"

namespace base {

template <class T, class = void>
struct NFData {
  static void rnf(const T&) noexcept {}
};

template <class T>
void rnf(const T& x) {
  NFData<T>::rnf(x);
}

template <class T>
struct NFData<Lazy<T>> {
  static void rnf(const Lazy<T>& x) { base::rnf(x.force()); }
};
template <class T, class A>
struct NFData<std::vector<T, A>> {
  static void rnf(const std::vector<T, A>& xs) {
    for (const T& x : xs) base::rnf(x);
  }
};
template <class T>
struct NFData<std::optional<T>> {
  static void rnf(const std::optional<T>& x) {
    if (x) base::rnf(*x);
  }
};
template <class A, class B>
struct NFData<std::pair<A, B>> {
  static void rnf(const std::pair<A, B>& p) {
    base::rnf(p.first);
    base::rnf(p.second);
  }
};
template <class... Ts>
struct NFData<std::tuple<Ts...>> {
  static void rnf(const std::tuple<Ts...>& t) {
    std::apply([](const Ts&... xs) { (base::rnf(xs), ...); }, t);
  }
};
template <class L, class R>
struct NFData<Either<L, R>> {
  static void rnf(const Either<L, R>& e) {
    if (auto* l = e.leftPtr()) base::rnf(*l);
    else base::rnf(*e.rightPtr());
  }
};

}  // namespace base
