#pragma once
// Sequences: 2-3 finger trees whose inner records cache the number of elements below them.
//
// Two item kinds: at the top level an item is an element slot (Elem<T>, a zelbase::Lazy<T>
// stored inline); at every deeper level an item is a NodeItem<T> (a zelbase::Lazy of a
// reference to a Node<T>). Node<T> is one type for every level: it knows whether its
// children are elements (`leaf`) or nodes. FingerTree<T, Item> is instantiated for the two
// item kinds only, because the middle of a tree of nodes is again a tree of nodes.
//
// Prefix, suffix and sizes are always evaluated; the middle of a Deep is a zelbase::Lazy.
// Adding at a full end forces the old middle and defers the push one level down; a view
// whose end digit runs out defers the refill; joins compute their middles at once.
//
// Walks recurse only along the height of the tree, never along its length.
//
// This file holds the sequence type with its queries at the ends. The representation comes
// before it: the items and the node type in Internal/Node.hpp (their memory in
// Internal/NodeMemory.hpp), digits, tree records and the builders that keep their sizes in
// Internal/Tree.hpp. The operations on the ends and joins are in Internal/Ends.hpp, the
// descents by position and the iterators' walk in Internal/Descent.hpp, and each further
// concern in its own file below.

#include <atomic>
#include <bit>
#include <compare>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/Pool.hpp"
#include "zelbase/Ref.hpp"
#include "vorel/Data/Sequence/Internal/Tree.hpp"

// The ends, concatenation and element walks; then the descents and the walk behind the
// iterators (both parts of this file's concern, included only here).
#define VOREL_DATA_SEQUENCE_INTERNAL_CORE 1
#include "vorel/Data/Sequence/Internal/Ends.hpp"
#include "vorel/Data/Sequence/Internal/Descent.hpp"
#undef VOREL_DATA_SEQUENCE_INTERNAL_CORE

namespace vorel::Data::Sequence::Internal {

// ---------------------------------------------------------------------------------------
// The sequence

// A sequence: one finger tree of element slots. Copying is one count increment.
template <class T>
class Seq {
public:
  using value_type = T;
  using size_type = std::int64_t;
  using Tree = ElemTree<T>;
  using const_iterator = detail::SeqIterator<T, true>;
  using iterator = const_iterator;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;
  using reverse_iterator = const_reverse_iterator;
  using cell_iterator = detail::SeqIterator<T, false>;

  Seq() noexcept = default;
  explicit Seq(Tree t) noexcept : t_(std::move(t)) {}
  // The elements of a braced list, in order.
  Seq(std::initializer_list<T> xs) {
    for (const T& x : xs) t_ = snocTree<T, Elem<T>>(t_, Elem<T>(x));
  }

  const Tree& tree() const noexcept { return t_; }

  // The length: constant time, no element evaluated.
  [[nodiscard]] std::int64_t size() const noexcept {
    if (t_.isEmpty()) return 0;
    if (t_.isSingle()) return 1;
    return t_.cachedSize();
  }
  [[nodiscard]] bool empty() const noexcept { return t_.isEmpty(); }
  // The element at position i, evaluated (a reference into the sequence). Outside the
  // sequence both raise "index out of bounds in call to: Data.Sequence.index <i>", as
  // `index` does.
  [[nodiscard]] const T& operator[](size_type i) const { return at(i); }
  // at(i) is operator[] with the caller's place recorded in the error.
  [[nodiscard]] const T& at(size_type i, zelbase::SourceLocation where = zelbase::SourceLocation::current()) const;
  // The very same tree.
  [[nodiscard]] bool same(const Seq& o) const noexcept { return t_.same(o.t_); }

  const_iterator begin() const { return const_iterator(t_.rec(), 0, true); }
  const_iterator end() const noexcept { return const_iterator(t_.rec(), size(), false); }
  const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

  // The element slots, unforced.
  struct Cells {
    const Seq* s;
    cell_iterator begin() const { return cell_iterator(s->t_.rec(), 0, true); }
    cell_iterator end() const noexcept { return cell_iterator(s->t_.rec(), s->size(), false); }
    std::size_t size() const noexcept { return static_cast<std::size_t>(s->size()); }
  };
  [[nodiscard]] Cells cells() const noexcept { return Cells{this}; }

private:
  Tree t_;
};

// ---------------------------------------------------------------------------------------
// Queries and the ends

template <class T>
[[nodiscard]] std::int64_t length(const Seq<T>& s) noexcept {
  return s.size();
}
template <class T>
[[nodiscard]] bool null(const Seq<T>& s) noexcept {
  return s.empty();
}
template <class T>
[[nodiscard]] Seq<T> empty() noexcept {
  return Seq<T>();
}
// `singleton` / `pure`: the element stored as passed in.
template <class T>
[[nodiscard]] Seq<T> singleton(Elem<T> x) {
  return Seq<T>(single<T, Elem<T>>(std::move(x)));
}
template <class T>
  requires(!zelbase::isLazy<T>)
[[nodiscard]] Seq<T> singleton(T x) {
  return Seq<T>(single<T, Elem<T>>(Elem<T>(std::move(x))));
}

// `<|`: the element added in front.
template <class T>
[[nodiscard]] Seq<T> cons(Elem<T> x, const Seq<T>& s) {
  return Seq<T>(consTree<T, Elem<T>>(std::move(x), s.tree()));
}
template <class T>
[[nodiscard]] Seq<T> cons(const std::type_identity_t<T>& x, const Seq<T>& s) {
  return Seq<T>(consTree<T, Elem<T>>(Elem<T>(x), s.tree()));
}
// `|>`: the element added at the end.
template <class T>
[[nodiscard]] Seq<T> snoc(const Seq<T>& s, Elem<T> x) {
  return Seq<T>(snocTree<T, Elem<T>>(s.tree(), std::move(x)));
}
template <class T>
[[nodiscard]] Seq<T> snoc(const Seq<T>& s, const std::type_identity_t<T>& x) {
  return Seq<T>(snocTree<T, Elem<T>>(s.tree(), Elem<T>(x)));
}
// `><`: the elements of xs followed by those of ys.
template <class T>
[[nodiscard]] Seq<T> append(const Seq<T>& xs, const Seq<T>& ys,
                            zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return Seq<T>(appendElemTree<T>(xs.tree(), ys.tree(), where));
}

// The end views: `EmptyL` / x `:<` rest and `EmptyR` / rest `:>` x. Both fields are stored as
// given (the rest possibly deferred).
template <class T>
class ViewL {
public:
  enum class Kind : std::uint8_t { EmptyL,
                                   ConsL };
  ViewL() noexcept = default;
  ViewL(Elem<T> x, zelbase::Lazy<Seq<T>> rest) : v_(std::in_place, std::move(x), std::move(rest)) {}

  [[nodiscard]] Kind kind() const noexcept { return v_ ? Kind::ConsL : Kind::EmptyL; }
  [[nodiscard]] bool empty() const noexcept { return !v_; }
  explicit operator bool() const noexcept { return v_.has_value(); }
  // Only for x :< rest.
  [[nodiscard]] const Elem<T>& headCell() const noexcept { return v_->first; }
  [[nodiscard]] const T& head() const { return v_->first.force(); }
  [[nodiscard]] const zelbase::Lazy<Seq<T>>& restCell() const noexcept { return v_->second; }
  [[nodiscard]] const Seq<T>& rest() const { return v_->second.force(); }
  // The length of the sequence the view stands for; raises "Data.Sequence: length overflow"
  // when it has no 64-bit size.
  [[nodiscard]] std::int64_t size() const { return v_ ? checkedLength(1, rest().size()) : 0; }

private:
  std::optional<std::pair<Elem<T>, zelbase::Lazy<Seq<T>>>> v_;
};

template <class T>
class ViewR {
public:
  enum class Kind : std::uint8_t { EmptyR,
                                   SnocR };
  ViewR() noexcept = default;
  ViewR(zelbase::Lazy<Seq<T>> rest, Elem<T> x) : v_(std::in_place, std::move(rest), std::move(x)) {}

  [[nodiscard]] Kind kind() const noexcept { return v_ ? Kind::SnocR : Kind::EmptyR; }
  [[nodiscard]] bool empty() const noexcept { return !v_; }
  explicit operator bool() const noexcept { return v_.has_value(); }
  [[nodiscard]] const zelbase::Lazy<Seq<T>>& restCell() const noexcept { return v_->first; }
  [[nodiscard]] const Seq<T>& rest() const { return v_->first.force(); }
  [[nodiscard]] const Elem<T>& lastCell() const noexcept { return v_->second; }
  [[nodiscard]] const T& last() const { return v_->second.force(); }
  [[nodiscard]] std::int64_t size() const { return v_ ? checkedLength(rest().size(), 1) : 0; }

private:
  std::optional<std::pair<zelbase::Lazy<Seq<T>>, Elem<T>>> v_;
};

namespace detail {
template <class T>
zelbase::Lazy<Seq<T>> seqOfTree(zelbase::Lazy<ElemTree<T>> t) {
  if (t.isReady()) return zelbase::Lazy<Seq<T>>(Seq<T>(t.force()));
  return zelbase::Lazy<Seq<T>>::apply([](const ElemTree<T>& r) { return Seq<T>(r); }, std::move(t));
}
}  // namespace detail

// `viewl`: EmptyL, or the first element and the rest. The element is not forced; the rest
// is built at once unless the prefix runs out, when its refill is deferred.
template <class T>
[[nodiscard]] ViewL<T> viewl(const Seq<T>& s) {
  auto v = viewLTree<T, Elem<T>>(s.tree());
  if (!v) return ViewL<T>();
  return ViewL<T>(std::move(v->item), detail::seqOfTree<T>(std::move(v->rest)));
}
template <class T>
[[nodiscard]] ViewR<T> viewr(const Seq<T>& s) {
  auto v = viewRTree<T, Elem<T>>(s.tree());
  if (!v) return ViewR<T>();
  return ViewR<T>(detail::seqOfTree<T>(std::move(v->rest)), std::move(v->item));
}

// The patterns `Empty`, `:<|` and `:|>` as matchers: the matched parts, or nullopt.
template <class T>
[[nodiscard]] bool matchEmpty(const Seq<T>& s) noexcept {
  return s.empty();
}
template <class T>
[[nodiscard]] std::optional<std::pair<Elem<T>, zelbase::Lazy<Seq<T>>>> matchConsL(const Seq<T>& s) {
  ViewL<T> v = viewl(s);
  if (v.empty()) return std::nullopt;
  return std::pair{v.headCell(), v.restCell()};
}
template <class T>
[[nodiscard]] std::optional<std::pair<zelbase::Lazy<Seq<T>>, Elem<T>>> matchSnocR(const Seq<T>& s) {
  ViewR<T> v = viewr(s);
  if (v.empty()) return std::nullopt;
  return std::pair{v.restCell(), v.lastCell()};
}

// The first and last elements (forced); the sequence must not be empty.
template <class T>
[[nodiscard]] const Elem<T>& frontCell(const Seq<T>& s) noexcept {
  return s.tree().prefix()[0];
}
template <class T>
[[nodiscard]] const Elem<T>& backCell(const Seq<T>& s) noexcept {
  return s.tree().isSingle() ? s.tree().item() : s.tree().suffix().back();
}

}  // namespace vorel::Data::Sequence::Internal

#include "vorel/Data/Sequence/Internal/Folds.hpp"
#include "vorel/Data/Sequence/Internal/Mapping.hpp"
#include "vorel/Data/Sequence/Internal/Instances.hpp"
#include "vorel/Data/Sequence/Internal/Splitting.hpp"
#include "vorel/Data/Sequence/Internal/Positional.hpp"
#include "vorel/Data/Sequence/Internal/Construction.hpp"
#include "vorel/Data/Sequence/Internal/Rigid.hpp"
#include "vorel/Data/Sequence/Internal/Applicative.hpp"
#include "vorel/Data/Sequence/Internal/Cycling.hpp"
#include "vorel/Data/Sequence/Internal/Sweeps.hpp"
#include "vorel/Data/Sequence/Internal/Suffixes.hpp"
#include "vorel/Data/Sequence/Internal/Zips.hpp"
#include "vorel/Data/Sequence/Internal/Sorting.hpp"
