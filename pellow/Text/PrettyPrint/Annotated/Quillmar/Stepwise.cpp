// The reference layout: the selection of the best layout and its printing, read through the
// document's own deferred parts (which it computes and keeps, as the public walkers of a
// reduced document do). The renderer (Steps.cpp, Printer.cpp) gives the same details
// faster; the tests compare it with this one.
//
// Representation: the selection makes a union-free layout of zelbase::Lazy cells, each
// union replaced by the alternative whose first line fits; the printers walk it.
// Recursion: the steps go through the trampoline of Internal/Common.hpp; the fit test
// walks its line in a loop, continuing in a cell beyond the direct-call depth; the
// printers are loops.

#include "pellow/Text/PrettyPrint/Annotated/Quillmar/Core.hpp"
#include "pellow/Text/PrettyPrint/Annotated/Quillmar/Internal/Common.hpp"

namespace pellow::Text::PrettyPrint::Annotated::Quillmar::core {

using namespace detail;

namespace {

// ---- layout selection

LDoc getNode(I64 r, I64 w, const DocRef& x);
LDoc get1Node(I64 r, I64 w, I64 sl, const DocRef& x);

// Whether the first line of d fits in n columns. The answer is needed as soon as the
// choice is, so the pending parts of the first line are forced here while the direct-call
// depth allows; beyond it the test continues in a cell that declares the pending part.
// The walk reads the layout through d, which the caller keeps alive.
zelbase::Lazy<bool> fitsL(I64 n, const LDoc& d0) {
  const LDoc* d = &d0;
  for (;;) {
    if (n < 0) return false;
    if (!d->isEvaluated()) {
      if (tDepth >= kDirectDepth)
        return zelbase::Lazy<bool>::apply(
            [n](const DocRef& x) -> zelbase::Lazy<bool> { return fitsL(n, LDoc(x)); }, *d);
      DepthGuard g;
      (void)d->force();
    }
    const Node* x = d->force().get();
    switch (x ? x->kind : DocKind::Empty) {
      case DocKind::Empty:
      case DocKind::NilAbove: return true;
      case DocKind::NoDoc: return false;
      case DocKind::TextBeside:
        n = ssub(n, detailWidth(x->s));
        d = &x->p;
        break;
      case DocKind::Union: bad("fits Union");
      case DocKind::Nest: bad("fits Nest");
      case DocKind::Beside: bad("fits Beside");
      case DocKind::Above: bad("fits Above");
    }
  }
}

// p' if it fits, else k(top node of q); p' is the very layout the test examined.
template <class K>
LDoc choose(zelbase::Lazy<bool> fits, LDoc p1, const LDoc& q, K k) {
  if (fits.isEvaluated()) return fits.force() ? std::move(p1) : onDoc(q, std::move(k));
  return LDoc::apply([p1 = std::move(p1), q, k = std::move(k)](bool ok) -> LDoc { return ok ? p1 : onDoc(q, k); },
                     std::move(fits));
}

LDoc getNode(I64 r, I64 w, const DocRef& x) {
  switch (kindOf(x)) {
    case DocKind::Empty:
    case DocKind::NoDoc: return LDoc(x);
    case DocKind::NilAbove:
      return LDoc(NilAbove(later(x->p, [r, w](const DocRef& d) { return getNode(r, w, d); })));
    case DocKind::TextBeside: {
      if (lastTextItem(*x)) return LDoc(x);
      I64 sl = detailWidth(x->s);
      return LDoc(TextBeside(x->s, laterRest(x->p, [r, w, sl](const DocRef& d) { return get1Node(r, w, sl, d); })));
    }
    case DocKind::Nest: {
      I64 w1 = ssub(w, x->k);
      return LDoc(Nest(x->k, later(x->p, [r, w1](const DocRef& d) { return getNode(r, w1, d); })));
    }
    case DocKind::Union: {
      LDoc p1 = later(x->p, [r, w](const DocRef& d) { return getNode(r, w, d); });
      zelbase::Lazy<bool> fits = fitsL(std::min(w, r), p1);
      return choose(std::move(fits), std::move(p1), x->q, [r, w](const DocRef& d) { return getNode(r, w, d); });
    }
    case DocKind::Beside: bad("best get Beside");
    case DocKind::Above: bad("best get Above");
  }
  return LDoc(x);
}

LDoc get1Node(I64 r, I64 w, I64 sl, const DocRef& x) {
  switch (kindOf(x)) {
    case DocKind::Empty:
    case DocKind::NoDoc: return LDoc(x);
    case DocKind::NilAbove: {
      I64 w1 = ssub(w, sl);
      return LDoc(NilAbove(later(x->p, [r, w1](const DocRef& d) { return getNode(r, w1, d); })));
    }
    case DocKind::TextBeside: {
      if (lastTextItem(*x)) return LDoc(x);
      I64 sl1 = sadd(sl, detailWidth(x->s));
      return LDoc(TextBeside(x->s, laterRest(x->p, [r, w, sl1](const DocRef& d) { return get1Node(r, w, sl1, d); })));
    }
    case DocKind::Nest:
      return onDoc(x->p, [r, w, sl](const DocRef& d) { return get1Node(r, w, sl, d); });
    case DocKind::Union: {
      LDoc p1 = later(x->p, [r, w, sl](const DocRef& d) { return get1Node(r, w, sl, d); });
      zelbase::Lazy<bool> fits = fitsL(ssub(std::min(w, r), sl), p1);
      return choose(std::move(fits), std::move(p1), x->q,
                    [r, w, sl](const DocRef& d) { return get1Node(r, w, sl, d); });
    }
    case DocKind::Beside: bad("best get1 Beside");
    case DocKind::Above: bad("best get1 Above");
  }
  return LDoc(x);
}

// Prints a union-free layout in page or zig-zag mode.
void display(Mode mode, I64 lineLength, I64 ribbon, LDoc cur, DetailSink& sink) {
  const ZigZag zz(mode, lineLength, ribbon);
  const Details& nl = newlineText();
  I64 k = 0;
  bool lineStart = true;
  // The node being printed; the start is let go so that printed parts are freed as the
  // printing goes on.
  DocRef node = cur.force();
  cur = LDoc();
  for (;;) {
    const Node* x = node.get();
    if (lineStart) {
      switch (x ? x->kind : DocKind::Empty) {
        case DocKind::Nest: k = sadd(k, x->k); break;
        case DocKind::Empty: return;
        case DocKind::NilAbove:
          if (!sink.put(nl)) return;
          break;
        case DocKind::TextBeside:
          if (!zz.mark(k, sink)) return;
          if (!sink.put(noAnnot(TextDetails::StrRun(k, ' '), k))) return;
          if (!sink.put(x->s)) return;
          k = sadd(k, detailWidth(x->s));
          lineStart = false;
          break;
        case DocKind::Union: bad("display lay Union");
        case DocKind::NoDoc: bad("display lay NoDoc");
        case DocKind::Beside: bad("display lay Beside");
        case DocKind::Above: bad("display lay Above");
      }
    } else {
      switch (x ? x->kind : DocKind::Empty) {
        case DocKind::NilAbove:
          if (!sink.put(nl)) return;
          lineStart = true;
          break;
        case DocKind::TextBeside:
          if (!sink.put(x->s)) return;
          k = sadd(k, detailWidth(x->s));
          break;
        case DocKind::Nest: break;
        case DocKind::Empty: return;
        case DocKind::Union: bad("display lay2 Union");
        case DocKind::NoDoc: bad("display lay2 NoDoc");
        case DocKind::Beside: bad("display lay2 Beside");
        case DocKind::Above: bad("display lay2 Above");
      }
    }
    DocRef next = x->p.force();
    node = std::move(next);
  }
}

// Prints a reduced document without indentation, resolving unions by a fixed rule.
void easyDisplay(const Details& br, bool takeFirst, LDoc cur, DetailSink& sink) {
  DocRef node = cur.force();
  cur = LDoc();
  for (;;) {
    const Node* x = node.get();
    const LDoc* next = nullptr;
    switch (x ? x->kind : DocKind::Empty) {
      case DocKind::Union:
        if (takeFirst) next = nonEmptySet(x->p.force()) ? &x->p : &x->q;
        else
          next = &x->q;
        break;
      case DocKind::Nest: next = &x->p; break;
      case DocKind::Empty: return;
      case DocKind::NilAbove:
        if (!sink.put(br)) return;
        next = &x->p;
        break;
      case DocKind::TextBeside:
        if (!sink.put(x->s)) return;
        next = &x->p;
        break;
      case DocKind::NoDoc: bad("easyDisplay: NoDoc");
      case DocKind::Beside: bad("easyDisplay Beside");
      case DocKind::Above: bad("easyDisplay Above");
    }
    DocRef n = next->force();
    node = std::move(n);
  }
}

}  // namespace

void renderDetailsStepwise(Mode mode, std::int64_t lineLength, float ribbonsPerLine, const DocRef& d,
                           DetailSink& sink) {
  switch (mode) {
    case Mode::OneLineMode: easyDisplay(spaceText(), false, reduceL(LDoc(d)), sink); return;
    case Mode::LeftMode: easyDisplay(newlineText(), true, reduceL(LDoc(d)), sink); return;
    case Mode::PageMode:
    case Mode::ZigZagMode: {
      I64 r = ribbonWidth(lineLength, ribbonsPerLine);
      I64 w = mode == Mode::PageMode ? lineLength : kMax;
      LDoc chosen = onDoc(reduceL(LDoc(d)), [r, w](const DocRef& x) { return getNode(r, w, x); });
      display(mode, lineLength, r, std::move(chosen), sink);
      return;
    }
  }
}

}  // namespace pellow::Text::PrettyPrint::Annotated::Quillmar::core
