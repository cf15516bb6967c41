// The renderer's printer: the walk of the reduced cells that resolves each union where it
// meets it (the first line of its first alternative tested, a sep's choice read from the
// shared document when its one-line text is already too wide), the page, zig-zag, left
// and one-line printers, and the public rendering functions.
//
// Representation: the printer holds one handle to the cell being printed, so the printed
// part of the layout is freed as printing goes on; a union cell remembers its choice for
// one selection state. Recursion: the printers are loops; the fit test keeps the unions
// met on its line on an explicit stack; the one-line reading of a sep (`FlatReader`) stops
// without an answer at depth 64.

#include "pellow/Text/PrettyPrint/Annotated/Quillmar/Core.hpp"
#include "pellow/Text/PrettyPrint/Annotated/Quillmar/Internal/Cells.hpp"

#include <cmath>
#include <vector>

namespace pellow::Text::PrettyPrint::Annotated::Quillmar::core {

using namespace detail;

// ---------------------------------------------------------------------------------------
// Rendering

std::int64_t ribbonWidth(std::int64_t lineLength, float ribbonsPerLine) noexcept {
  if (!(ribbonsPerLine > 0.0f) || !std::isfinite(ribbonsPerLine)) return lineLength;
  float q = static_cast<float>(lineLength) / ribbonsPerLine;
  if (!std::isfinite(q)) return lineLength;
  // round to the nearest integer, ties to even
  double x = static_cast<double>(q);
  double fl = std::floor(x);
  double diff = x - fl;
  double r = diff > 0.5 ? fl + 1 : diff < 0.5 ? fl
                                              : (std::fmod(fl, 2.0) == 0.0 ? fl : fl + 1);
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return lineLength;
  return static_cast<std::int64_t>(r);
}

namespace [[gnu::visibility("hidden")]] detail {
namespace eng {
namespace {

// ---- printing

template <class Sink>
bool putItem(Sink& sink, const H& x) {
  if (!x.isCell()) return sink.put(x.node()->s);
  const Cell* c = x.cell();
  if (c->s) return sink.put(*c->s);
  return sink.put(noAnnot(TextDetails::StrRun(c->blanks, ' '), c->blanks));
}

// ---- layout selection while printing
//
// The printer walks the reduced document and resolves every union where it meets it, as the
// selection would: the first alternative when the first line of its layout fits, else the
// second. `Sel` is the selection's state: at the start of a line the width w left after the
// indentation, within a line also the width sl of the text placed after the indentation.

struct Sel {
  bool inLine = false;
  I64 w = 0;
  I64 sl = 0;
};

inline I64 budget(const Sel& s, I64 r) noexcept { return s.inLine ? ssub(std::min(s.w, r), s.sl) : std::min(s.w, r); }
inline bool sameSel(const Sel& a, const Sel& b) noexcept { return a.inLine == b.inLine && a.w == b.w && a.sl == b.sl; }

// Whether the first line of a union's first alternative is known to be wider than n without
// laying it out: the width of the one-line reading (`FlatReader`) of the items it starts
// with. The first alternative fails the fit test exactly when some prefix of its first line
// is wider than n; a prefix found by the reading is such a prefix, and no union or fault lies
// before it, so the test's answer is known.
class WidthSink {
public:
  explicit WidthSink(I64 limit) noexcept : n_(limit) {}
  FlatR put(const Details& s, bool space) noexcept {
    // widths far from the line's scale are left to the test (it saturates step by step)
    const I64 w = s.width;
    if (w > kFlatBig || w < -kFlatBig || sum_ > kFlatBig || sum_ < -kFlatBig) return FlatR::Unknown;
    if (space) {
      sum_ = sadd(sum_, 1);
      if (sum_ > n_) return FlatR::Over;
    }
    sum_ = sadd(sum_, w);
    return sum_ > n_ ? FlatR::Over : FlatR::Some;
  }

private:
  I64 n_;
  I64 sum_ = 0;
};

bool flatExceeds(const H& u, I64 n) {
  if (!u.isCell() || !u.cell()->flatSrc) return false;
  if (n < 0) return true;
  const Cell* c = u.cell();
  WidthSink sink(n);
  FlatReader<WidthSink> w(sink, c->flatG);
  return w.list(static_cast<const ItemsBox*>(c->a.ptr), c->a.from, c->flatG, true) == FlatR::Over;
}

// The right operands of the `<>` joins on the spine of the document printed (a join whose
// left operand is again such a join, down to the first part that is something else),
// innermost last. Printing goes on with an operand where the part before it ends, instead
// of passing every text item of that part through a step that waits for its end: `p <> q`
// is p's layout with, where it ends (Empty), q after a space when the join has one (dropping
// q's own nests) if a text item came right before, or q as it is otherwise.
class Joins {
public:
  // The joins of the document d, and the part they start with (the innermost left operand).
  Joins(const Node* d, H& first) {
    while (d && d->kind == DocKind::Beside && !d->recipe && d->p.isEvaluated()) {
      items_.push_back(Item{fromLazy(d->q), d->gap, H(), H()});
      d = d->p.force().get();
    }
    first = fromDoc(d);
  }
  // The layout that goes on at the end of a part with `depth` joins still open: the operand
  // of the innermost one, after text or not. Made once, shared by the fit test and the
  // printing.
  H next(std::size_t depth, bool afterText) {
    Item& it = items_[depth - 1];
    if (it.reduced.empty()) it.reduced = reduce(it.q);
    if (!afterText) return it.reduced;
    if (it.spaced.empty()) {
      Args a;
      a.g = it.g;
      it.spaced = step(Op::NilBeside, it.reduced, std::move(a));
    }
    return it.spaced;
  }
  // The same for the printing, which passes the join for good: the join lets its parts go,
  // so that the printed part of the operand is freed as printing goes on.
  H take(std::size_t depth, bool afterText) {
    H h = next(depth, afterText);
    items_[depth - 1] = Item{};
    return h;
  }
  [[nodiscard]] std::size_t size() const noexcept { return items_.size(); }

private:
  struct Item {
    H q;  // the operand
    bool g = false;  // the join has a space
    H reduced;  // its reduction, when made
    H spaced;  // the same after a text item, when made
  };
  std::vector<Item> items_;
};

// A union cell remembers its choice for one selection state (in its unused fields).
bool recalled(const H& u, const Sel& s, bool& first) noexcept {
  if (!u.isCell() || !u.cell()->fitKnown) return false;
  const Cell* c = u.cell();
  if (!sameSel(Sel{c->selInLine, c->selW, c->selSl}, s)) return false;
  first = c->fitFirst;
  return true;
}
void remember(const H& u, const Sel& s, bool first) noexcept {
  if (!u.isCell()) return;
  Cell* c = u.cell();
  c->fitKnown = true;
  c->selInLine = s.inLine;
  c->selW = s.w;
  c->selSl = s.sl;
  c->fitFirst = first;
}

// The selection's state after the text item x.
inline void afterText(Sel& s, I64 width) noexcept {
  if (s.inLine) {
    s.sl = sadd(s.sl, width);
  } else {
    s.inLine = true;
    s.sl = width;
  }
}

// Whether the first line of the layout the selection makes of x (in state s) fits in n
// columns. A union met on the way is resolved first (its own test, at its own budget);
// when that budget is the one left here, the two tests are one walk. Explicit stack.
// kJoins: the document has joins at its top (the walk looks for their operands).
template <bool kJoins>
bool fits(I64 n, Sel s, H x, I64 r, Joins& joins, std::size_t depth) {
  struct Frame {
    H u;  // the union being resolved
    Sel sel;  // the state at the union
    I64 n;  // the budget left at the union
    std::size_t depth;  // the joins open at the union
    bool same;  // its own budget was the one left: the walks are one
  };
  std::vector<Frame> stack;
  bool result;
  bool restOfText = false;  // x is the rest after a text item
  for (;;) {
    // walk until the first line is decided
    for (;;) {
      if (n < 0) {
        result = false;
        break;
      }
      x = force(x);
      const DocKind kind = kindOf(x);
      if (kJoins && kind == DocKind::Empty && depth > 0) {
        // the line goes on with the operand of the innermost open join
        x = joins.next(depth--, restOfText);
        continue;
      }
      if (kind == DocKind::Empty || kind == DocKind::NilAbove) {
        result = true;
        break;
      }
      if constexpr (kJoins) restOfText = kind == DocKind::TextBeside;
      if (kind == DocKind::NoDoc) {
        result = false;
        break;
      }
      if (kind == DocKind::TextBeside) {
        const I64 wd = widthOf(x);
        n = ssub(n, wd);
        afterText(s, wd);
        x = childP(x);
        continue;
      }
      if (kind == DocKind::Nest) {
        if (!s.inLine) bad("fits Nest");
        x = childP(x);
        continue;
      }
      if (kind == DocKind::Union) {
        bool first;
        if (recalled(x, s, first)) {
          x = first ? childP(x) : childQ(x);
          continue;
        }
        const I64 own = budget(s, r);
        if (flatExceeds(x, own)) {
          // its first alternative does not fit: the line goes on with the second
          remember(x, s, false);
          x = childQ(x);
          continue;
        }
        stack.push_back(Frame{x, s, n, depth, own == n});
        n = own;
        x = childP(x);
        continue;
      }
      bad(kind == DocKind::Beside ? (s.inLine ? "best get1 Beside" : "best get Beside")
                                  : (s.inLine ? "best get1 Above" : "best get Above"));
    }
    // hand the result to the union it decides
    for (;;) {
      if (stack.empty()) return result;
      Frame f = std::move(stack.back());
      stack.pop_back();
      remember(f.u, f.sel, result);
      if (f.same && result) continue;  // the first alternative fits, and so does this line
      s = f.sel;
      n = f.n;
      depth = f.depth;
      restOfText = false;
      x = result ? childP(f.u) : childQ(f.u);
      break;
    }
  }
}

// The alternative of union u the selection takes in state s.
template <bool kJoins>
H choose(const H& u, const Sel& s, I64 r, Joins& joins, std::size_t depth) {
  bool first;
  if (!recalled(u, s, first)) {
    const I64 n = budget(s, r);
    first = !flatExceeds(u, n) && fits<kJoins>(n, s, childP(u), r, joins, depth);
    remember(u, s, first);
  }
  return first ? childP(u) : childQ(u);
}

template <bool kJoins, class Sink>
void display(Mode mode, I64 lineLength, I64 ribbon, I64 width, H cur, Joins& joins, Sink& sink) {
  const ZigZag zz(mode, lineLength, ribbon);
  const Details& nl = newlineText();
  I64 k = 0;
  bool lineStart = true;
  Sel sel{false, width, 0};
  std::size_t depth = joins.size();  // the joins still open
  bool restOfText = false;  // x is the rest after a text item
  H x = force(cur);
  cur = H();
  for (;;) {
    H next;
    const DocKind kind = kindOf(x);
    if (kJoins && kind == DocKind::Empty && depth > 0) {
      // the part before the innermost open join ends: its operand goes on from here
      next = joins.take(depth--, restOfText);
      x = H();
      x = force(next);
      continue;
    }
    if constexpr (kJoins) restOfText = kind == DocKind::TextBeside;
    if (kind == DocKind::Union) {
      next = choose<kJoins>(x, sel, ribbon, joins, depth);
    } else if (lineStart) {
      switch (kind) {
        case DocKind::Nest:
          k = sadd(k, nestOf(x));
          sel.w = ssub(sel.w, nestOf(x));
          break;
        case DocKind::Empty: return;
        case DocKind::NilAbove:
          if (!sink.put(nl)) return;
          break;
        case DocKind::TextBeside:
          if (!zz.mark(k, sink)) return;
          if (!sink.indent(k)) return;
          if (!putItem(sink, x)) return;
          k = sadd(k, widthOf(x));
          afterText(sel, widthOf(x));
          lineStart = false;
          break;
        case DocKind::Union:
        case DocKind::NoDoc: bad("display lay NoDoc");
        case DocKind::Beside: bad("best get Beside");
        case DocKind::Above: bad("best get Above");
      }
      next = childP(x);
    } else {
      switch (kind) {
        case DocKind::NilAbove:
          if (!sink.put(nl)) return;
          lineStart = true;
          sel = Sel{false, ssub(sel.w, sel.sl), 0};
          break;
        case DocKind::TextBeside:
          if (!putItem(sink, x)) return;
          k = sadd(k, widthOf(x));
          afterText(sel, widthOf(x));
          break;
        case DocKind::Nest: break;
        case DocKind::Empty: return;
        case DocKind::Union:
        case DocKind::NoDoc: bad("display lay2 NoDoc");
        case DocKind::Beside: bad("best get1 Beside");
        case DocKind::Above: bad("best get1 Above");
      }
      next = childP(x);
    }
    x = H();
    x = force(next);
  }
}

template <class Sink>
void easyDisplay(const Details& br, bool takeFirst, H cur, Sink& sink) {
  H x = force(cur);
  cur = H();
  for (;;) {
    H next;
    switch (kindOf(x)) {
      case DocKind::Union:
        if (takeFirst) {
          H p = childP(x);
          next = nonEmptySetH(p) ? std::move(p) : childQ(x);
        } else {
          next = childQ(x);
        }
        break;
      case DocKind::Nest: next = childP(x); break;
      case DocKind::Empty: return;
      case DocKind::NilAbove:
        if (!sink.put(br)) return;
        next = childP(x);
        break;
      case DocKind::TextBeside:
        if (!putItem(sink, x)) return;
        next = childP(x);
        break;
      case DocKind::NoDoc: bad("easyDisplay: NoDoc");
      case DocKind::Beside: bad("easyDisplay Beside");
      case DocKind::Above: bad("easyDisplay Above");
    }
    x = H();
    x = force(next);
  }
}

template <class Sink>
void render(Mode mode, I64 lineLength, float ribbonsPerLine, const DocRef& d, Sink& sink) {
  switch (mode) {
    case Mode::OneLineMode:
    case Mode::LeftMode: {
      H r = reduce(fromDoc(d.get()));
      if (mode == Mode::OneLineMode) easyDisplay(spaceText(), false, std::move(r), sink);
      else
        easyDisplay(newlineText(), true, std::move(r), sink);
      return;
    }
    case Mode::PageMode:
    case Mode::ZigZagMode: {
      I64 r = ribbonWidth(lineLength, ribbonsPerLine);
      I64 w = mode == Mode::PageMode ? lineLength : kMax;
      H first;
      Joins joins(d.get(), first);
      H reduced = reduce(first);
      first = H();
      if (joins.size() == 0) display<false>(mode, lineLength, r, w, std::move(reduced), joins, sink);
      else
        display<true>(mode, lineLength, r, w, std::move(reduced), joins, sink);
      return;
    }
  }
}

// Hands every detail to a DetailSink.
struct ToDetailSink {
  DetailSink& out;
  bool put(const Details& x) { return out.put(x); }
  bool indent(I64 k) { return out.put(noAnnot(TextDetails::StrRun(k, ' '), k)); }
};

// Appends the text to a string.
struct ToString {
  std::string& out;
  bool put(const Details& x) {
    if (x.kind == Details::Kind::NoAnnot) x.text.appendTo(out);
    return true;
  }
  bool indent(I64 k) {
    if (k > 0) out.append(static_cast<std::size_t>(k), ' ');
    return true;
  }
};

}  // namespace
}  // namespace eng
}  // namespace detail

void renderDetails(Mode mode, std::int64_t lineLength, float ribbonsPerLine, const DocRef& d,
                   DetailSink& sink) {
  eng::ToDetailSink out{sink};
  eng::render(mode, lineLength, ribbonsPerLine, d, out);
}

std::vector<Details> collectDetails(Mode mode, std::int64_t lineLength, float ribbonsPerLine,
                                    const DocRef& d) {
  struct Sink final : DetailSink {
    bool put(const Details& x) override {
      out.push_back(x);
      return true;
    }
    std::vector<Details> out;
  } sink;
  renderDetails(mode, lineLength, ribbonsPerLine, d, sink);
  return std::move(sink.out);
}

std::string renderStyle(Mode mode, std::int64_t lineLength, float ribbonsPerLine, const DocRef& d) {
  std::string out;
  eng::ToString sink{out};
  eng::render(mode, lineLength, ribbonsPerLine, d, sink);
  return out;
}

void renderAppend(const DocRef& d, std::string& out) {
  eng::ToString sink{out};
  eng::render(Mode::PageMode, 100, 1.5f, d, sink);
}

std::pair<std::string, std::vector<RawSpan>> renderSpans(const DocRef& d) {
  struct Sink final : DetailSink {
    bool put(const Details& x) override {
      switch (x.kind) {
        case Details::Kind::NoAnnot:
          x.text.appendTo(out);
          offset = sadd(offset, x.width);
          break;
        case Details::Kind::AnnotStart:
          open.push_back(spans.size());
          spans.push_back(RawSpan{offset, 0, LAnnot()});
          break;
        case Details::Kind::AnnotEnd:
          // an end without a start before it is dropped
          if (!open.empty()) {
            RawSpan& s = spans[open.back()];
            open.pop_back();
            s.length = ssub(offset, s.start);
            s.annot = *x.annot;
          }
          break;
      }
      return true;
    }
    std::string out;
    I64 offset = 0;
    std::vector<std::size_t> open;
    std::vector<RawSpan> spans;
  } sink;
  renderDetails(Mode::PageMode, 100, 1.5f, d, sink);
  if (!sink.open.empty()) zelbase::raise("renderSpans: stack underflow");
  return {std::move(sink.out), std::move(sink.spans)};
}

void renderDecorated(const DocRef& d, DecorateSink& sink) {
  std::vector<Details> ds = collectDetails(Mode::PageMode, 100, 1.5f, d);
  // Match every start with the nearest unmatched end after it, walking from the end.
  std::vector<std::size_t> match(ds.size(), 0);
  std::vector<std::size_t> ends;
  for (std::size_t i = ds.size(); i-- > 0;) {
    if (ds[i].kind == Details::Kind::AnnotEnd) {
      ends.push_back(i);
    } else if (ds[i].kind == Details::Kind::AnnotStart) {
      if (ends.empty()) zelbase::raise("renderDecorated: stack underflow");
      match[i] = ends.back();
      ends.pop_back();
    }
  }
  for (std::size_t i = 0; i < ds.size(); ++i) {
    switch (ds[i].kind) {
      case Details::Kind::AnnotStart: sink.start(*ds[match[i]].annot); break;
      case Details::Kind::AnnotEnd: sink.end(*ds[i].annot); break;
      case Details::Kind::NoAnnot: sink.text(ds[i].text); break;
    }
  }
}

}  // namespace pellow::Text::PrettyPrint::Annotated::Quillmar::core
