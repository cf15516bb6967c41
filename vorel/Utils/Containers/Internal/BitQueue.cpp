// Text forms of the bit queue.

#include "vorel/Utils/Containers/Internal/BitQueue.hpp"

namespace vorel::Utils::Containers::Internal::BitQueue {

namespace {

void appendWordBits(std::uint64_t word, bool first, std::string& out) {
  for (int i = 63; i >= 0; --i) {
    // A comma goes before every value except bit 63 of the high word, so the two calls in
    // showBitQueueB join into one list of 128 values.
    if (!(first && i == 63)) out += ',';
    out += ((word >> i) & 1) != 0 ? "True" : "False";
  }
}

}  // namespace

void showBitQueueB(const BitQueueB& b, std::string& out) {
  out += "BQ[";
  appendWordBits(b.high, true, out);
  appendWordBits(b.low, false, out);
  out += ']';
}

void showsPrecBitQueue(int d, const BitQueue& q, std::string& out) {
  // At precedence 11 or more the text is wrapped in parentheses, so a queue shown as an argument
  // of an application parses back as one term.
  zelbase::showParen(d >= 11, out, [&] {
    out += "BQ ";
    showBitQueueB(q.words, out);
  });
}

}  // namespace vorel::Utils::Containers::Internal::BitQueue
