#pragma once
// Part of the module vorel::Data::Tree (included by vorel/Data/Tree.hpp): the breadth-first
// monadic unfolds. The seeds still to be expanded wait level by level in a vector; the seed
// function runs on them from the root down, each level from left to right, and each seed's
// tree takes its children, in order, from the next level's trees (its seeds' run of them).

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Internal/Ranges.hpp"
#include "zelbase/Internal/Memory.hpp"
#include "zelbase/Error.hpp"
#include "zelbase/Functor.hpp"
#include "vorel/Data/Tree/Core.hpp"

namespace vorel::Data::Tree {

namespace detail {

// `unfoldForestQ`: the trees grown from the level's seeds, in order. One level is expanded
// by one left-to-right combination of its actions; the next level is the child seeds of
// the whole level, first seed's first child first. The monad's binds nest once per level of
// the tree.
template <class F, class B>
zelbase::Apply<typename UnfoldM<F, B>::Tag, Forest<typename UnfoldM<F, B>::T>> unfoldForestQ(
    const zelbase::detail::Shared<F>& f, const std::vector<B>& q) {
  using U = UnfoldM<F, B>;
  using Tag = typename U::Tag;
  using P = typename U::P;
  using T = typename U::T;
  using Trees = Forest<T>;
  if (q.empty()) return zelbase::Applicative<Tag>::pure(Trees());
  auto level = zelbase::traverseVector([f](const B& b) { return (*f)(b); }, q);
  return zelbase::Monad<Tag>::bind(std::move(level), [f](std::vector<P> results) {
    std::vector<B> next;
    for (const P& r : results)
      for (const auto& s : r.second) next.push_back(B(s));
    return zelbase::Functor<Tag>::fmap(
        [results = std::move(results)](const Trees& below) {
          // Each seed's children are the next run of the level below, first seed first.
          Trees out;
          out.reserve(results.size());
          std::size_t at = 0;
          for (const P& r : results) {
            const auto k = static_cast<std::size_t>(std::ranges::distance(r.second));
            if (below.size() - at < k) zelbase::raise("unfoldForestQ");
            const auto first = below.begin() + static_cast<std::ptrdiff_t>(at);
            out.push_back(Node<T>(r.first, Trees(first, first + static_cast<std::ptrdiff_t>(k))));
            at += k;
          }
          return out;
        },
        unfoldForestQ(f, next));
  });
}

}  // namespace detail

// `unfoldTreeM_BF`: the tree grown from the seed, the seed function run breadth first.
template <class F, class B>
[[nodiscard]] auto unfoldTreeM_BF(F f, B b) {
  using U = detail::UnfoldM<F, B>;
  using T = typename U::T;
  auto fs = zelbase::detail::makeShared<F>(std::move(f));
  std::vector<B> root;
  root.push_back(std::move(b));
  return zelbase::Functor<typename U::Tag>::fmap(
      [](const Forest<T>& s) {
        if (s.empty()) zelbase::raise("unfoldTreeM_BF");
        return s.front();
      },
      detail::unfoldForestQ(fs, root));
}
// `unfoldForestM_BF`: the trees grown from the seeds, in order; no call for no seeds.
template <class F, zelbase::InputRange R, class B = std::remove_cvref_t<zelbase::RangeValue<R>>>
[[nodiscard]] auto unfoldForestM_BF(F f, R&& bs) {
  std::vector<B> q;
  if constexpr (zelbase::SizedRange<R>) q.reserve(static_cast<std::size_t>(std::ranges::size(bs)));
  for (auto&& b : bs) q.push_back(B(b));
  auto fs = zelbase::detail::makeShared<F>(std::move(f));
  return detail::unfoldForestQ(fs, q);
}
template <class F, class B>
[[nodiscard]] auto unfoldForestM_BF(F f, std::initializer_list<B> bs) {
  return unfoldForestM_BF(std::move(f), std::vector<B>(bs));
}

}  // namespace vorel::Data::Tree
