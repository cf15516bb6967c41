#pragma once
// The compiled core's shared helpers (included only by its source files): saturating
// column arithmetic, the trampoline that bounds the direct-call depth of the layout steps,
// node builders for the shared constants, the walk that finds whether a reduced document
// has a layout, and the zig-zag markers both printers write.
//
// Representation: everything here works on the core's nodes (`DocRef`) or on plain
// columns; the declarations are hidden from the library's exported interface.
// Recursion: a step runs directly while the thread's direct-call depth is below
// `kDirectDepth` (48); beyond it the step becomes a deferred cell, forced by a loop.

#include <cstdint>
#include <limits>

#include "zelbase/Error.hpp"
#include "pellow/Text/PrettyPrint/Annotated/Quillmar/Core.hpp"

namespace pellow::Text::PrettyPrint::Annotated::Quillmar::core {
namespace [[gnu::visibility("hidden")]] detail {

using I64 = std::int64_t;
constexpr I64 kMax = std::numeric_limits<I64>::max();
constexpr I64 kMin = std::numeric_limits<I64>::min();

// Saturating column arithmetic.
inline I64 sadd(I64 a, I64 b) noexcept {
  I64 r;
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? kMax : kMin;
  return r;
}
inline I64 ssub(I64 a, I64 b) noexcept {
  I64 r;
  if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? kMax : kMin;
  return r;
}

// ---- the trampoline

[[gnu::tls_model("initial-exec")]] inline constinit thread_local int tDepth = 0;
constexpr int kDirectDepth = 48;

struct DepthGuard {
  DepthGuard() noexcept { ++tDepth; }
  ~DepthGuard() { --tDepth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

// k(top node of x), at once when x is computed and the direct depth allows, else deferred
// with x as the declared dependency.
template <class K>
LDoc onDoc(const LDoc& x, K k) {
  if (x.isEvaluated() && tDepth < kDirectDepth) {
    DepthGuard g;
    return LDoc(k(x.force()));
  }
  return LDoc::apply([k = std::move(k)](const DocRef& d) -> LDoc { return LDoc(k(d)); }, x);
}

// k(top node of x), always deferred.
template <class K>
LDoc later(const LDoc& x, K k) {
  return LDoc::apply([k = std::move(k)](const DocRef& d) -> LDoc { return LDoc(k(d)); }, x);
}

// k(top node of x) for the rest after a text item: deferred, except that an empty rest
// that is already known is handed to k at once. Only steps whose work on the empty
// document is a few nodes (no client code, no error) use this.
template <class K>
LDoc laterRest(const LDoc& x, K k) {
  if (x.isReady() && !x.force() && tDepth < kDirectDepth) {
    DepthGuard g;
    return k(DocRef());
  }
  return later(x, std::move(k));
}

// A text item whose rest is known to be empty: the steps that keep such an item as it is
// (layout selection, one-line restriction) return the node itself.
inline bool lastTextItem(const Node& x) noexcept { return x.p.isReady() && !x.p.force(); }

// ---- node builders

inline DocRef node(DocKind kind) { return DocRef(new Node(kind)); }

inline const DocRef& noDocNode() {
  // Shared constants are never destroyed: they outlive every thread's release queue.
  static const DocRef& d = *new DocRef(node(DocKind::NoDoc));
  return d;
}

inline Details noAnnot(TextDetails t, I64 w) {
  Details d;
  d.kind = Details::Kind::NoAnnot;
  d.text = std::move(t);
  d.width = w;
  return d;
}

[[noreturn]] inline void bad(const char* msg) { zelbase::raise(msg); }

// Whether the reduced document d has a layout: walks down text items and nests. kind(d)
// reads the top of d, down(d) gives its child with its top computed.
template <class D, class KindOf, class Down>
bool nonEmptyWalk(D d, KindOf kind, Down down) {
  for (;;) {
    switch (kind(d)) {
      case DocKind::NoDoc: return false;
      case DocKind::Union:
      case DocKind::Empty:
      case DocKind::NilAbove: return true;
      case DocKind::TextBeside:
      case DocKind::Nest: {
        D next = down(d);
        d = std::move(next);
        break;
      }
      case DocKind::Above: bad("nonEmptySet Above");
      case DocKind::Beside: bad("nonEmptySet Beside");
    }
  }
}

inline bool isBesideOrAbove(DocKind k) { return k == DocKind::Beside || k == DocKind::Above; }

// The zig-zag markers: a line that starts with text at or beyond the gap between line
// length and ribbon moves left by the shift after a line of '/'; one that starts below 0
// moves right after a line of '\'.
struct ZigZag {
  ZigZag(Mode mode, I64 lineLength, I64 ribbon)
      : gap(ssub(lineLength, ribbon)), shift(gap / 2), on(mode == Mode::ZigZagMode && shift > 0) {
    if (on) {
      slashes = noAnnot(TextDetails::StrRun(shift, '/'), shift);
      backslashes = noAnnot(TextDetails::StrRun(shift, '\\'), shift);
    }
  }
  // Writes the markers a line starting at k needs and moves k; false when the sink stops.
  template <class Sink>
  bool mark(I64& k, Sink& sink) const {
    if (!on || (k < gap && k >= 0)) return true;
    const Details& nl = newlineText();
    if (!sink.put(nl) || !sink.put(k >= gap ? slashes : backslashes) || !sink.put(nl)) return false;
    k = k >= gap ? ssub(k, shift) : sadd(k, shift);
    return true;
  }
  I64 gap;
  I64 shift;
  bool on;
  Details slashes, backslashes;
};

// The reduction of a deferred document through its own deferred parts (the reference
// algebra, in Algebra.cpp).
LDoc reduceL(const LDoc& d);

}  // namespace detail
}  // namespace pellow::Text::PrettyPrint::Annotated::Quillmar::core
