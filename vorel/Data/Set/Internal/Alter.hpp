#pragma once
// Part of the module vorel::Data::Set::Internal (included by Internal.hpp): toggling one
// element (alteredSet) and the effectful alteration alterF built on it.
//
// alterF walks the tree at most once, and only when its client's answer needs the
// current membership; an answer equal to that membership gives back the input set.
//
// Recursion: one frame per level of the search path, at most the tree height.

#include <type_traits>
#include <utility>

#include "zelbase/Internal/Functional.hpp"
#include "zelbase/Functor.hpp"
#include "zelbase/Lazy.hpp"
#include "vorel/Data/Set/Internal/Tree.hpp"
#include "vorel/Data/Set/Internal/Update.hpp"

namespace vorel::Data::Set::Internal {

// ---------------------------------------------------------------------------------------
// Toggling one element

// The result of alteredSet: Deleted (the element was present; the set without it) or
// Inserted (it was absent; the set with it).
template <class T, class O>
class AlteredSet {
public:
  enum class Kind : std::uint8_t { Deleted,
                                   Inserted };

  static AlteredSet deleted(Set<T, O> s) { return AlteredSet(Kind::Deleted, std::move(s)); }
  static AlteredSet inserted(Set<T, O> s) { return AlteredSet(Kind::Inserted, std::move(s)); }

  Kind kind() const noexcept { return kind_; }
  bool isDeleted() const noexcept { return kind_ == Kind::Deleted; }
  bool isInserted() const noexcept { return kind_ == Kind::Inserted; }
  const Set<T, O>& set() const noexcept { return set_; }

private:
  AlteredSet(Kind k, Set<T, O> s) : kind_(k), set_(std::move(s)) {}
  Kind kind_;
  Set<T, O> set_;
};

template <class T, class O>
[[nodiscard]] AlteredSet<T, O> Deleted(Set<T, O> s) {
  return AlteredSet<T, O>::deleted(std::move(s));
}
template <class T, class O>
[[nodiscard]] AlteredSet<T, O> Inserted(Set<T, O> s) {
  return AlteredSet<T, O>::inserted(std::move(s));
}

// Removes x when present, adds it when absent, in one descent; the path is rebuilt.
template <class T, class O>
[[nodiscard]] AlteredSet<T, O> alteredSet(const std::type_identity_t<T>& x, const Set<T, O>& s) {
  if (s.isTip()) return Inserted(singleton<T, O>(x));
  const T& y = s.element();
  switch (zelbase::PolicyFor<O, T>::compare(x, y)) {
    case zelbase::Ordering::LT: {
      AlteredSet<T, O> a = alteredSet<T, O>(x, s.left());
      if (a.isDeleted()) return Deleted(balanceR<T, O>(y, a.set(), s.right()));
      return Inserted(balanceL<T, O>(y, a.set(), s.right()));
    }
    case zelbase::Ordering::GT: {
      AlteredSet<T, O> a = alteredSet<T, O>(x, s.right());
      if (a.isDeleted()) return Deleted(balanceL<T, O>(y, s.left(), a.set()));
      return Inserted(balanceR<T, O>(y, s.left(), a.set()));
    }
    default:
      return Deleted(glue<T, O>(s.left(), s.right()));
  }
}

namespace detail {

template <class M>
struct FirstParamLazy : std::false_type {};
template <class R, class A, class... As>
struct FirstParamLazy<R (*)(A, As...)> : zelbase::IsLazy<std::remove_cvref_t<A>> {};
template <class R, class A, class... As>
struct FirstParamLazy<R (*)(A, As...) noexcept> : zelbase::IsLazy<std::remove_cvref_t<A>> {};
template <class C, class R, class A, class... As>
struct FirstParamLazy<R (C::*)(A, As...)> : zelbase::IsLazy<std::remove_cvref_t<A>> {};
template <class C, class R, class A, class... As>
struct FirstParamLazy<R (C::*)(A, As...) const> : zelbase::IsLazy<std::remove_cvref_t<A>> {};
template <class C, class R, class A, class... As>
struct FirstParamLazy<R (C::*)(A, As...) noexcept> : zelbase::IsLazy<std::remove_cvref_t<A>> {};
template <class C, class R, class A, class... As>
struct FirstParamLazy<R (C::*)(A, As...) const noexcept> : zelbase::IsLazy<std::remove_cvref_t<A>> {};

template <class F, class = void>
struct TakesLazyArg : FirstParamLazy<std::decay_t<F>> {};
template <class F>
struct TakesLazyArg<F, std::void_t<decltype(&std::decay_t<F>::operator())>>
    : FirstParamLazy<decltype(&std::decay_t<F>::operator())> {};

}  // namespace detail

// ---------------------------------------------------------------------------------------
// Effectful alteration

// f receives whether x is present and answers, in its context, whether x should be; the
// result is that answer mapped (one fmap) to the set. The tree is walked at most once, and
// only when the answer is needed: f is handed the presence as a zelbase::Lazy<bool> cell when
// its parameter is declared as one, the plain bool otherwise. An answer equal to the
// current membership gives back the input set itself.
template <class F, class T, class O>
[[nodiscard]] auto alterF(F&& f, const std::type_identity_t<T>& x, const Set<T, O>& s) {
  struct Choice {
    bool present;
    Set<T, O> ifTrue;
    Set<T, O> ifFalse;
  };
  zelbase::Lazy<Choice> choice = zelbase::Lazy<Choice>::defer([x = T(x), s]() {
    AlteredSet<T, O> a = alteredSet<T, O>(x, s);
    if (a.isDeleted()) return Choice{true, s, a.set()};
    return Choice{false, a.set(), s};
  });
  zelbase::Lazy<bool> present = zelbase::Lazy<bool>::apply([](const Choice& c) { return c.present; }, choice);
  auto action = [&]() {
    if constexpr (detail::TakesLazyArg<F>::value) {
      return zelbase::invoke(f, present);
    } else {
      return zelbase::invoke(f, present.force());
    }
  }();
  using R = std::remove_cvref_t<decltype(action)>;
  using Tag = zelbase::ContextTag<R>;
  return zelbase::Functor<Tag>::fmap(
      [choice](bool keep) -> Set<T, O> {
        const Choice& c = choice.force();
        return keep ? c.ifTrue : c.ifFalse;
      },
      std::move(action));
}

}  // namespace vorel::Data::Set::Internal
