#pragma once
// ContT r m: continuation (a -> m r) -> m r.
//
// A computation is an immutable graph of nodes run by a loop whose pending work is a
// persistent (shared, immutable) stack of frames, the bottom one holding the final
// continuation. callCC captures the stack as it is; the escape it hands out makes a node
// that replaces the running stack by the captured one, so jumps (and loops built from
// them) run in constant C++ stack. A computation built from a raw continuation function
// (contT) calls that function with the rest of the run as a C++ function.

#include <type_traits>
#include <utility>

#include "modrun/Control/Monad/Trans/Class.hpp"

#include "zelbase/Function.hpp"
#include "zelbase/Internal/Functional.hpp"

namespace modrun::Control::Monad::Trans::Cont {

namespace detail {

using Internal::Access;
using Internal::Val;

enum class ContKind : unsigned char { Pure,
                                      Embed,
                                      Shift,
                                      CallCC,
                                      Jump,
                                      Map,
                                      Bind,
                                      Then };

template <class R, class M>
struct Frame;

template <class R, class M>
struct Node : zelbase::RefCounted {
  using Rest = zelbase::Function<zelbase::Apply<M, R>(const Val&)>;
  explicit Node(ContKind k) : kind(k) {}
  ContKind kind;
  zelbase::Ref<Node> first, second;
  Val value;  // Pure, Jump
  zelbase::Ref<Frame<R, M>> target;  // Jump
  zelbase::Function<zelbase::Apply<M, Val>()> embed;  // Embed
  zelbase::Function<zelbase::Apply<M, R>(Rest)> shift;  // Shift
  zelbase::Function<zelbase::Ref<Node>(zelbase::Ref<Frame<R, M>>)> callcc;  // CallCC
  zelbase::Function<Val(const Val&)> map;
  zelbase::Function<zelbase::Ref<Node>(const Val&)> bind;
};

template <class R, class M>
struct Frame : zelbase::RefCounted {
  zelbase::Ref<Node<R, M>> node;  // a Map, Bind or Then node, or null
  zelbase::Function<zelbase::Apply<M, R>(const Val&)> done;  // the final continuation
  zelbase::Ref<Frame> next;
};

template <class R, class M, class A>
class Computation;

struct ContAccess {
  template <class R, class M, class A>
  static const zelbase::Ref<Node<R, M>>& node(const Computation<R, M, A>& m) noexcept {
    return m.node_;
  }
  template <class A, class R, class M>
  static Computation<R, M, A> make(zelbase::Ref<Node<R, M>> n) {
    return Computation<R, M, A>(std::move(n));
  }
};

template <class R, class M, class A>
class Computation {
public:
  using value_type = A;

private:
  friend struct ContAccess;
  explicit Computation(zelbase::Ref<Node<R, M>> n) : node_(std::move(n)) {}
  zelbase::Ref<Node<R, M>> node_;
};

template <class R, class M>
struct Tag {
  template <class A>
  using apply = Computation<R, M, A>;
};

template <class R, class M>
struct Machine {
  using N = Node<R, M>;
  using F = Frame<R, M>;
  using Out = zelbase::Apply<M, R>;

  static Out run(zelbase::Ref<N> cur, Val v, zelbase::Ref<F> stack) {
    for (;;) {
      if (cur) {
        while (cur->kind >= ContKind::Map) {
          auto f = zelbase::makeRef<F>();
          f->node = cur;
          f->next = std::move(stack);
          stack = std::move(f);
          zelbase::Ref<N> next = cur->first;
          cur = std::move(next);
        }
        switch (cur->kind) {
          case ContKind::Pure:
            v = cur->value;
            break;
          case ContKind::Jump:
            v = cur->value;
            stack = cur->target;
            break;
          case ContKind::Embed: {
            auto mo = cur->embed();
            if constexpr (Internal::isIdentity<M>) {
              v = std::move(mo.value);
            } else {
              return zelbase::Monad<M>::bind(std::move(mo), [stack](const Val& x) { return run(nullptr, x, stack); });
            }
            break;
          }
          case ContKind::Shift:
            return cur->shift([stack](const Val& x) { return run(nullptr, x, stack); });
          case ContKind::CallCC: {
            zelbase::Ref<N> body = cur->callcc(stack);
            cur = std::move(body);
            continue;
          }
          default:
            break;
        }
        cur.reset();
      }
      for (;;) {
        if (!stack->node) return stack->done(v);
        zelbase::Ref<N> f = stack->node;
        stack = zelbase::Ref<F>(stack->next);
        if (f->kind == ContKind::Map) {
          v = f->map(v);
          continue;
        }
        cur = f->kind == ContKind::Bind ? f->bind(v) : f->second;
        break;
      }
    }
  }
};

}  // namespace detail

template <class R, class M>
using ContT = detail::Tag<R, M>;
template <class R, class M, class A>
using ContTV = detail::Computation<R, M, A>;

// Runs m with the final continuation k: a -> m r.
template <class R, class M, class A, class K>
[[nodiscard]] zelbase::Apply<M, R> runContT(const ContTV<R, M, A>& m, K k) {
  auto bottom = zelbase::makeRef<detail::Frame<R, M>>();
  bottom->done = [k = std::move(k)](const Internal::Val& v) { return zelbase::invoke(k, Internal::valueOf<A>(v)); };
  return detail::Machine<R, M>::run(detail::ContAccess::node(m), nullptr, std::move(bottom));
}
// Runs m with the final continuation pure.
template <class R, class M>
[[nodiscard]] zelbase::Apply<M, R> evalContT(const ContTV<R, M, R>& m) {
  return runContT(m, [](const R& r) { return zelbase::Applicative<M>::pure(r); });
}

// The computation of f: (a -> m r) -> m r, with A the type of the values f passes on.
template <class A, class R, class M, class F>
[[nodiscard]] ContTV<R, M, A> contT(F f) {
  auto n = zelbase::makeRef<detail::Node<R, M>>(detail::ContKind::Shift);
  n->shift = [f = std::move(f)](typename detail::Node<R, M>::Rest rest) {
    return zelbase::invoke(f, zelbase::Function<zelbase::Apply<M, R>(const A&)>(
                                  [rest = std::move(rest)](const A& a) { return rest(Internal::box(zelbase::Lazy<A>(a))); }));
  };
  return detail::ContAccess::make<A>(std::move(n));
}

// The escape handed to f by callCC: k(a) abandons the rest of f and makes a the result of
// the callCC. k.as<B>(a) is the same jump typed as a computation with result B.
template <class R, class M, class A>
struct Escape {
  zelbase::Ref<detail::Frame<R, M>> target;
  [[nodiscard]] ContTV<R, M, A> operator()(const A& a) const { return as<A>(a); }
  template <class B>
  [[nodiscard]] ContTV<R, M, B> as(const A& a) const {
    auto n = zelbase::makeRef<detail::Node<R, M>>(detail::ContKind::Jump);
    n->value = Internal::box(zelbase::Lazy<A>(a));
    n->target = target;
    return detail::ContAccess::make<B>(std::move(n));
  }
};

// f(k) with k the escape to the point after the callCC; A is the result type.
template <class A, class R, class M, class F>
[[nodiscard]] ContTV<R, M, A> callCC(F f) {
  auto n = zelbase::makeRef<detail::Node<R, M>>(detail::ContKind::CallCC);
  n->callcc = [f = std::move(f)](zelbase::Ref<detail::Frame<R, M>> here) {
    return detail::ContAccess::node(ContTV<R, M, A>(zelbase::invoke(f, Escape<R, M, A>{std::move(here)})));
  };
  return detail::ContAccess::make<A>(std::move(n));
}

}  // namespace modrun::Control::Monad::Trans::Cont

namespace modrun::Control::Monad::Trans::Internal {

template <class R, class M>
struct MonadTrans<Cont::ContT<R, M>> {
  // k -> x >>= k
  template <class X>
  [[nodiscard]] static auto lift(X&& x) {
    namespace C = Cont::detail;
    using A = zelbase::ContextValue<X>;
    auto n = zelbase::makeRef<C::Node<R, M>>(C::ContKind::Embed);
    n->embed = [x = std::remove_cvref_t<X>(std::forward<X>(x))] {
      return zelbase::Functor<M>::fmap([](const A& a) { return box(Lazy<A>(a)); }, x);
    };
    return C::ContAccess::make<A>(std::move(n));
  }
};

}  // namespace modrun::Control::Monad::Trans::Internal

namespace zelbase {

template <class R, class M, class A>
struct ContextOf<modrun::Control::Monad::Trans::Cont::detail::Computation<R, M, A>> {
  using type = modrun::Control::Monad::Trans::Cont::detail::Tag<R, M>;
  using value = A;
};

template <class R, class M>
struct Monad<modrun::Control::Monad::Trans::Cont::detail::Tag<R, M>>;

template <class R, class M>
struct Functor<modrun::Control::Monad::Trans::Cont::detail::Tag<R, M>>
    : FunctorDefaults<Functor<modrun::Control::Monad::Trans::Cont::detail::Tag<R, M>>> {
  template <class F, class FA>
  [[nodiscard]] static auto fmap(F&& f, FA&& fa) {
    namespace C = modrun::Control::Monad::Trans::Cont::detail;
    namespace I = modrun::Control::Monad::Trans::Internal;
    using A = ContextValue<FA>;
    using B = detail::CallResult<F, const A&>;
    auto n = makeRef<C::Node<R, M>>(C::ContKind::Map);
    n->first = C::ContAccess::node(fa);
    n->map = [f = std::forward<F>(f)](const I::Val& v) { return I::box(Lazy<B>::apply(f, I::unbox<A>(v))); };
    return C::ContAccess::make<B>(std::move(n));
  }
};

template <class R, class M>
struct Applicative<modrun::Control::Monad::Trans::Cont::detail::Tag<R, M>>
    : ApplicativeDefaults<Applicative<modrun::Control::Monad::Trans::Cont::detail::Tag<R, M>>> {
  template <class A>
  [[nodiscard]] static auto pure(A&& a) {
    namespace C = modrun::Control::Monad::Trans::Cont::detail;
    using T = std::remove_cvref_t<A>;
    auto n = makeRef<C::Node<R, M>>(C::ContKind::Pure);
    n->value = modrun::Control::Monad::Trans::Internal::box(Lazy<T>(std::forward<A>(a)));
    return C::ContAccess::make<T>(std::move(n));
  }
  template <class F, class FA, class FB>
  [[nodiscard]] static auto liftA2(F&& f, FA&& fa, FB&& fb) {
    using Mo = Monad<modrun::Control::Monad::Trans::Cont::detail::Tag<R, M>>;
    using B = ContextValue<FB>;
    return Mo::bind(std::forward<FA>(fa), [f = std::forward<F>(f), fb = std::remove_cvref_t<FB>(fb)](const auto& a) {
      return Functor<modrun::Control::Monad::Trans::Cont::detail::Tag<R, M>>::fmap(
          [f, a](const B& b) { return zelbase::invoke(f, a, b); }, fb);
    });
  }
  template <class FA, class FB>
  [[nodiscard]] static auto then(FA&& fa, FB&& fb) {
    return Monad<modrun::Control::Monad::Trans::Cont::detail::Tag<R, M>>::then(std::forward<FA>(fa),
                                                                               std::forward<FB>(fb));
  }
};

template <class R, class M>
struct Monad<modrun::Control::Monad::Trans::Cont::detail::Tag<R, M>>
    : MonadDefaults<Monad<modrun::Control::Monad::Trans::Cont::detail::Tag<R, M>>> {
  template <class MA, class Kf>
  [[nodiscard]] static auto bind(MA&& ma, Kf&& k) {
    namespace C = modrun::Control::Monad::Trans::Cont::detail;
    namespace I = modrun::Control::Monad::Trans::Internal;
    using A = ContextValue<MA>;
    using Rs = detail::CallResult<Kf, const A&>;
    static_assert(std::is_same_v<ContextTag<Rs>, C::Tag<R, M>>,
                  "bind: the continuation must give a computation of the same context");
    auto n = makeRef<C::Node<R, M>>(C::ContKind::Bind);
    n->first = C::ContAccess::node(ma);
    n->bind = [k = std::forward<Kf>(k)](const I::Val& v) { return C::ContAccess::node(zelbase::invoke(k, I::valueOf<A>(v))); };
    return C::ContAccess::make<ContextValue<Rs>>(std::move(n));
  }
  template <class MA, class MB>
  [[nodiscard]] static auto then(MA&& ma, MB&& mb) {
    namespace C = modrun::Control::Monad::Trans::Cont::detail;
    auto n = makeRef<C::Node<R, M>>(C::ContKind::Then);
    n->first = C::ContAccess::node(ma);
    n->second = C::ContAccess::node(mb);
    return C::ContAccess::make<ContextValue<MB>>(std::move(n));
  }
};

}  // namespace zelbase
