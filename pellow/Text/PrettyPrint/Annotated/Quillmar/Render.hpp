#pragma once
// Part of the module pellow::Text::PrettyPrint::Annotated::Quillmar (included by
// Quillmar.hpp): the rendering faces over the core's renderer: folds over the details of
// the chosen layout, strings in a style, annotation spans, decorated renderings, and deep
// evaluation.
//
// Representation: each face hands the core a sink (a virtual `put`, `start`/`end`/`text`)
// and turns what it receives into the caller's types. Recursion: none; the folds from the
// right run as loops over the collected details.

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Functor.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/NFData.hpp"
#include "pellow/Text/PrettyPrint/Annotated/Quillmar/Doc.hpp"

namespace pellow::Text::PrettyPrint::Annotated::Quillmar {

// ---------------------------------------------------------------------------------------
// Rendering

// The callback folded over the details of the chosen layout from the right:
// txt(d1, txt(d2, ... txt(dn, end))). The layout is printed completely first.
template <class A, class R, class F>
[[nodiscard]] R fullRenderAnn(Mode mode, std::int64_t lineLength, float ribbonsPerLine, F txt, R end, const Doc<A>& d) {
  std::vector<core::Details> ds = core::collectDetails(mode, lineLength, ribbonsPerLine, d.rep());
  R acc = std::move(end);
  for (auto it = ds.rbegin(); it != ds.rend(); ++it) acc = txt(AnnotDetails<A>(std::move(*it)), std::move(acc));
  return acc;
}

// The incremental form: visit(d) receives the details in output order and returns false
// to stop; nothing after the stopping point is computed.
template <class A, class F>
void renderDetails(Mode mode, std::int64_t lineLength, float ribbonsPerLine, F visit, const Doc<A>& d) {
  struct Sink final : core::DetailSink {
    explicit Sink(F& f) : fn(f) {}
    [[nodiscard]] bool put(const core::Details& x) override { return fn(AnnotDetails<A>(x)); }
    F& fn;
  } sink(visit);
  core::renderDetails(mode, lineLength, ribbonsPerLine, d.rep(), sink);
}

// As fullRenderAnn over the text pieces alone; annotations are skipped.
template <class A, class R, class F>
[[nodiscard]] R fullRender(Mode mode, std::int64_t lineLength, float ribbonsPerLine, F txt, R end, const Doc<A>& d) {
  std::vector<core::Details> ds = core::collectDetails(mode, lineLength, ribbonsPerLine, d.rep());
  R acc = std::move(end);
  for (auto it = ds.rbegin(); it != ds.rend(); ++it)
    if (it->kind == core::Details::Kind::NoAnnot) acc = txt(it->text, std::move(acc));
  return acc;
}

// The default text printer: the text in front of the rest.
[[nodiscard]] inline std::string txtPrinter(const TextDetails& t, std::string rest) { return t.string() + rest; }

template <class A>
[[nodiscard]] std::string renderStyle(const Style& st, const Doc<A>& d) {
  return core::renderStyle(st.mode, st.lineLength, st.ribbonsPerLine, d.rep());
}
template <class A>
[[nodiscard]] std::string render(const Doc<A>& d) {
  return core::renderStyle(PageMode, 100, 1.5f, d.rep());
}

// The rendered text with the span of every annotation, in the order the annotations start.
template <class A>
[[nodiscard]] std::pair<std::string, std::vector<Span<A>>> renderSpans(const Doc<A>& d) {
  auto [out, raw] = core::renderSpans(d.rep());
  std::vector<Span<A>> spans;
  spans.reserve(raw.size());
  for (core::RawSpan& s : raw) spans.push_back(Span<A>{s.start, s.length, detail::unboxLazy<A>(s.annot)});
  return {std::move(out), std::move(spans)};
}

// The rendered text with start(a) before and end(a) after the text of every annotation a.
template <class A, class FS, class FE>
[[nodiscard]] std::string renderDecorated(FS start, FE end, const Doc<A>& d) {
  struct Sink final : core::DecorateSink {
    Sink(FS& s, FE& e) : fs(s), fe(e) {}
    void start(const core::LAnnot& a) override { out += fs(detail::annotValue<A>(a.force())); }
    void end(const core::LAnnot& a) override { out += fe(detail::annotValue<A>(a.force())); }
    void text(const TextDetails& t) override { t.appendTo(out); }
    FS& fs;
    FE& fe;
    std::string out;
  } sink(start, end);
  core::renderDecorated(d.rep(), sink);
  return std::move(sink.out);
}

// The decorated rendering as one action: start(a), end(a) and txt(piece) give actions,
// joined in output order by seq(action, rest) and followed by `final`. Every check is done
// before any action is built.
template <class A, class M, class FS, class FE, class FT, class Seq>
[[nodiscard]] M renderDecoratedM(FS start, FE end, FT txt, M final, Seq seq, const Doc<A>& d) {
  using E = std::remove_cvref_t<std::invoke_result_t<FT&, std::string>>;
  struct Sink final : core::DecorateSink {
    Sink(FS& s, FE& e, FT& t) : fs(s), fe(e), ft(t) {}
    void start(const core::LAnnot& a) override { acts.push_back(fs(detail::annotValue<A>(a.force()))); }
    void end(const core::LAnnot& a) override { acts.push_back(fe(detail::annotValue<A>(a.force()))); }
    void text(const TextDetails& t) override { acts.push_back(ft(t.string())); }
    FS& fs;
    FE& fe;
    FT& ft;
    std::vector<E> acts;
  } sink(start, end, txt);
  core::renderDecorated(d.rep(), sink);
  M acc = std::move(final);
  for (auto it = sink.acts.rbegin(); it != sink.acts.rend(); ++it) acc = seq(std::move(*it), std::move(acc));
  return acc;
}

// The same, sequencing with the Monad of the actions' context (`>>`).
template <class A, class M, class FS, class FE, class FT>
[[nodiscard]] M renderDecoratedM(FS start, FE end, FT txt, M final, const Doc<A>& d) {
  return renderDecoratedM(
      std::move(start), std::move(end), std::move(txt), std::move(final),
      [](auto a, M rest) -> M { return zelbase::Monad<zelbase::ContextTag<M>>::then(std::move(a), std::move(rest)); }, d);
}

// Deep evaluation: forces every deferred part (both alternatives of every union).
template <class A>
void rnfDoc(const Doc<A>& d) {
  core::rnf(d.rep(), [](const core::Annot& a) {
    if constexpr (!std::is_same_v<A, NoAnnotation>) zelbase::rnf(detail::annotValue<A>(a));
  });
}

}  // namespace pellow::Text::PrettyPrint::Annotated::Quillmar
