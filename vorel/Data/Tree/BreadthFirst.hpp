#pragma once
// Part of the module vorel::Data::Tree (included by vorel/Data/Tree.hpp): the breadth-first
// monadic unfolds. The seeds still to be expanded wait in a Seq used as a first-in,
// first-out queue; the seed function runs on them level by level from the root down, each
// level from left to right, and the trees are put together from the back of the sequence
// of the next level's trees.

#include <iterator>
#include <stdexcept>
#include <utility>
#include <vector>

#include "zelbase/Internal/Ranges.hpp"
#include "zelbase/Error.hpp"
#include "zelbase/Functor.hpp"
#include "vorel/Data/Sequence.hpp"
#include "vorel/Data/Tree/Core.hpp"

namespace vorel::Data::Tree {

namespace detail {

// `unfoldForestQ`: the trees grown from the queue's seeds, in order. One level of the queue
// is expanded by one left-to-right combination of its actions; the next level's queue is
// the child seeds appended at the back, first child first. The monad's binds nest once per
// level of the tree.
template <class F, class B>
zelbase::Apply<typename UnfoldM<F, B>::Tag, Sequence::Seq<Tree<typename UnfoldM<F, B>::T>>> unfoldForestQ(
    const std::shared_ptr<F>& f, const Sequence::Seq<B>& q) {
  using U = UnfoldM<F, B>;
  using Tag = typename U::Tag;
  using P = typename U::P;
  using T = typename U::T;
  using Trees = Sequence::Seq<Tree<T>>;
  if (q.empty()) return zelbase::Applicative<Tag>::pure(Trees());
  auto level = zelbase::traverseVector([f](const B& b) { return (*f)(b); }, q);
  return zelbase::Monad<Tag>::bind(std::move(level), [f](std::vector<P> results) {
    Sequence::Seq<B> next;
    for (const P& r : results)
      for (const auto& s : r.second) next = Sequence::snoc(next, B(s));
    return zelbase::Functor<Tag>::fmap(
        [results = std::move(results)](Trees s) {
          // Each seed's trees are taken off the back of s, the last seed first.
          Trees out;
          for (std::size_t i = results.size(); i-- > 0;) {
            const std::size_t k = static_cast<std::size_t>(std::ranges::distance(results[i].second));
            Forest<T> ts(k, Node<T>(results[i].first));
            for (std::size_t j = k; j-- > 0;) {
              auto v = Sequence::viewr(s);
              if (v.empty()) zelbase::raise("unfoldForestQ");
              ts[j] = v.last();
              s = v.rest();
            }
            out = Sequence::cons(Node<T>(results[i].first, std::move(ts)), out);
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
  auto fs = std::make_shared<F>(std::move(f));
  return zelbase::Functor<typename U::Tag>::fmap(
      [](const Sequence::Seq<Tree<T>>& s) {
        auto v = Sequence::viewl(s);
        if (v.empty()) zelbase::raise("unfoldTreeM_BF");
        return v.head();
      },
      detail::unfoldForestQ(fs, Sequence::Seq<B>{std::move(b)}));
}
// `unfoldForestM_BF`: the trees grown from the seeds, in order; no call for no seeds.
template <class F, zelbase::InputRange R, class B = std::remove_cvref_t<zelbase::RangeValue<R>>>
[[nodiscard]] auto unfoldForestM_BF(F f, R&& bs) {
  using U = detail::UnfoldM<F, B>;
  using T = typename U::T;
  Sequence::Seq<B> q;
  for (auto&& b : bs) q = Sequence::snoc(q, B(b));
  auto fs = std::make_shared<F>(std::move(f));
  return zelbase::Functor<typename U::Tag>::fmap(
      [](const Sequence::Seq<Tree<T>>& s) { return Forest<T>(s.begin(), s.end()); }, detail::unfoldForestQ(fs, q));
}
template <class F, class B>
[[nodiscard]] auto unfoldForestM_BF(F f, std::initializer_list<B> bs) {
  return unfoldForestM_BF(std::move(f), std::vector<B>(bs));
}

}  // namespace vorel::Data::Tree
