#pragma once
// Part of the module vorel::Data::Tree (included by vorel/Data/Tree.hpp): the rose tree, its
// constructor, pre-order iteration, mapping, the applicative and monadic combinations,
// zipping, the fixed point, foldTree and the depth-first unfolds.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Internal/Algorithm.hpp"
#include "zelbase/Function.hpp"
#include "zelbase/Internal/Ranges.hpp"
#include "zelbase/Internal/Functional.hpp"
#include "zelbase/Internal/Memory.hpp"
#include "zelbase/Internal/WeakCell.hpp"
#include "zelbase/Error.hpp"
#include "zelbase/Functor.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/Ref.hpp"
#include "vorel/Utils/Containers/Internal/ClientArgs.hpp"

namespace vorel::Data::Tree {

template <class T>
class Tree;

// A forest: the children of a node, first child first. C++ children are a finite sequence;
// depth may be endless, since every child list is deferred.
template <class T>
using Forest = std::vector<Tree<T>>;

namespace detail {

template <class T>
struct TreeRec final : zelbase::RefCounted {
  TreeRec(zelbase::Lazy<T> l, zelbase::Lazy<Forest<T>> c) : label(std::move(l)), children(std::move(c)) {}
  const zelbase::Lazy<T> label;
  const zelbase::Lazy<Forest<T>> children;
};

using vorel::Utils::Containers::Internal::ClientArgs::lastParamIsLazy;
using vorel::Utils::Containers::Internal::ClientArgs::ParamsOf;

// True when f's first parameter is declared as a zelbase::Lazy.
template <class F>
constexpr bool firstParamIsLazy() {
  return vorel::Utils::Containers::Internal::ClientArgs::paramIsLazy<F, 0>();
}

}  // namespace detail

template <class T>
class PreorderIterator;

// A rose tree: a label and a list of child trees, both deferred. Copying is one count
// increment; every tree has a node (there is no empty tree).
template <class T>
class Tree {
public:
  using value_type = T;
  using const_iterator = PreorderIterator<T>;
  using iterator = const_iterator;

  // `Node`: the two fields stored as given, neither evaluated.
  Tree(zelbase::Lazy<T> label, zelbase::Lazy<Forest<T>> children)
      : n_(zelbase::makeRef<detail::TreeRec<T>>(std::move(label), std::move(children))) {}

  // `rootLabel` and `subForest`: the fields, computed on first use.
  [[nodiscard]] const T& rootLabel() const { return n_->label.force(); }
  [[nodiscard]] const Forest<T>& subForest() const { return n_->children.force(); }
  // The fields as stored, unforced.
  [[nodiscard]] const zelbase::Lazy<T>& labelCell() const noexcept { return n_->label; }
  [[nodiscard]] const zelbase::Lazy<Forest<T>>& forestCell() const noexcept { return n_->children; }

  // The very same node.
  [[nodiscard]] bool same(const Tree& o) const noexcept { return n_ == o.n_; }

  // The labels in pre-order, each node's child list evaluated only when the walk moves past
  // the node. The iterators point into this tree: keep it alive while they are used.
  [[nodiscard]] const_iterator begin() const { return const_iterator(this); }
  [[nodiscard]] const_iterator end() const noexcept { return const_iterator(); }
  // The number of nodes (`length`); never 0.
  [[nodiscard]] std::int64_t size() const;
  [[nodiscard]] bool empty() const noexcept { return false; }
  [[nodiscard]] bool contains(const T& x) const;

private:
  zelbase::Ref<const detail::TreeRec<T>> n_;
};

// ---------------------------------------------------------------------------------------
// Building trees

// `Node label children`. Each field may be a ready value or a zelbase::Lazy cell; children
// may be a braced list of trees.
template <class T>
[[nodiscard]] Tree<T> Node(zelbase::Lazy<T> label, zelbase::Lazy<Forest<T>> children) {
  return Tree<T>(std::move(label), std::move(children));
}
template <class T>
  requires(!zelbase::isLazy<T>)
[[nodiscard]] Tree<T> Node(T label, std::type_identity_t<Forest<T>> children = {}) {
  return Tree<T>(zelbase::Lazy<T>(std::move(label)), zelbase::Lazy<Forest<T>>(std::move(children)));
}
template <class T, class C>
  requires(!zelbase::isLazy<T> && std::same_as<std::remove_cvref_t<C>, zelbase::Lazy<Forest<T>>>)
[[nodiscard]] Tree<T> Node(T label, C&& children) {
  return Tree<T>(zelbase::Lazy<T>(std::move(label)), std::forward<C>(children));
}
template <class T>
[[nodiscard]] Tree<T> Node(zelbase::Lazy<T> label, std::type_identity_t<Forest<T>> children = {}) {
  return Tree<T>(std::move(label), zelbase::Lazy<Forest<T>>(std::move(children)));
}

// The field accessors as free functions.
template <class T>
[[nodiscard]] const T& rootLabel(const Tree<T>& t) {
  return t.rootLabel();
}
template <class T>
[[nodiscard]] const Forest<T>& subForest(const Tree<T>& t) {
  return t.subForest();
}

// ---------------------------------------------------------------------------------------
// Pre-order iteration

// A forward iterator over the labels in pre-order: an explicit stack of the forests still
// being walked (as deep as the tree), so any depth is walked without recursion.
template <class T>
class PreorderIterator {
public:
  using iterator_category = std::forward_iterator_tag;
  using iterator_concept = std::forward_iterator_tag;
  using value_type = T;
  using difference_type = std::ptrdiff_t;
  using reference = const T&;
  using pointer = const T*;

  PreorderIterator() noexcept = default;
  explicit PreorderIterator(const Tree<T>* t) : cur_(t) {}

  reference operator*() const { return cur_->rootLabel(); }
  pointer operator->() const { return &cur_->rootLabel(); }
  // The node at the iterator.
  [[nodiscard]] const Tree<T>& node() const noexcept { return *cur_; }

  PreorderIterator& operator++() {
    const Forest<T>& cs = cur_->subForest();
    if (!cs.empty()) {
      if (cs.size() > 1) stack_.push_back({&cs, 1});
      cur_ = &cs[0];
      return *this;
    }
    while (!stack_.empty()) {
      auto& [f, i] = stack_.back();
      const Tree<T>* next = &(*f)[i];
      if (++i == f->size()) stack_.pop_back();
      cur_ = next;
      return *this;
    }
    cur_ = nullptr;
    return *this;
  }
  PreorderIterator operator++(int) {
    PreorderIterator r = *this;
    ++*this;
    return r;
  }
  // Iterators compare by the node they are at (the end is at none).
  friend bool operator==(const PreorderIterator& a, const PreorderIterator& b) noexcept { return a.cur_ == b.cur_; }

private:
  const Tree<T>* cur_ = nullptr;
  std::vector<std::pair<const Forest<T>*, std::size_t>> stack_;
};

namespace detail {

// Calls g(node) for every node in pre-order until g returns false; false if it stopped.
template <class T, class G>
bool forEachPre(const Tree<T>& t, G&& g) {
  for (auto it = t.begin(); it != t.end(); ++it)
    if (!g(it.node())) return false;
  return true;
}

}  // namespace detail

}  // namespace vorel::Data::Tree

// size() counts the nodes (a walk), so a tree is not a sized range.
template <class T>
inline constexpr bool std::ranges::disable_sized_range<vorel::Data::Tree::Tree<T>> = true;

namespace vorel::Data::Tree {

template <class T>
std::int64_t Tree<T>::size() const {
  // One counting loop over the child lists; labels are not evaluated.
  std::int64_t n = 1;
  std::vector<const Forest<T>*> stack{&subForest()};
  while (!stack.empty()) {
    const Forest<T>* f = stack.back();
    stack.pop_back();
    n += static_cast<std::int64_t>(f->size());
    for (auto it = f->rbegin(); it != f->rend(); ++it) stack.push_back(&it->subForest());
  }
  return n;
}

template <class T>
bool Tree<T>::contains(const T& x) const {
  return !detail::forEachPre(*this, [&](const Tree<T>& n) { return !(x == n.rootLabel()); });
}

// ---------------------------------------------------------------------------------------
// Mapping and the applicative and monadic combinations. Every operation builds the root
// node when called; labels and child lists below it are deferred cells.

namespace detail {

// The trees of `prefix` followed by g(x) for every x of xs: the child lists the
// combinations build.
template <class R, class X, class G>
Forest<R> mapAfter(const Forest<R>& prefix, const std::vector<X>& xs, G&& g) {
  Forest<R> r;
  r.reserve(prefix.size() + xs.size());
  r.insert(r.end(), prefix.begin(), prefix.end());
  for (const X& x : xs) r.push_back(g(x));
  return r;
}
template <class R, class X, class G>
Forest<R> mapForest(const std::vector<X>& xs, G&& g) {
  return mapAfter(Forest<R>{}, xs, std::forward<G>(g));
}

// The label argument of a client function: the stored cell when its parameter is a
// zelbase::Lazy<T>, the forced label otherwise.
template <class F, class T>
using LabelArg = std::conditional_t<firstParamIsLazy<F>(), const zelbase::Lazy<T>&, const T&>;

template <class F, class T>
Tree<std::remove_cvref_t<std::invoke_result_t<const F&, LabelArg<F, T>>>> fmapShared(const zelbase::detail::Shared<const F>& f,
                                                                                     const Tree<T>& t) {
  using R = std::remove_cvref_t<std::invoke_result_t<const F&, LabelArg<F, T>>>;
  zelbase::Lazy<R> label = [&] {
    if constexpr (std::is_same_v<LabelArg<F, T>, const T&>)
      return zelbase::Lazy<R>::apply([f](const T& x) { return (*f)(x); }, t.labelCell());
    else
      return zelbase::Lazy<R>::defer([f, x = t.labelCell()] { return (*f)(x); });
  }();
  return Tree<R>(std::move(label),
                 zelbase::Lazy<Forest<R>>::apply(
                     [f](const Forest<T>& cs) { return mapForest<R>(cs, [&f](const Tree<T>& c) { return fmapShared(f, c); }); },
                     t.forestCell()));
}

template <class B, class T>
Tree<B> replaceShared(const zelbase::detail::Shared<const B>& b, const Tree<T>& t) {
  return Tree<B>(zelbase::Lazy<B>(*b), zelbase::Lazy<Forest<B>>::apply(
                                           [b](const Forest<T>& cs) {
                                             return mapForest<B>(cs, [&b](const Tree<T>& c) { return replaceShared(b, c); });
                                           },
                                           t.forestCell()));
}

template <class T>
Forest<T> concatForests(const Forest<T>& a, Forest<T> b) {
  Forest<T> r;
  r.reserve(a.size() + b.size());
  r.insert(r.end(), a.begin(), a.end());
  for (Tree<T>& t : b) r.push_back(std::move(t));
  return r;
}

}  // namespace detail

// `fmapTree` / `fmap`: the tree of the same shape with every label x replaced by f(x),
// each application deferred. A function whose parameter is a zelbase::Lazy<T> receives the
// stored label cell unforced.
template <class F, class T>
[[nodiscard]] auto fmapTree(F f, const Tree<T>& t) {
  return detail::fmapShared(zelbase::detail::makeShared<const F>(std::move(f)), t);
}
template <class F, class T>
[[nodiscard]] auto fmap(F f, const Tree<T>& t) {
  return fmapTree(std::move(f), t);
}
// `<$`: every label replaced by the very same value b.
template <class B, class T>
[[nodiscard]] Tree<B> replace(B b, const Tree<T>& t) {
  return detail::replaceShared(zelbase::detail::makeShared<const B>(std::move(b)), t);
}
// `pure`: a leaf.
template <class T>
[[nodiscard]] Tree<T> pure(T x) {
  return Node(std::move(x));
}

// `liftA2`: Node (g x y) with the children [fmap (g x) c | c <- tys] ++ [liftA2 g c ty | c <- txs].
template <class G, class A, class B>
[[nodiscard]] auto liftA2(G g, const Tree<A>& tx, const Tree<B>& ty) {
  using R = std::remove_cvref_t<std::invoke_result_t<const G&, const A&, const B&>>;
  struct Go {
    static Tree<R> run(const zelbase::detail::Shared<const G>& g, const Tree<A>& tx, const Tree<B>& ty) {
      auto label = zelbase::Lazy<R>::apply([g](const A& x, const B& y) { return (*g)(x, y); }, tx.labelCell(),
                                           ty.labelCell());
      auto children = zelbase::Lazy<Forest<R>>::apply(
          [g, ty](const A& x, const Forest<A>& txs, const Forest<B>& tys) {
            // g x, shared by every child of the first group.
            auto gx = zelbase::detail::makeShared<const zelbase::Function<R(const B&)>>([g, x](const B& y) { return (*g)(x, y); });
            return detail::mapAfter(detail::mapForest<R>(tys, [&gx](const Tree<B>& c) { return detail::fmapShared(gx, c); }),
                                    txs, [&g, &ty](const Tree<A>& c) { return run(g, c, ty); });
          },
          tx.labelCell(), tx.forestCell(), ty.forestCell());
      return Tree<R>(std::move(label), std::move(children));
    }
  };
  return Go::run(zelbase::detail::makeShared<const G>(std::move(g)), tx, ty);
}
// `<*>`: a tree of functions applied to a tree of arguments.
template <class F, class A>
[[nodiscard]] auto ap(const Tree<F>& tf, const Tree<A>& tx) {
  return liftA2([](const F& f, const A& x) { return zelbase::invoke(f, x); }, tf, tx);
}
// `<*`: Node x ([x <$ c | c <- tys] ++ [c <* ty | c <- txs]); the label as stored.
template <class A, class B>
[[nodiscard]] Tree<A> before(const Tree<A>& tx, const Tree<B>& ty) {
  struct Go {
    static Tree<A> run(const Tree<A>& tx, const Tree<B>& ty) {
      return Tree<A>(tx.labelCell(), zelbase::Lazy<Forest<A>>::apply(
                                         [ty, lx = tx.labelCell()](const Forest<A>& txs, const Forest<B>& tys) {
                                           return detail::mapAfter(
                                               detail::mapForest<A>(tys, [&lx](const Tree<B>& c) { return replaceLazy(lx, c); }),
                                               txs, [&ty](const Tree<A>& c) { return run(c, ty); });
                                         },
                                         tx.forestCell(), ty.forestCell()));
    }
    // x <$ c with x the very same stored cell.
    static Tree<A> replaceLazy(const zelbase::Lazy<A>& x, const Tree<B>& c) {
      return Tree<A>(x, zelbase::Lazy<Forest<A>>::apply(
                            [x](const Forest<B>& cs) {
                              return detail::mapForest<A>(cs, [&x](const Tree<B>& d) { return replaceLazy(x, d); });
                            },
                            c.forestCell()));
    }
  };
  return Go::run(tx, ty);
}
// `*>`: Node y (tys ++ [c *> ty | c <- txs]); the label and tys are ty's own.
template <class A, class B>
[[nodiscard]] Tree<B> then(const Tree<A>& tx, const Tree<B>& ty) {
  struct Go {
    static Tree<B> run(const Tree<A>& tx, const Tree<B>& ty) {
      return Tree<B>(ty.labelCell(), zelbase::Lazy<Forest<B>>::apply(
                                         [ty](const Forest<A>& txs, const Forest<B>& tys) {
                                           return detail::mapAfter(tys, txs, [&ty](const Tree<A>& c) { return run(c, ty); });
                                         },
                                         tx.forestCell(), ty.forestCell()));
    }
  };
  return Go::run(tx, ty);
}
// `>>=`: f x evaluated to Node y ts'; the result is Node y (ts' ++ [c >>= f | c <- ts]).
template <class F, class A>
[[nodiscard]] auto bind(const Tree<A>& t, F f) {
  using TB = std::remove_cvref_t<std::invoke_result_t<const F&, const A&>>;
  using B = typename TB::value_type;
  static_assert(std::is_same_v<TB, Tree<B>>, "bind: the function must return a Tree");
  struct Go {
    static Tree<B> run(const zelbase::detail::Shared<const F>& f, const Tree<A>& t) {
      const Tree<B> fx = (*f)(t.rootLabel());
      return Tree<B>(fx.labelCell(), zelbase::Lazy<Forest<B>>::apply(
                                         [f](const Forest<B>& own, const Forest<A>& ts) {
                                           return detail::mapAfter(own, ts, [&f](const Tree<A>& c) { return run(f, c); });
                                         },
                                         fx.forestCell(), t.forestCell()));
    }
  };
  return Go::run(zelbase::detail::makeShared<const F>(std::move(f)), t);
}

// `mzipWith`: Node (g a b) with the children paired by position, the longer list cut.
template <class G, class A, class B>
[[nodiscard]] auto mzipWith(G g, const Tree<A>& ta, const Tree<B>& tb) {
  using R = std::remove_cvref_t<std::invoke_result_t<const G&, const A&, const B&>>;
  struct Go {
    static Tree<R> run(const zelbase::detail::Shared<const G>& g, const Tree<A>& ta, const Tree<B>& tb) {
      return Tree<R>(zelbase::Lazy<R>::apply([g](const A& a, const B& b) { return (*g)(a, b); }, ta.labelCell(),
                                             tb.labelCell()),
                     zelbase::Lazy<Forest<R>>::apply(
                         [g](const Forest<A>& as, const Forest<B>& bs) {
                           Forest<R> r;
                           const std::size_t n = zelbase::detail::min(as.size(), bs.size());
                           r.reserve(n);
                           for (std::size_t i = 0; i < n; ++i) r.push_back(run(g, as[i], bs[i]));
                           return r;
                         },
                         ta.forestCell(), tb.forestCell()));
    }
  };
  return Go::run(zelbase::detail::makeShared<const G>(std::move(g)), ta, tb);
}
// `mzip`: mzipWith with the pair constructor.
template <class A, class B>
[[nodiscard]] Tree<std::pair<A, B>> mzip(const Tree<A>& ta, const Tree<B>& tb) {
  return mzipWith([](const A& a, const B& b) { return std::pair<A, B>(a, b); }, ta, tb);
}
// `munzip`: the two trees of the first and the second components, both of the input's
// shape. The root's label is evaluated to its pair; everything below is deferred.
template <class A, class B>
[[nodiscard]] std::pair<Tree<A>, Tree<B>> munzip(const Tree<std::pair<A, B>>& t) {
  struct Go {
    static std::pair<Tree<A>, Tree<B>> run(const Tree<std::pair<A, B>>& t) {
      const std::pair<A, B>& p = t.rootLabel();
      // One deferred walk over the children, shared by both halves.
      auto halves = zelbase::Lazy<std::pair<Forest<A>, Forest<B>>>::apply(
          [](const Forest<std::pair<A, B>>& ts) {
            std::pair<Forest<A>, Forest<B>> r;
            r.first.reserve(ts.size());
            r.second.reserve(ts.size());
            for (const auto& c : ts) {
              auto [ca, cb] = run(c);
              r.first.push_back(std::move(ca));
              r.second.push_back(std::move(cb));
            }
            return r;
          },
          t.forestCell());
      return {Tree<A>(zelbase::Lazy<A>(p.first),
                      zelbase::Lazy<Forest<A>>::apply([](const auto& h) { return h.first; }, halves)),
              Tree<B>(zelbase::Lazy<B>(p.second),
                      zelbase::Lazy<Forest<B>>::apply([](const auto& h) { return h.second; }, halves))};
    }
  };
  return Go::run(t);
}

// `mfixTree`: r = f(rootLabel r). f receives r's label as a deferred cell (its parameter
// is a zelbase::Lazy<A>) and must not force it while building r's node; forcing the label
// from inside its own computation raises LoopError ("<<loop>>"). Child i is mfixTree of
// z -> the i-th child of f(z); a child missing from f(z) raises
// "Prelude.!!: index too large" when that child is reached.
template <class A, class F>
[[nodiscard]] Tree<A> mfixTree(F f) {
  using Fn = zelbase::Function<Tree<A>(zelbase::Lazy<A>)>;
  struct Go {
    static Tree<A> run(zelbase::detail::Shared<const Fn> f) {
      // r = f(label), computed on first use of either field. The label handed to f refers
      // to r weakly; the result's two fields hold r, so no cycle of counts is made.
      using Knot = zelbase::Lazy<Tree<A>>;
      auto knot = zelbase::detail::makeCell<std::optional<Knot>>();
      zelbase::detail::CellWatch<std::optional<Knot>> weak = knot.watch();
      zelbase::Lazy<A> label = zelbase::Lazy<A>::defer([weak]() -> zelbase::Lazy<A> {
        auto k = weak.lock();
        if (!k || !*k) zelbase::raise("mfixTree: the fixed point is no longer held");
        return (**k).force().labelCell();
      });
      knot->emplace(Knot::defer([f, label]() { return (*f)(label); }));
      zelbase::Lazy<A> own = zelbase::Lazy<A>::defer([knot]() -> zelbase::Lazy<A> { return (**knot).force().labelCell(); });
      auto children = zelbase::Lazy<Forest<A>>::defer([f, knot]() {
        const Forest<A>& cs = (**knot).force().subForest();
        Forest<A> out;
        out.reserve(cs.size());
        for (std::size_t i = 0; i < cs.size(); ++i) {
          auto fi = zelbase::detail::makeShared<const Fn>([f, i](zelbase::Lazy<A> z) -> Tree<A> {
            const Tree<A> fz = (*f)(std::move(z));
            const Forest<A>& ds = fz.subForest();
            if (i >= ds.size()) zelbase::raise("Prelude.!!: index too large");
            return ds[i];
          });
          out.push_back(run(std::move(fi)));
        }
        return out;
      });
      return Tree<A>(std::move(own), std::move(children));
    }
  };
  return Go::run(zelbase::detail::makeShared<const Fn>(std::move(f)));
}

// ---------------------------------------------------------------------------------------
// foldTree and the depth-first unfolds

namespace detail {

// The result type of a foldTree step: R given, or the element type of the step's second
// parameter (a std::vector<R>).
template <class R, class F>
struct FoldResult {
  using type = R;
};
template <class F>
struct FoldResult<void, F> {
  using P = typename ParamsOf<F>::type;
  static_assert(!std::is_void_v<P>, "foldTree: name the result type, foldTree<R>(f, t)");
  using type = typename std::remove_cvref_t<std::tuple_element_t<1, P>>::value_type;
};

}  // namespace detail

// `foldTree`: go (Node x ts) = f(x, [go c | c <- ts]). The children's results are computed
// first, in a post-order loop with an explicit stack, and handed to f as a std::vector<R>.
// R is the element type of f's second parameter, or given: foldTree<R>(f, t).
template <class R = void, class F, class T>
[[nodiscard]] auto foldTree(F f, const Tree<T>& t) {
  using Res = typename detail::FoldResult<R, F>::type;
  struct Frame {
    const Tree<T>* node;
    std::size_t next;
    std::size_t base;  // where this node's children's results start in `results`
  };
  std::vector<Res> results;
  std::vector<Frame> stack{{&t, 0, 0}};
  for (;;) {
    Frame& top = stack.back();
    const Forest<T>& cs = top.node->subForest();
    if (top.next < cs.size()) {
      const Tree<T>* c = &cs[top.next++];
      stack.push_back({c, 0, results.size()});
      continue;
    }
    std::vector<Res> mine(std::make_move_iterator(results.begin() + static_cast<std::ptrdiff_t>(top.base)),
                          std::make_move_iterator(results.end()));
    results.resize(top.base);
    Res r = f(top.node->rootLabel(), std::move(mine));
    stack.pop_back();
    if (stack.empty()) return r;
    results.push_back(std::move(r));
  }
}

// `unfoldTree`: a node at once; its label and children come from one deferred f(b), which
// gives a pair (label, range of seeds).
template <class F, class B>
[[nodiscard]] auto unfoldTree(F f, B b) {
  using P = std::remove_cvref_t<std::invoke_result_t<const F&, const B&>>;
  using T = std::remove_cvref_t<typename P::first_type>;
  struct Go {
    static Tree<T> run(const zelbase::detail::Shared<const F>& f, B b) {
      auto step = zelbase::Lazy<P>::defer([f, b = std::move(b)]() { return (*f)(b); });
      return Tree<T>(zelbase::Lazy<T>::apply([](const P& p) { return p.first; }, step),
                     zelbase::Lazy<Forest<T>>::apply(
                         [f](const P& p) {
                           Forest<T> r;
                           for (const auto& s : p.second) r.push_back(run(f, B(s)));
                           return r;
                         },
                         step));
    }
  };
  return Go::run(zelbase::detail::makeShared<const F>(std::move(f)), std::move(b));
}
// `unfoldForest`: one tree per seed, in order.
template <class F, zelbase::InputRange R>
[[nodiscard]] auto unfoldForest(F f, R&& bs) {
  using B = std::remove_cvref_t<zelbase::RangeValue<R>>;
  using T = typename decltype(unfoldTree(f, std::declval<B>()))::value_type;
  Forest<T> r;
  for (auto&& b : bs) r.push_back(unfoldTree(f, B(b)));
  return r;
}
template <class F, class B>
[[nodiscard]] auto unfoldForest(F f, std::initializer_list<B> bs) {
  return unfoldForest(std::move(f), std::vector<B>(bs));
}

namespace detail {
// The types of a monadic unfold whose seed function f takes a B.
template <class F, class B>
struct UnfoldM {
  using MP = std::remove_cvref_t<std::invoke_result_t<F&, const B&>>;
  using Tag = zelbase::ContextTag<MP>;
  using P = zelbase::ContextValue<MP>;
  using T = std::remove_cvref_t<typename P::first_type>;
};
}  // namespace detail

template <class F, class B>
zelbase::Apply<typename detail::UnfoldM<F, B>::Tag, Tree<typename detail::UnfoldM<F, B>::T>> unfoldTreeM(F f, B b);

// `unfoldForestM`: the trees of the seeds, the monad's actions combined left to right
// with its applicative operations (each seed's whole subtree before the next seed).
template <class F, zelbase::InputRange R, class B = std::remove_cvref_t<zelbase::RangeValue<R>>>
zelbase::Apply<typename detail::UnfoldM<F, B>::Tag, Forest<typename detail::UnfoldM<F, B>::T>> unfoldForestM(F f,
                                                                                                             R&& bs) {
  return zelbase::traverseVector([&f](const auto& b) { return unfoldTreeM(f, B(b)); }, std::forward<R>(bs));
}
template <class F, class B>
auto unfoldForestM(F f, std::initializer_list<B> bs) {
  return unfoldForestM(std::move(f), std::vector<B>(bs));
}

// `unfoldTreeM`: run f(b) giving (label, seeds), then unfoldForestM on the seeds; the
// result is Node label children. The actions run depth first, in pre-order. The nesting
// of the monad's binds follows the depth of the tree.
template <class F, class B>
zelbase::Apply<typename detail::UnfoldM<F, B>::Tag, Tree<typename detail::UnfoldM<F, B>::T>> unfoldTreeM(F f, B b) {
  using U = detail::UnfoldM<F, B>;
  using Tag = typename U::Tag;
  using P = typename U::P;
  using T = typename U::T;
  typename U::MP step = f(b);
  return zelbase::Monad<Tag>::bind(std::move(step), [f](const P& p) {
    return zelbase::Functor<Tag>::fmap([label = p.first](Forest<T> ts) { return Node<T>(label, std::move(ts)); },
                                       unfoldForestM(f, p.second));
  });
}

}  // namespace vorel::Data::Tree

namespace vorel::Data::Tree {
// The tree as a context (`Functor`, `Applicative`, `Monad`), for generic code:
// zelbase::fmap, zelbase::liftA2, zelbase::bind and the traversals of other containers.
struct TreeOf {
  template <class A>
  using apply = Tree<A>;
};
}  // namespace vorel::Data::Tree

namespace zelbase {

template <class A>
struct ContextOf<vorel::Data::Tree::Tree<A>> {
  using type = vorel::Data::Tree::TreeOf;
  using value = A;
};
template <>
struct Functor<vorel::Data::Tree::TreeOf> {
  template <class F, class FA>
  static auto fmap(F&& f, FA&& fa) {
    return vorel::Data::Tree::fmap(std::forward<F>(f), fa);
  }
  template <class B, class FA>
  static auto replace(B&& b, FA&& fa) {
    return vorel::Data::Tree::replace(std::remove_cvref_t<B>(std::forward<B>(b)), fa);
  }
};
template <>
struct Applicative<vorel::Data::Tree::TreeOf> {
  template <class A>
  static auto pure(A&& a) {
    return vorel::Data::Tree::pure(std::remove_cvref_t<A>(std::forward<A>(a)));
  }
  template <class F, class FA, class FB>
  static auto liftA2(F&& f, FA&& fa, FB&& fb) {
    return vorel::Data::Tree::liftA2(std::forward<F>(f), fa, fb);
  }
  template <class FF, class FA>
  static auto ap(FF&& ff, FA&& fa) {
    return vorel::Data::Tree::ap(ff, fa);
  }
  template <class FA, class FB>
  static auto then(FA&& fa, FB&& fb) {
    return vorel::Data::Tree::then(fa, fb);
  }
  template <class FA, class FB>
  static auto before(FA&& fa, FB&& fb) {
    return vorel::Data::Tree::before(fa, fb);
  }
};
template <>
struct Monad<vorel::Data::Tree::TreeOf> {
  template <class MA, class K>
  static auto bind(MA&& ma, K&& k) {
    return vorel::Data::Tree::bind(ma, std::forward<K>(k));
  }
  template <class MA, class MB>
  static auto then(MA&& ma, MB&& mb) {
    return vorel::Data::Tree::then(ma, mb);
  }
};

}  // namespace zelbase
