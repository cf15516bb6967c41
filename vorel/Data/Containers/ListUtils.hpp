#pragma once
// De-duplication of sequences: keep the first element of every key, drop each later
// element whose key was seen before, keep the order of the kept elements.
//
// Every form takes any C++ input range and returns a lazy view. The view reads its input
// only as far as the elements consumed: an element is examined when the iterator is
// dereferenced or compared with the end, never by ++ alone, so taking a prefix of the
// output of an unbounded input (std::views::iota, a generator) terminates and reads the
// input up to the last element taken. Every iterator carries its own seen-set; the sets
// are persistent, so copying an iterator (over a forward input) is cheap and each copy
// continues independently.
//
//   nubOrd(xs), nubOrdOn(f, xs), nubOrdOnExcluding(f, seen, xs)   seen keys in a Set<K, O>
//   nubInt(xs), nubIntOn(f, xs), nubIntOnExcluding(f, seen, xs)   seen keys in an IntSet
//
// The ordered forms take the ordering policy as their first template argument (default
// zelbase::Ord<K> of the key type K). The key of an element is computed once, when the scan
// reaches it (also for elements that are dropped); a kept key is added to the seen-set
// when the scan moves on to the next element, after that element's key is computed.
//
// nubOrdOnFB, nubIntOnFB and constNubOn are the step functions with which a right fold
// over a sequence drives the de-duplication with any consumer.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <ranges>
#include <type_traits>
#include <utility>

#include "zelbase/Internal/Ranges.hpp"
#include "zelbase/Internal/Functional.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/Ord.hpp"
#include "vorel/Data/IntSet/Internal.hpp"
#include "vorel/Data/Set/Internal.hpp"

namespace vorel::Data::Containers::ListUtils {

namespace detail {

// The seen-set of the integer family.
struct IntSeen {
  using set_type = IntSet::Internal::IntSet;
  using key_type = IntSet::Internal::Key;
  static bool member(key_type k, const set_type& s) noexcept { return IntSet::Internal::member(k, s); }
  static set_type insert(key_type k, const set_type& s) {
    return IntSet::Internal::insertBM(IntSet::Internal::prefixOf(k), IntSet::Internal::bitmapOf(k), s);
  }
};

// The seen-set of the ordered family: a walk that calls O::compare(key, element) once per
// node, and Set's insert.
template <class K, class O>
struct OrdSeen {
  using set_type = Set::Internal::Set<K, O>;
  using key_type = K;
  static bool member(const K& k, const set_type& s) {
    const set_type* t = &s;
    while (t->isBin()) {
      switch (zelbase::PolicyFor<O, K>::compare(k, t->element())) {
        case zelbase::Ordering::LT: t = &t->left(); break;
        case zelbase::Ordering::GT: t = &t->right(); break;
        default: return true;
      }
    }
    return false;
  }
  static set_type insert(const K& k, const set_type& s) { return Set::Internal::insert<K, O>(k, s); }
};

struct Self {
  template <class T>
  constexpr T&& operator()(T&& x) const noexcept {
    return std::forward<T>(x);
  }
};

// A callable held so that the view stays assignable (a lambda with captures is not).
template <class F>
class Box {
public:
  Box() = default;
  explicit Box(F f) : f_(std::move(f)) {}
  Box(const Box&) = default;
  Box(Box&&) = default;
  Box& operator=(const Box& o) {
    if (this != &o) {
      f_.reset();
      if (o.f_) f_.emplace(*o.f_);
    }
    return *this;
  }
  Box& operator=(Box&& o) noexcept(std::is_nothrow_move_constructible_v<F>) {
    if (this != &o) {
      f_.reset();
      if (o.f_) f_.emplace(std::move(*o.f_));
    }
    return *this;
  }
  const F& operator*() const noexcept { return *f_; }

private:
  std::optional<F> f_;
};

template <zelbase::InputRange V, class KeyFn, class Seen>
  requires std::ranges::view<V>
class NubView : public std::ranges::view_interface<NubView<V, KeyFn, Seen>> {
public:
  using set_type = typename Seen::set_type;
  using key_type = typename Seen::key_type;
  using element_type = zelbase::RangeValue<V>;

  class iterator;

  NubView() = default;
  NubView(V base, KeyFn key, set_type seen)
      : base_(std::move(base)), key_(std::move(key)), seen_(std::move(seen)) {}

  iterator begin() { return iterator(this, std::ranges::begin(base_)); }
  std::default_sentinel_t end() const noexcept { return std::default_sentinel; }

  V base() const& requires std::copy_constructible<V> { return base_; }

private:
  V base_ = V();
  Box<KeyFn> key_;
  set_type seen_;

public:
  class iterator {
    using It = zelbase::RangeIterator<V>;
    enum class State : std::uint8_t { Fresh,
                                      Kept,
                                      Advance,
                                      Done };

  public:
    using iterator_concept =
        std::conditional_t<zelbase::ForwardRange<V>, std::forward_iterator_tag, std::input_iterator_tag>;
    using iterator_category = iterator_concept;
    using value_type = element_type;
    using difference_type = std::ranges::range_difference_t<V>;
    using reference = const element_type&;

    iterator() = default;
    iterator(NubView* parent, It it) : parent_(parent), it_(std::move(it)), seen_(parent->seen_) {}

    reference operator*() const {
      settle();
      return *current_;
    }
    const element_type* operator->() const {
      settle();
      return &*current_;
    }
    iterator& operator++() {
      settle();
      if (state_ == State::Kept) state_ = State::Advance;
      return *this;
    }
    void operator++(int) requires(!zelbase::ForwardRange<V>) { ++*this; }
    iterator operator++(int) requires zelbase::ForwardRange<V> {
      iterator old = *this;
      ++*this;
      return old;
    }

    friend bool operator==(const iterator& a, std::default_sentinel_t) {
      a.settle();
      return a.state_ == State::Done;
    }
    friend bool operator==(const iterator& a, const iterator& b) requires zelbase::ForwardRange<V> {
      a.settle();
      b.settle();
      return a.it_ == b.it_;
    }

  private:
    // Moves to the next kept element if the position is not examined yet.
    void settle() const {
      if (state_ == State::Kept || state_ == State::Done) return;
      if (state_ == State::Advance) {
        ++it_;
        state_ = State::Fresh;
      }
      for (;;) {
        if (it_ == std::ranges::end(parent_->base_)) {
          current_.reset();
          state_ = State::Done;
          return;
        }
        current_.emplace(*it_);
        key_type k = zelbase::invoke(*parent_->key_, std::as_const(*current_));
        if (pending_) {
          seen_ = Seen::insert(*pending_, seen_);
          pending_.reset();
        }
        if (!Seen::member(k, seen_)) {
          pending_.emplace(std::move(k));
          state_ = State::Kept;
          return;
        }
        ++it_;
      }
    }

    NubView* parent_ = nullptr;
    mutable It it_ = It();
    mutable set_type seen_;
    mutable std::optional<key_type> pending_;
    mutable std::optional<element_type> current_;
    mutable State state_ = State::Fresh;
  };
};

template <class F, class R>
using KeyResult = std::remove_cvref_t<std::invoke_result_t<F&, const zelbase::RangeValue<R>&>>;

struct DefaultOrd {};
template <class O, class K>
using OrdFor = std::conditional_t<std::is_same_v<O, DefaultOrd>, zelbase::Ord<K>, O>;

// A key function whose result is converted to the integer key type.
template <class F>
struct AsKey {
  F f;
  template <class T>
  IntSet::Internal::Key operator()(const T& x) const {
    return static_cast<IntSet::Internal::Key>(zelbase::invoke(f, x));
  }
};

}  // namespace detail

// ---------------------------------------------------------------------------------------
// The ordered family

template <class O = detail::DefaultOrd, class F, class K, class O2, std::ranges::viewable_range R>
  requires zelbase::InputRange<R>
[[nodiscard]] auto nubOrdOnExcluding(F f, Set::Internal::Set<K, O2> seen, R&& xs) {
  static_assert(std::is_same_v<O, detail::DefaultOrd> || std::is_same_v<O, O2>,
                "the ordering of the excluded set is the ordering of the scan");
  return detail::NubView<std::views::all_t<R>, F, detail::OrdSeen<K, O2>>(
      std::views::all(std::forward<R>(xs)), std::move(f), std::move(seen));
}

template <class O = detail::DefaultOrd, class F, std::ranges::viewable_range R>
  requires zelbase::InputRange<R>
[[nodiscard]] auto nubOrdOn(F f, R&& xs) {
  using K = detail::KeyResult<F, R>;
  using Ord = detail::OrdFor<O, K>;
  return nubOrdOnExcluding(std::move(f), Set::Internal::Set<K, Ord>(), std::forward<R>(xs));
}

template <class O = detail::DefaultOrd, std::ranges::viewable_range R>
  requires zelbase::InputRange<R>
[[nodiscard]] auto nubOrd(R&& xs) {
  using K = zelbase::RangeValue<R>;
  using Ord = detail::OrdFor<O, K>;
  auto id = [](const K& x) -> const K& { return x; };
  return detail::NubView<std::views::all_t<R>, decltype(id), detail::OrdSeen<K, Ord>>(
      std::views::all(std::forward<R>(xs)), id, Set::Internal::Set<K, Ord>());
}

// ---------------------------------------------------------------------------------------
// The integer family

template <class F, std::ranges::viewable_range R>
  requires zelbase::InputRange<R>
[[nodiscard]] auto nubIntOnExcluding(F f, IntSet::Internal::IntSet seen, R&& xs) {
  return detail::NubView<std::views::all_t<R>, detail::AsKey<F>, detail::IntSeen>(
      std::views::all(std::forward<R>(xs)), detail::AsKey<F>{std::move(f)}, std::move(seen));
}

template <class F, std::ranges::viewable_range R>
  requires zelbase::InputRange<R>
[[nodiscard]] auto nubIntOn(F f, R&& xs) {
  return nubIntOnExcluding(std::move(f), IntSet::Internal::IntSet(), std::forward<R>(xs));
}

template <std::ranges::viewable_range R>
  requires zelbase::InputRange<R>
[[nodiscard]] auto nubInt(R&& xs) {
  return nubIntOnExcluding(detail::Self{}, IntSet::Internal::IntSet(), std::forward<R>(xs));
}

// ---------------------------------------------------------------------------------------
// Step functions for a right fold

// One step: when the key of x was seen, next(seen); otherwise c(x, rest) where rest is
// next(seen with the key added). A c that takes its second argument as a zelbase::Lazy
// receives the rest deferred (computed at most once, when c forces it).
template <class F, class C, class X, class Next, class K, class O>
[[nodiscard]] auto nubOrdOnFB(F&& f, C&& c, const X& x, Next next, const Set::Internal::Set<K, O>& seen) {
  using S = Set::Internal::Set<K, O>;
  using Res = std::remove_cvref_t<std::invoke_result_t<Next&, const S&>>;
  const K k = zelbase::invoke(f, x);
  if (detail::OrdSeen<K, O>::member(k, seen)) return Res(zelbase::invoke(next, seen));
  if constexpr (std::is_invocable_v<C&, const X&, zelbase::Lazy<Res>>) {
    auto rest = zelbase::Lazy<Res>::defer([next, k, seen]() mutable {
      return zelbase::invoke(next, detail::OrdSeen<K, O>::insert(k, seen));
    });
    return Res(zelbase::invoke(c, x, std::move(rest)));
  } else {
    return Res(zelbase::invoke(c, x, zelbase::invoke(next, detail::OrdSeen<K, O>::insert(k, seen))));
  }
}

template <class F, class C, class X, class Next>
[[nodiscard]] auto nubIntOnFB(F&& f, C&& c, const X& x, Next next, const IntSet::Internal::IntSet& seen) {
  using S = IntSet::Internal::IntSet;
  using Res = std::remove_cvref_t<std::invoke_result_t<Next&, const S&>>;
  const IntSet::Internal::Key k = static_cast<IntSet::Internal::Key>(zelbase::invoke(f, x));
  if (detail::IntSeen::member(k, seen)) return Res(zelbase::invoke(next, seen));
  if constexpr (std::is_invocable_v<C&, const X&, zelbase::Lazy<Res>>) {
    auto rest = zelbase::Lazy<Res>::defer([next, k, seen]() mutable {
      return zelbase::invoke(next, detail::IntSeen::insert(k, seen));
    });
    return Res(zelbase::invoke(c, x, std::move(rest)));
  } else {
    return Res(zelbase::invoke(c, x, zelbase::invoke(next, detail::IntSeen::insert(k, seen))));
  }
}

// The end of the fold: n, whatever the seen-set.
template <class N, class S>
[[nodiscard]] N constNubOn(N n, const S&) {
  return n;
}

}  // namespace vorel::Data::Containers::ListUtils
