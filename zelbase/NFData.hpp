#pragma once
// Deep evaluation: rnf(x) forces every deferred part of x. Plain values have none; a
// structure that holds Lazy parts specialises NFData (walking long chains with a loop).

#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "zelbase/Either.hpp"
#include "zelbase/Lazy.hpp"

namespace zelbase {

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
  static void rnf(const Lazy<T>& x) { zelbase::rnf(x.force()); }
};
template <class T, class A>
struct NFData<std::vector<T, A>> {
  static void rnf(const std::vector<T, A>& xs) {
    for (const T& x : xs) zelbase::rnf(x);
  }
};
template <class T>
struct NFData<std::optional<T>> {
  static void rnf(const std::optional<T>& x) {
    if (x) zelbase::rnf(*x);
  }
};
template <class A, class B>
struct NFData<std::pair<A, B>> {
  static void rnf(const std::pair<A, B>& p) {
    zelbase::rnf(p.first);
    zelbase::rnf(p.second);
  }
};
template <class... Ts>
struct NFData<std::tuple<Ts...>> {
  static void rnf(const std::tuple<Ts...>& t) {
    std::apply([](const Ts&... xs) { (zelbase::rnf(xs), ...); }, t);
  }
};
template <class L, class R>
struct NFData<Either<L, R>> {
  static void rnf(const Either<L, R>& e) {
    if (auto* l = e.leftPtr()) zelbase::rnf(*l);
    else
      zelbase::rnf(*e.rightPtr());
  }
};

}  // namespace zelbase
