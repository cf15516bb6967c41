#pragma once
// Part of the module vorel::Data::IntMap::Internal (included by Internal.hpp): the text
// forms ("fromList [(k,v),...]"): showsPrec, show, operator<< and the reader.
//
// Representation: entries are written and read in ascending signed key order.
// Recursion: none beyond the folds' (at most 64 levels, the key width).

#include "vorel/Data/IntMap/Internal/SetOps.hpp"

namespace vorel::Data::IntMap::Internal {

// ---------------------------------------------------------------------------------------
// Text forms

// "fromList [(k,v),...]" in ascending key order with values rendered by showValue(int
// prec, const V&, std::string&) at precedence 0; in parentheses when d > 10.
template <class SV, class V>
void liftShowsPrec(SV showValue, int d, const IntMap<V>& m, std::string& out) {
  zelbase::showParen(d > 10, out, [&] {
    out += "fromList [";
    bool first = true;
    detail::forEachAsc(m, [&](NodePtr<V> n) {
      if (!first) out += ',';
      first = false;
      out += '(';
      out += std::to_string(intFromNat(n.key()));
      out += ',';
      showValue(0, n.value().force(), out);
      out += ')';
    });
    out += ']';
  });
}
template <class V>
void showsPrec(int d, const IntMap<V>& m, std::string& out) {
  liftShowsPrec([](int p, const V& v, std::string& o) { zelbase::showsPrec(p, v, o); }, d, m, out);
}
template <class V>
[[nodiscard]] std::string show(const IntMap<V>& m) {
  std::string out;
  showsPrec(0, m, out);
  return out;
}
// "[m1,m2,...]", each map at precedence 0.
template <class SV, class V>
void liftShowList(SV showValue, const std::vector<IntMap<V>>& ms, std::string& out) {
  out += '[';
  for (std::size_t i = 0; i < ms.size(); ++i) {
    if (i) out += ',';
    liftShowsPrec(showValue, 0, ms[i], out);
  }
  out += ']';
}
template <class V>
std::ostream& operator<<(std::ostream& os, const IntMap<V>& m) {
  return os << show(m);
}

// The reader of "fromList [(k,v),...]" with values read by readValue (at precedence 0):
// in any number of parentheses, or bare at precedence 10 or less; the map is fromList of
// the pairs, so the last pair of a key wins.
template <class V>
[[nodiscard]] zelbase::ReadPrec<IntMap<V>> liftReadPrec(zelbase::ReadPrec<V> readValue) {
  auto pair = zelbase::parens(zelbase::expectPunc("(")
                                  .then(zelbase::sequenceP(zelbase::reset(zelbase::readPrecOf<Key>()),
                                                           zelbase::expectPunc(",").then(zelbase::reset(std::move(readValue)))))
                                  .followedBy(zelbase::expectPunc(")")));
  return zelbase::parens(zelbase::prec(10, zelbase::expectIdent("fromList").then(zelbase::listPrec(pair)).map([](std::vector<std::tuple<Key, V>>&& xs) {
    std::vector<Entry<V>> es;
    es.reserve(xs.size());
    for (auto& t : xs) es.emplace_back(std::get<0>(t), zelbase::Lazy<V>(std::move(std::get<1>(t))));
    detail::KeepLater<V> later;
    return detail::insertAll<false>(later, es);
  })));
}

}  // namespace vorel::Data::IntMap::Internal
