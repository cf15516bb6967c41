#pragma once
// The run loop shared by every register-based layer (state, environment, output, errors,
// optional result, accumulation, identity).
//
// A layered computation is an immutable graph of nodes:
//     Pure   a value
//     Step   a native operation on the layer's registers (get, put, tell, ask, throw, ...)
//     Embed  a computation of the inner context that yields the layer's next registers
//            (lift, and every operation that runs a sub-computation: local, listen,
//            pass, catch, callCC)
//     Map, Bind, Then   composition
// The machine walks the graph with an explicit stack of pending Map/Bind/Then nodes, so
// neither a left- nor a right-nested chain of binds grows the C++ stack. A layer's
// registers are its environment (read-only), its state, its output and, for failing
// layers, the error that stopped it. Embed is the only place where the inner context's
// own bind is used: over `Identity` the machine reads the inner value and goes on in the
// same loop; over any other context it hands the rest of the run to the inner bind as a
// continuation. Over a context whose bind only builds a description (every layer of this
// library) that continuation returns as soon as it reaches the next Embed, so a stack of
// layers runs in constant C++ stack too. Over a context whose bind calls its
// continuation at once (`Maybe`, `EitherOf`, `List`, ...), each Embed nests one level.
//
// Values travel between nodes as `zelbase::Lazy<A>` in a shared box: `Bind` forces the
// value (its continuation takes a plain value), `Then` and `Map` do not, so a result that
// nothing uses is never computed.

#include <cstddef>
#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "modrun/Control/Monad/Trans/Internal/NodePool.hpp"
#include "zelbase/Internal/Functional.hpp"
#include "zelbase/Internal/Memory.hpp"
#include "zelbase/Functor.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/Ref.hpp"
#include "zelbase/Semigroup.hpp"
#include "zelbase/Unit.hpp"

namespace modrun::Control::Monad::Trans::Internal {

using zelbase::Apply;
using zelbase::Lazy;
using zelbase::Ref;
using zelbase::Unit;
using zelbase::unit;

// ---------------------------------------------------------------------------------------
// Boxed values

struct BoxBase {
  virtual ~BoxBase() = default;
};
template <class A>
struct BoxOf final : BoxBase {
  explicit BoxOf(Lazy<A>&& a) : value(std::move(a)) {}
  Lazy<A> value;
};
using Val = zelbase::detail::Shared<const BoxBase>;

template <class A>
[[nodiscard]] Val box(Lazy<A> a) {
  if constexpr (std::is_same_v<A, Unit>) {
    if (a.isReady()) return Val();  // the unit value (see unbox)
  }
  return zelbase::detail::makeSharedIn<const BoxOf<A>, NodePool::Pooled>(std::move(a));
}
// The unit value needs no box: an empty Val stands for it (and copying it costs nothing).
template <class A>
[[nodiscard]] const Lazy<A>& unbox(const Val& v) noexcept {
  if constexpr (std::is_same_v<A, Unit>) {
    static const Lazy<Unit> theUnit(unit);
    if (!v) return theUnit;
  }
  return static_cast<const BoxOf<A>&>(*v).value;
}

[[nodiscard]] inline Val unitVal() noexcept { return Val(); }

// The value of a boxed result, forced.
template <class A>
[[nodiscard]] const A& valueOf(const Val& v) {
  if constexpr (std::is_same_v<A, Unit>) {
    if (!v) return unit;
  }
  return unbox<A>(v).force();
}

// ---------------------------------------------------------------------------------------
// Kinds: what a layer keeps in its registers.

// How a layer collects output.
enum class Output {
  None,  // no output
  Lazy,  // appends deferred until the output is demanded
  Strict,  // appends evaluated at each step
  Passed,  // the output so far is passed in and every total is evaluated at each step
};

template <class Env_ = Unit, class St_ = Unit, class Wr_ = Unit, class Err_ = Unit>
struct KindBase {
  using Env = Env_;
  using St = St_;
  using Wr = Wr_;
  using Err = Err_;
  static constexpr bool hasEnv = false;
  static constexpr bool hasState = false;
  static constexpr bool strictState = false;
  static constexpr bool fails = false;
  static constexpr bool accum = false;
  static constexpr Output output = Output::None;
};

template <class K>
struct Regs {
  zelbase::detail::Shared<const typename K::Env> env;  // empty for a kind without an environment
  Lazy<typename K::St> st;
  Lazy<typename K::Wr> wr;
  std::optional<Lazy<typename K::Err>> err;  // set when the layer has failed
};

// What a run (or an embedded inner computation) yields: the value, unless the layer
// failed, and the registers that follow.
template <class K>
struct Outcome {
  Val value;
  Lazy<typename K::St> st;
  Lazy<typename K::Wr> wr;
  std::optional<Lazy<typename K::Err>> err;
};

template <class K>
[[nodiscard]] Outcome<K> outcomeOf(Val v, const Regs<K>& r) {
  return Outcome<K>{std::move(v), r.st, r.wr, std::nullopt};
}

// Registers to start a run from.
template <class K>
[[nodiscard]] Regs<K> startRegs(typename K::Env env, Lazy<typename K::St> st, Lazy<typename K::Wr> wr) {
  // A kind without an environment never reads it: nothing to allocate, nothing to count
  // when the registers are copied.
  zelbase::detail::Shared<const typename K::Env> e;
  if constexpr (K::hasEnv) {
    e = zelbase::detail::makeSharedIn<const typename K::Env, NodePool::Pooled>(std::move(env));
  }
  return Regs<K>{std::move(e), std::move(st), std::move(wr), std::nullopt};
}

// ---------------------------------------------------------------------------------------
// Nodes

template <class K, class M, class A>
class Layered;
template <class X>
struct IsLayered : std::false_type {};
template <class K, class M, class A>
struct IsLayered<Layered<K, M, A>> : std::true_type {
  template <class B>
  using With = Layered<K, M, B>;
};
template <class F, class X>
[[nodiscard]] auto mapDeferred(F f, const X& x);

template <class M>
inline constexpr bool isIdentity = std::is_same_v<M, zelbase::Identity>;

// The kinds from Map on are pending frames; BindStep is a Bind whose first computation is
// a small native step copied into the node (run at once, no frame). Embed and Lift are
// only made over an inner context other than `Identity` (over `Identity` both are steps).
enum class NodeKind : unsigned char { Pure,
                                      Step,
                                      Embed,
                                      Lift,
                                      BindStep,
                                      Map,
                                      Bind,
                                      Then };

// A node. Nothing in it depends on the layer: the loop that walks the nodes is one
// function for every layer and inner context, and only the nodes that touch the registers
// (steps) or the inner context (Embed, Lift) know their types. The operations a kind does
// not use are never called. Each kind's callable lives in the node itself (one allocation
// per node).
struct Node : zelbase::RefCounted, NodePool::Pooled {
  explicit Node(NodeKind k) : kind(k) {}
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  virtual ~Node() = default;

  // A step on the registers, a `Regs<K>` of the node's layer.
  virtual Val step(void*) const { return nullptr; }
  virtual Val map(const Val& v) const { return v; }
  virtual zelbase::Ref<Node> bind(const Val&) const { return nullptr; }

  NodeKind kind;
  bool smallStep = false;  // a Step node that is a SmallStepNode
};
using NodeRef = zelbase::Ref<Node>;

// A pending Map, Bind or Then node. `own` holds it when nothing else does (a node made by
// a continuation, or the root); a node reached as the child of a pending node is kept
// alive by that node and is held without a count.
struct Frame {
  const Node* node;
  NodeRef own;
};
using Stack = std::vector<Frame, NodePool::Allocator<Frame>>;

// The pending frames of a run handed to an inner bind: `frames` on top of the first
// `belowSize` frames of `below`. Shared and never changed, so the rest of a run can be
// resumed any number of times, and handing it on again copies nothing.
struct Segment {
  Segment(Stack&& f, zelbase::detail::Shared<const Segment>&& b, std::size_t n) noexcept
      : frames(std::move(f)), below(std::move(b)), belowSize(n) {}
  Segment(const Segment&) = delete;
  Segment& operator=(const Segment&) = delete;
  // Frees a chain of segments that only this one holds in a loop, not by recursion.
  ~Segment() {
    zelbase::detail::Shared<const Segment> next = std::move(below);
    while (next && next.useCount() == 1) {
      zelbase::detail::Shared<const Segment> after = std::move(const_cast<Segment&>(*next).below);
      next = std::move(after);
    }
  }

  Stack frames;
  zelbase::detail::Shared<const Segment> below;
  std::size_t belowSize;
};
using Rest = zelbase::detail::Shared<const Segment>;

// A native step whose callable is small and trivially copyable, kept as its bytes and one
// function that calls it: copying it copies the bytes (no count on a shared node).
struct SmallStep {
  static constexpr std::size_t capacity = 2 * sizeof(void*);
  template <class F>
  static constexpr bool fits =
      std::is_trivially_copyable_v<F> && sizeof(F) <= capacity && alignof(F) <= alignof(void*);

  // f called with the registers of the layer of kind K.
  template <class K, class F>
  static SmallStep of(const F& f) noexcept {
    static_assert(fits<F>);
    SmallStep s;
    std::memcpy(s.bytes, &f, sizeof(F));  // creates the F in place (trivially copyable)
    s.call = [](const SmallStep& self, void* r) -> Val {
      return (*std::launder(reinterpret_cast<const F*>(self.bytes)))(*static_cast<Regs<K>*>(r));
    };
    return s;
  }
  Val operator()(void* r) const { return call(*this, r); }

  Val (*call)(const SmallStep&, void*) = nullptr;
  alignas(void*) unsigned char bytes[capacity];
};

struct PureNode final : Node {
  explicit PureNode(Val v) : Node(NodeKind::Pure), value(std::move(v)) {}
  Val value;
};
// A Map, Bind or Then node.
struct Linked : Node {
  Linked(NodeKind k, NodeRef m) : Node(k), first(std::move(m)) {}
  NodeRef first;  // what runs first
};
struct ThenNode final : Linked {
  ThenNode(NodeRef a, NodeRef b) : Linked(NodeKind::Then, std::move(a)), second(std::move(b)) {}
  NodeRef second;  // what runs next
};
template <class K, class F>
struct StepNode final : Node {
  explicit StepNode(F f) : Node(NodeKind::Step), fn(std::move(f)) {}
  Val step(void* r) const override { return fn(*static_cast<Regs<K>*>(r)); }
  F fn;
};
struct SmallStepNode final : Node {
  explicit SmallStepNode(SmallStep s) : Node(NodeKind::Step), fn(s) { this->smallStep = true; }
  Val step(void* r) const override { return fn(r); }
  SmallStep fn;
};

// An inner computation over `Identity`: a step that reads the inner value at once.
template <class K, class F>
struct EmbedNowNode final : Node {
  explicit EmbedNowNode(F f) : Node(NodeKind::Step), fn(std::move(f)) {}
  Val step(void* p) const override {
    Regs<K>& r = *static_cast<Regs<K>*>(p);
    auto mo = fn(static_cast<const Regs<K>&>(r));
    Outcome<K>& o = mo.value;
    r.st = std::move(o.st);
    r.wr = std::move(o.wr);
    if constexpr (K::fails) {
      if (o.err) {
        r.err = std::move(o.err);
        return nullptr;
      }
    }
    return std::move(o.value);
  }
  F fn;
};
// x of `Identity` lifted: its value.
template <class X>
struct LiftNowNode final : Node {
  using A = zelbase::ContextValue<X>;
  explicit LiftNowNode(X v) : Node(NodeKind::Step), x(std::move(v)) {}
  Val step(void*) const override { return box<A>(Lazy<A>(x.value)); }
  X x;
};

// What runs through the inner context M (any but `Identity`).
template <class K, class M>
struct EmbedBase : Node {
  EmbedBase() : Node(NodeKind::Embed) {}
  virtual Apply<M, Outcome<K>> embed(const Regs<K>&) const = 0;
};
template <class K, class M, class F>
struct EmbedNode final : EmbedBase<K, M> {
  explicit EmbedNode(F f) : fn(std::move(f)) {}
  Apply<M, Outcome<K>> embed(const Regs<K>& r) const override { return fn(r); }
  F fn;
};
template <class K, class M>
struct LiftBase : Node {
  LiftBase() : Node(NodeKind::Lift) {}
  // The inner computation bound to the rest of the run.
  virtual Apply<M, Outcome<K>> liftThen(Rest, const Regs<K>&) const = 0;
};
template <class K, class M>
struct Machine;
// The rest of a run of the layer of kind K over M, resumed with the boxed result of an
// inner computation that is a layer of this library (the continuation of its bind).
template <class K, class M>
struct ResumeRest {
  NodeRef operator()(const Val& v) const;
  Rest rest;
  zelbase::detail::Shared<const typename K::Env> env;
  Lazy<typename K::St> st;
  Lazy<typename K::Wr> wr;
};
// x of the inner context; its result passed on, the registers unchanged.
template <class K, class M, class X>
struct LiftNode final : LiftBase<K, M> {
  using A = zelbase::ContextValue<X>;
  explicit LiftNode(X v) : x(std::move(v)) {}
  Apply<M, Outcome<K>> liftThen(Rest rest, const Regs<K>& r) const override {
    return zelbase::Monad<M>::bind(x, [rest = std::move(rest), env = r.env, st = r.st, wr = r.wr](const A& a) {
      return Machine<K, M>::resume(rest, box<A>(Lazy<A>(a)), Regs<K>{env, st, wr, std::nullopt});
    });
  }
  X x;
};
// A computation of an inner layer of this library lifted: the node of that computation,
// whose result is passed on as it is, unforced. One class for every result type.
template <class K, class M>
struct LiftLayeredNode final : LiftBase<K, M> {
  explicit LiftLayeredNode(NodeRef n) : inner(std::move(n)) {}
  Apply<M, Outcome<K>> liftThen(Rest rest, const Regs<K>& r) const override;
  NodeRef inner;
};

template <class F>
struct MapNode final : Linked {
  MapNode(NodeRef m, F f) : Linked(NodeKind::Map, std::move(m)), fn(std::move(f)) {}
  Val map(const Val& v) const override { return fn(v); }
  F fn;
};
template <class F>
struct BindNode final : Linked {
  // The continuation made from `a` in place.
  template <class... G>
  BindNode(const NodeRef& m, G&&... a) : Linked(NodeKind::Bind, m), fn{std::forward<G>(a)...} {}
  NodeRef bind(const Val& v) const override { return fn(v); }
  F fn;
};

// A bind whose first computation is a small step, copied in.
struct BindStepBase : Node {
  explicit BindStepBase(const SmallStep& s) : Node(NodeKind::BindStep), head(s) {}
  SmallStep head;
};
template <class F>
struct BindStepNode final : BindStepBase {
  template <class... G>
  BindStepNode(const SmallStep& s, G&&... a) : BindStepBase(s), fn{std::forward<G>(a)...} {}
  NodeRef bind(const Val& v) const override { return fn(v); }
  F fn;
};

template <class F>
[[nodiscard]] NodeRef makeMap(NodeRef m, F f) {
  return NodeRef(new MapNode<F>(std::move(m), std::move(f)), zelbase::freshNode);
}
// A bind of m to the continuation F made from `a` in the node itself (no move of it on
// the way); makeBind(m, f) forwards a continuation already made.
template <class F, class... A>
[[nodiscard, gnu::always_inline]] inline NodeRef makeBindOf(const NodeRef& m, A&&... a) {
  if (m->smallStep)
    return NodeRef(new BindStepNode<F>(static_cast<const SmallStepNode&>(*m).fn, std::forward<A>(a)...), zelbase::freshNode);
  return NodeRef(new BindNode<F>(m, std::forward<A>(a)...), zelbase::freshNode);
}
template <class F>
[[nodiscard, gnu::always_inline]] inline NodeRef makeBind(const NodeRef& m, F&& f) {
  return makeBindOf<std::remove_cvref_t<F>>(m, std::forward<F>(f));
}
[[nodiscard]] inline NodeRef makeThen(NodeRef a, NodeRef b) {
  return NodeRef(new ThenNode(std::move(a), std::move(b)), zelbase::freshNode);
}

struct Access {
  template <class K, class M, class A>
  static const NodeRef& node(const Layered<K, M, A>& m) noexcept {
    return m.node_;
  }
  template <class K, class M, class A>
  static NodeRef take(Layered<K, M, A>&& m) noexcept {
    return std::move(m.node_);
  }
  // The computation L (a Layered) of the node n.
  template <class L>
  static L make(NodeRef n) {
    return L(std::move(n));
  }
};

// A computation of the layer of kind K over the inner context M, with result A.
// Copying shares the description; a value may be run any number of times, on any thread.
template <class K, class M, class A>
class Layered {
public:
  using value_type = A;

private:
  friend struct Access;
  explicit Layered(NodeRef n) : node_(std::move(n)) {}
  NodeRef node_;
};

template <class K, class M>
struct Layer {
  template <class A>
  using apply = Layered<K, M, A>;
};

// ---------------------------------------------------------------------------------------
// Mapping an inner computation's result without forcing it

// x with f applied to its result, which f receives as a deferred value. f builds its
// result from deferred parts of that value and must not force it. Over a layer of this
// library the result is never forced here (a pair that nothing takes apart stays
// uncomputed); over any other context this is the context's own fmap.
template <class F, class X>
[[nodiscard]] auto mapDeferred(F f, const X& x) {
  using A = zelbase::ContextValue<X>;
  using B = std::remove_cvref_t<std::invoke_result_t<const F&, const Lazy<A>&>>;
  if constexpr (IsLayered<X>::value) {
    return Access::make<typename IsLayered<X>::template With<B>>(
        makeMap(Access::node(x), [f = std::move(f)](const Val& v) { return box<B>(Lazy<B>(f(unbox<A>(v)))); }));
  } else {
    return zelbase::Functor<zelbase::ContextTag<X>>::fmap([f = std::move(f)](const A& a) { return f(Lazy<A>(a)); },
                                                          x);
  }
}

// ---------------------------------------------------------------------------------------
// The run loop

// Where the loop stopped: at the end of the run (`inner` null; `value` is the result, or
// null when the layer failed), or at an Embed or Lift node, `inner`, to go on through the
// inner context with the pending frames `rest`. `held` keeps `inner` alive when nothing
// in `rest` does.
struct LoopEnd {
  Val value;
  NodeRef held;
  const Node* inner = nullptr;
  Rest rest;
};
// Whether a step left the registers (a `Regs<K>`) of a failing layer in the failed state.
using FailedFn = bool (*)(const void*) noexcept;

// Replaces the node the loop holds. A node only the loop holds is deleted here and now:
// the references its destruction drops are released (and their chains freed in a loop)
// as usual, so this adds one level at most.
inline void replaceOwned(NodeRef& owned, NodeRef next) noexcept {
  if (owned && owned->soleReference()) {
    Node* old = owned.release();
    owned = std::move(next);
    delete old;
  } else {
    owned = std::move(next);
  }
}

// Runs `root`, or (when it is null) goes on with the value v into the pending frames of
// `seg`, on the registers `regs`; `failed` is asked after each step of a layer that can
// fail (Fails). Two functions for every layer and inner context; in the header (not in the
// library) so that the node pool's thread-local lists are reached as directly as from the
// program's own code.
// Frames pushed by this loop sit on top of the first `segTop` frames of `seg`.
template <bool Fails>
[[gnu::noinline]] LoopEnd runLoop(NodeRef root, Val v, void* regs, Rest seg, FailedFn failed) {
  Stack stack;
  std::size_t segTop = seg ? seg->frames.size() : 0;
  // Drops the segments whose frames have all been taken.
  auto skipSpent = [&] {
    while (seg && segTop == 0) {
      segTop = seg->belowSize;
      Rest below = seg->below;
      seg = std::move(below);
    }
  };
  // The rest of the run, for an inner bind: this loop's frames on top of what remains of
  // the segment. The loop ends with it: the stack and the segment are handed over.
  auto handOff = [&]() -> Rest {
    skipSpent();
    if (stack.empty()) return zelbase::detail::makeSharedIn<Segment, NodePool::Pooled>(Stack(), std::move(seg), segTop);
    return zelbase::detail::makeSharedIn<Segment, NodePool::Pooled>(std::move(stack), std::move(seg), segTop);
  };
  // The next pending frame of the segment, or false when none is left. The frame's node
  // is kept alive by the segment, which this loop holds until its next pop or hand-off:
  // long enough to apply the frame. What runs after it (a Then's second computation) is
  // held by a count of its own, since the segment may go before that finishes.
  auto popSegment = [&](Frame& out) {
    skipSpent();
    if (!seg) return false;
    out = Frame{seg->frames[--segTop].node, nullptr};
    return true;
  };
  NodeRef owned = std::move(root);
  const Node* cur = owned.get();
  for (;;) {
    if (cur) {
      // The step, then at once the computation its continuation gives (the common case
      // of a loop written as a chain of binds, tested first).
      if (cur->kind == NodeKind::BindStep) {
        v = static_cast<const BindStepBase*>(cur)->head(regs);
        if (Fails && failed(regs)) return LoopEnd{};
        replaceOwned(owned, cur->bind(v));
        cur = owned.get();
        continue;
      }
      while (cur->kind >= NodeKind::Map) {
        stack.push_back(Frame{cur, std::move(owned)});
        cur = static_cast<const Linked*>(cur)->first.get();
      }
      switch (cur->kind) {
        case NodeKind::Pure:
          v = static_cast<const PureNode*>(cur)->value;
          break;
        case NodeKind::Step:
          v = cur->step(regs);
          if (Fails && failed(regs)) return LoopEnd{};
          break;
        case NodeKind::BindStep:
          // Reached through a pending frame's child: run as above.
          continue;
        case NodeKind::Embed:
        case NodeKind::Lift: {
          LoopEnd end;
          end.rest = handOff();
          end.inner = cur;
          end.held = std::move(owned);
          return end;
        }
        default:
          break;
      }
      cur = nullptr;
      replaceOwned(owned, nullptr);
    }
    while (!cur) {
      Frame f{nullptr, nullptr};
      bool fromSegment = false;
      if (!stack.empty()) {
        f = std::move(stack.back());
        stack.pop_back();
      } else if (popSegment(f)) {
        fromSegment = true;
      } else {
        break;
      }
      switch (f.node->kind) {
        case NodeKind::Map:
          v = f.node->map(v);
          break;
        case NodeKind::Bind:
          owned = f.node->bind(v);
          cur = owned.get();
          break;
        case NodeKind::Then:
          if (f.own || fromSegment) owned = static_cast<const ThenNode*>(f.node)->second;
          cur = static_cast<const ThenNode*>(f.node)->second.get();
          break;
        default:
          break;
      }
    }
    if (!cur) {
      LoopEnd end;
      end.value = std::move(v);
      return end;
    }
  }
}

template <class K>
bool failedRegs(const void* r) noexcept {
  return static_cast<const Regs<K>*>(r)->err.has_value();
}

// The typed edges of the loop: the registers of kind K, and the inner context M where the
// loop stops at an Embed or Lift node.
template <class K, class M>
struct Machine {
  using Out = Apply<M, Outcome<K>>;
  static constexpr FailedFn failed = K::fails ? &failedRegs<K> : nullptr;

  static Out finish(Val v, Regs<K>& r) {
    return zelbase::Applicative<M>::pure(Outcome<K>{std::move(v), std::move(r.st), std::move(r.wr), std::move(r.err)});
  }

  static Out run(NodeRef root, Regs<K> regs) {
    return go(runLoop<K::fails>(std::move(root), nullptr, &regs, nullptr, failed), regs);
  }
  static Out resume(const Rest& rest, Val v, Regs<K> regs) {
    return go(runLoop<K::fails>(nullptr, std::move(v), &regs, rest, failed), regs);
  }

  static Out go(LoopEnd e, Regs<K>& regs) {
    if constexpr (!isIdentity<M>) {
      if (e.inner) {
        if (e.inner->kind == NodeKind::Lift)
          return static_cast<const LiftBase<K, M>*>(e.inner)->liftThen(std::move(e.rest), regs);
        Out mo = static_cast<const EmbedBase<K, M>*>(e.inner)->embed(regs);
        return zelbase::Monad<M>::bind(std::move(mo), [rest = std::move(e.rest), env = regs.env](const Outcome<K>& o) -> Out {
          if constexpr (K::fails) {
            if (o.err) return zelbase::Applicative<M>::pure(o);
          }
          return resume(rest, o.value, Regs<K>{env, o.st, o.wr, std::nullopt});
        });
      }
    }
    return finish(std::move(e.value), regs);
  }
};

template <class K, class M>
NodeRef ResumeRest<K, M>::operator()(const Val& v) const {
  return Access::take(Machine<K, M>::resume(rest, v, Regs<K>{env, st, wr, std::nullopt}));
}
// The inner computation, then the rest of the run with its result (the bind of the inner
// layer, without the force).
template <class K, class M>
Apply<M, Outcome<K>> LiftLayeredNode<K, M>::liftThen(Rest rest, const Regs<K>& r) const {
  return Access::make<Apply<M, Outcome<K>>>(makeBindOf<ResumeRest<K, M>>(inner, std::move(rest), r.env, r.st, r.wr));
}

// The inner computation of m run from the registers r.
template <class K, class M, class A>
[[nodiscard]] Apply<M, Outcome<K>> runWith(const Layered<K, M, A>& m, Regs<K> r) {
  r.err.reset();
  return Machine<K, M>::run(Access::node(m), std::move(r));
}

// ---------------------------------------------------------------------------------------
// Building computations

template <class K, class M, class A>
[[nodiscard]] Layered<K, M, A> pureLayered(Lazy<A> a) {
  return Access::make<Layered<K, M, A>>(NodeRef(new PureNode(box<A>(std::move(a))), zelbase::freshNode));
}

// A native step: f(regs) gives the boxed value (Lazy<A>) and may change the registers.
template <class A, class K, class M, class F>
[[nodiscard]] Layered<K, M, A> stepLayered(F f) {
  if constexpr (SmallStep::fits<F>) {
    return Access::make<Layered<K, M, A>>(NodeRef(new SmallStepNode(SmallStep::of<K>(f)), zelbase::freshNode));
  } else {
    return Access::make<Layered<K, M, A>>(NodeRef(new StepNode<K, F>(std::move(f)), zelbase::freshNode));
  }
}

// An inner computation: f(regs) gives Apply<M, Outcome<K>>.
template <class A, class K, class M, class F>
[[nodiscard]] Layered<K, M, A> embedLayered(F f) {
  if constexpr (isIdentity<M>) {
    return Access::make<Layered<K, M, A>>(NodeRef(new EmbedNowNode<K, F>(std::move(f)), zelbase::freshNode));
  } else {
    return Access::make<Layered<K, M, A>>(NodeRef(new EmbedNode<K, M, F>(std::move(f)), zelbase::freshNode));
  }
}

// x of the inner context, its result passed on with the registers unchanged.
template <class K, class M, class X>
[[nodiscard]] auto liftLayered(X x) {
  using A = zelbase::ContextValue<X>;
  if constexpr (isIdentity<M>) {
    return Access::make<Layered<K, M, A>>(NodeRef(new LiftNowNode<X>(std::move(x)), zelbase::freshNode));
  } else if constexpr (IsLayered<X>::value) {
    return Access::make<Layered<K, M, A>>(NodeRef(new LiftLayeredNode<K, M>(Access::take(std::move(x))), zelbase::freshNode));
  } else {
    return Access::make<Layered<K, M, A>>(NodeRef(new LiftNode<K, M, X>(std::move(x)), zelbase::freshNode));
  }
}

}  // namespace modrun::Control::Monad::Trans::Internal

// ---------------------------------------------------------------------------------------
// The mapping, applicative and monad of every register-based layer

namespace zelbase {

template <class K, class M, class A>
struct ContextOf<modrun::Control::Monad::Trans::Internal::Layered<K, M, A>> {
  using type = modrun::Control::Monad::Trans::Internal::Layer<K, M>;
  using value = A;
};

template <class K, class M>
struct Monad<modrun::Control::Monad::Trans::Internal::Layer<K, M>>;

template <class K, class M>
struct Functor<modrun::Control::Monad::Trans::Internal::Layer<K, M>>
    : FunctorDefaults<Functor<modrun::Control::Monad::Trans::Internal::Layer<K, M>>> {
  // f over the result, applied when the result is first needed.
  template <class F, class FA>
  [[nodiscard]] static auto fmap(F&& f, FA&& fa) {
    namespace I = modrun::Control::Monad::Trans::Internal;
    using A = ContextValue<FA>;
    using B = detail::CallResult<F, const A&>;
    return I::Access::make<I::Layered<K, M, B>>(I::makeMap(I::Access::node(fa), [f = std::forward<F>(f)](const I::Val& v) {
      return I::box(Lazy<B>::apply(f, I::unbox<A>(v)));
    }));
  }
};

template <class K, class M>
struct Applicative<modrun::Control::Monad::Trans::Internal::Layer<K, M>>
    : ApplicativeDefaults<Applicative<modrun::Control::Monad::Trans::Internal::Layer<K, M>>> {
  template <class A>
  [[nodiscard]] static auto pure(A&& a) {
    using T = std::remove_cvref_t<A>;
    return modrun::Control::Monad::Trans::Internal::pureLayered<K, M, T>(Lazy<T>(std::forward<A>(a)));
  }
  // fa's effects, then fb's; f of both results, applied when first needed.
  template <class F, class FA, class FB>
  [[nodiscard]] static auto liftA2(F&& f, FA&& fa, FB&& fb) {
    namespace I = modrun::Control::Monad::Trans::Internal;
    using A = ContextValue<FA>;
    using B = ContextValue<FB>;
    using C = detail::CallResult<F, const A&, const B&>;
    auto n = I::makeBind(I::Access::node(fa), [f = std::forward<F>(f), nb = I::Access::node(fb)](const I::Val& va) {
      return I::makeMap(nb, [f, la = I::unbox<A>(va)](const I::Val& vb) {
        return I::box(Lazy<C>::apply(f, la, I::unbox<B>(vb)));
      });
    });
    return I::Access::make<I::Layered<K, M, C>>(std::move(n));
  }
  template <class FA, class FB>
  [[nodiscard]] static auto then(FA&& fa, FB&& fb) {
    return Monad<modrun::Control::Monad::Trans::Internal::Layer<K, M>>::then(std::forward<FA>(fa),
                                                                             std::forward<FB>(fb));
  }
};

template <class K, class M>
struct Monad<modrun::Control::Monad::Trans::Internal::Layer<K, M>>
    : MonadDefaults<Monad<modrun::Control::Monad::Trans::Internal::Layer<K, M>>> {
  // ma's effects, then k(a)'s; the result of ma is computed here. Always inlined: a loop
  // written as a recursion through bind calls it once per step from its continuation.
  template <class MA, class Kf>
  [[nodiscard, gnu::always_inline]] static auto bind(MA&& ma, Kf&& k) {
    namespace I = modrun::Control::Monad::Trans::Internal;
    using A = ContextValue<MA>;
    using R = detail::CallResult<Kf, const A&>;
    static_assert(std::is_same_v<ContextTag<R>, I::Layer<K, M>>,
                  "bind: the continuation must give a computation of the same context");
    return I::Access::make<I::Layered<K, M, ContextValue<R>>>(I::makeBind(I::Access::node(ma), [k = std::forward<Kf>(k)](const I::Val& v) {
      return I::Access::take(R(zelbase::invoke(k, I::valueOf<A>(v))));
    }));
  }
  // ma's effects, then mb's; ma's result is never computed.
  template <class MA, class MB>
  [[nodiscard]] static auto then(MA&& ma, MB&& mb) {
    namespace I = modrun::Control::Monad::Trans::Internal;
    return I::Access::make<I::Layered<K, M, ContextValue<MB>>>(I::makeThen(I::Access::node(ma), I::Access::node(mb)));
  }
};

}  // namespace zelbase
