#include <gtest/gtest.h>
#include "vorel/Data/Sequence.hpp"
#include "vorel/Data/Sequence/Internal/Debug.hpp"
namespace S = vorel::Data::Sequence::Internal;
TEST(SweepTest, Smoke) {
  S::Seq<int> s{1,2,3,4,5,6,7,8,9,10};
  auto t = S::tails(s); auto i = S::inits(s);
  EXPECT_EQ(t.size(), 11); EXPECT_EQ(i.size(), 11);
  for (const auto& x : t) (void)x.size();
  auto z = S::zip(s, s); auto zz = S::zipWith3([](int a, int b, int c){return a+b+c;}, s, s, s);
  auto z4 = S::zip4(s, s, s, s);
  auto c = S::chunksOf(3, s); auto f = S::filter([](int x){return x%2==0;}, s);
  auto sc = S::scanl([](int a, int b){return a+b;}, 0, s); auto sr = S::scanr([](int a, int b){return a+b;}, 0, s);
  auto sl1 = S::scanl1([](int a, int b){return a+b;}, s); auto sr1 = S::scanr1([](int a, int b){return a+b;}, s);
  auto u = S::unzip(z); auto uw = S::unzipWith([](int x){ return std::pair<int,int>(x, -x); }, s);
  auto sp = S::spanl([](int x){return x<3;}, s); auto br = S::breakr([](int x){return x<3;}, s);
  auto pa = S::partition([](int x){return x<3;}, s);
  EXPECT_EQ(S::showTree(c), S::showTree(c));
  for (const auto& x : zz) { (void)x; }
  for (const auto& x : z4) { (void)x; }
  for (const auto& x : u.first) { (void)x; }
  for (const auto& x : uw.second) { (void)x; }
  for (const auto& x : sc) { (void)x; }
  for (const auto& x : sr) { (void)x; }
  for (const auto& x : sl1) { (void)x; }
  for (const auto& x : sr1) { (void)x; }
  auto so = S::sort(s); auto so2 = S::sortOn([](int x){return -x;}, s); auto so3 = S::unstableSort(s);
  EXPECT_EQ(*so2.begin(), 10); EXPECT_EQ(*so3.begin(), 1); EXPECT_EQ(*so.begin(), 1);
  (void)sp; (void)br; (void)pa; (void)f; (void)i;
}
