/*
 * Pins down the behaviour of a copy-on-write string: which operations share or replace a buffer,
 * how large each new buffer is, and what searching, editing, number reading and ordering give at
 * their edges. Most tests feed a table of cases through one short loop and name the failing case
 * in the message. Capacities are checked as exact numbers, so a change of growth policy shows up
 * here even when the text stays right. The length bound is static state that one test lowers and
 * then resets, since the strings of the other tests depend on it too.
 */
#include "core/platform/text/string.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(TStringTest, NullHandleAndEmptyTextAreTheSameString) {
  TString null;
  TString empty("");
  TString fromNullPointer(static_cast<const char*>(nullptr));
  EXPECT_TRUE(null.IsNull());
  // A null pointer still gets a real 16-byte buffer, so IsNull tells it from the default handle,
  // while length, text and comparison do not.
  EXPECT_FALSE(fromNullPointer.IsNull());
  EXPECT_EQ(fromNullPointer.Capacity(), 16);
  for (const TString* s : {&null, &empty, &fromNullPointer}) {
    EXPECT_EQ(s->Length(), 0u);
    EXPECT_STREQ(s->CStr(), "");
    EXPECT_TRUE(*s == null);
    EXPECT_TRUE(null == *s);
    // Equal strings must not be less than each other, or a null handle and an empty text would
    // count as two keys in an ordered map.
    EXPECT_FALSE(*s < null);
  }
  EXPECT_TRUE(null < TString("a"));
  EXPECT_FALSE(TString("a") < null);
  EXPECT_TRUE(empty < TString("a"));
}

// Capacity includes the terminating NUL. A C string or formatted text gets exactly its length plus
// one ("abc" takes 4); bytes, concatenations and substrings get that or 16, whichever is larger,
// so twenty + abc takes 23 + 1 = 24.
TEST(TStringTest, BuffersHaveTheStatedCapacities) {
  struct Case {
    const char* what;
    TString value;
    int capacity;
  };
  const TString abc("abc");
  const TString twenty("abcdefghijklmnopqrst");
  TString reserved("abc");
  reserved.Reserve(5);
  TString reservedLarge("abc");
  reservedLarge.Reserve(100);
  // Copying a string into the table shares its buffer, so the capacity read in the loop is still
  // the one its maker chose.
  const std::vector<Case> cases = {
      {"C string is exact", abc, 4},
      {"long C string is exact", twenty, 21},
      {"bytes get at least 16", TString("abc", 3), 16},
      {"bytes beyond 16", TString("abcdefghijklmnopqrst", 20), 21},
      {"concatenation at least 16", abc + abc, 16},
      {"long concatenation exact", twenty + abc, 24},
      {"plus a character", abc + 'd', 16},
      {"long plus a character", twenty + 'u', 22},
      {"substring at least 16", twenty.Substr(2, 3), 16},
      {"reserve at least 16", reserved, 16},
      {"reserve", reservedLarge, 100},
      {"formatted text is exact", TString::Format("%d", 12345), 6},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value.Capacity(), c.capacity) << c.what;
}

// Every writer runs on a copy that shares its buffer with the original. It must detach before it
// changes a byte, or the edit would show through the other handle.
TEST(TStringTest, CopiesShareAndWritersUnshare) {
  using Writer = void (*)(TString&);
  struct Case {
    const char* what;
    Writer write;
    const char* expected;
  };
  // The expected texts also fix some defaults: Append takes at most the given count ("!" of "!?"),
  // WriteAt without terminate keeps the tail, and Replace with no flags respects case, so it skips
  // "AB" and changes the final "ab".
  const std::vector<Case> cases = {
      {"+= string", [](TString& s) { s += TString("!"); }, "ABCab!"},
      {"+= char", [](TString& s) { s += '!'; }, "ABCab!"},
      {"Append", [](TString& s) { s.Append("!?", 1); }, "ABCab!"},
      {"MakeLower", [](TString& s) { s.MakeLower(); }, "abcab"},
      {"WriteAt", [](TString& s) { s.WriteAt(0, "x", 1, false); }, "xBCab"},
      {"Replace", [](TString& s) { s.Replace("ab", "z"); }, "ABCz"},
      {"Erase", [](TString& s) { s.Erase(0, 3); }, "ab"},
      {"AssignFormat", [](TString& s) { s.AssignFormat("%d", 7); }, "7"},
  };
  for (const Case& c : cases) {
    TString original("ABCab");
    TString copy = original;
    EXPECT_TRUE(copy.SharesBufferWith(original));
    EXPECT_EQ(original.RefCount(), 2);
    c.write(copy);
    EXPECT_STREQ(original.CStr(), "ABCab") << c.what;
    EXPECT_STREQ(copy.CStr(), c.expected) << c.what;
    // Back to one: the writer has given up its reference to the old buffer. A count left at 2
    // would keep that buffer from ever being freed.
    EXPECT_EQ(original.RefCount(), 1) << c.what;
  }
}

TEST(TStringTest, MakeLowerOnASharedStringGivesAnExactCopy) {
  TString original("HELLO");
  original.Reserve(64);
  TString copy = original;
  copy.MakeLower();
  EXPECT_STREQ(copy.CStr(), "hello");
  // Detaching here sizes the new buffer by the text, 5 + 1 = 6, and does not carry over the 64
  // bytes reserved in the original.
  EXPECT_EQ(copy.Capacity(), 6);
  EXPECT_EQ(original.Capacity(), 64);
}

// In each step the source text lies in the very string that is being changed, so the old bytes
// must stay readable until they have been copied.
TEST(TStringTest, AssignmentHandlesAliasing) {
  TString s("abcdef");
  const TString& same = s;  // named apart, so that the compiler takes the self-assignment as meant
  s = same;
  EXPECT_STREQ(s.CStr(), "abcdef");
  // Releasing the old buffer before the copy would leave this pointer dangling. The four
  // characters left need 5 bytes.
  s = s.CStr() + 2;  // points into its own text
  EXPECT_STREQ(s.CStr(), "cdef");
  EXPECT_EQ(s.Capacity(), 5);
  // The result needs 9 bytes and the buffer has 5, so this append has to move to a new buffer
  // while still reading from the old one.
  s += s;
  EXPECT_STREQ(s.CStr(), "cdefcdef");
  TString big("x");
  big.Reserve(64);
  big += big;  // room enough: no new buffer
  EXPECT_STREQ(big.CStr(), "xx");
  // Appends the first four bytes of its own text, "cdef", behind the eight already there.
  s.WriteAt(TString::kToEnd, s.CStr(), 4, true);
  EXPECT_STREQ(s.CStr(), "cdefcdefcdef");
  s = static_cast<const char*>(nullptr);
  EXPECT_EQ(s.Length(), 0u);
  EXPECT_EQ(s.Capacity(), 16);
}

// A byte count is an upper limit, not a promise: text ends at the first NUL, so "c\0d" with count
// 3 adds only "c" and "x\0y" has length 1.
TEST(TStringTest, AppendStopsAtTheFirstNul) {
  TString s("ab");
  s.Append("c\0d", 3);
  EXPECT_STREQ(s.CStr(), "abc");
  TString bytes("x\0y", 3);
  EXPECT_EQ(bytes.Length(), 1u);
  TString null;
  // A null handle has no buffer to write into, so the append creates one of the minimum size.
  null += 'q';
  EXPECT_STREQ(null.CStr(), "q");
  EXPECT_EQ(null.Capacity(), 16);
}

TEST(TStringTest, CharAtAndSubstr) {
  const TString s("abcdef");
  EXPECT_EQ(s.CharAt(0), 'a');
  EXPECT_EQ(s.CharAt(5), 'f');
  // Index 6 is the terminator and 1000 lies far outside the buffer; both read as NUL, so a caller
  // can scan forward without checking the length first.
  EXPECT_EQ(s.CharAt(6), '\0');
  EXPECT_EQ(s.CharAt(1000), '\0');
  EXPECT_EQ(TString().CharAt(0), '\0');
  struct Case {
    unsigned start, count;
    const char* expected;
  };
  // The count is cut to what is left after start: from 2 there are four characters, so 100 gives
  // "cdef" just as kToEnd does. A start at or past the end gives an empty string.
  for (const Case& c : std::vector<Case>{{2, TString::kToEnd, "cdef"},
                                         {2, 100, "cdef"},
                                         {2, 2, "cd"},
                                         {0, 0, ""},
                                         {6, 1, ""},
                                         {9, 1, ""}})
    EXPECT_STREQ(s.Substr(c.start, c.count).CStr(), c.expected) << c.start << "," << c.count;
}

TEST(TStringTest, ToIntReadsLikeAtoiWithinTheIntRange) {
  struct Case {
    const char* text;
    int expected;
  };
  // Leading blanks and one sign are skipped, then digits are read up to the first other character:
  // "0x10" stops at the x and gives 0, and "- 7" has no digit right after its sign. Values out of
  // range stick at the nearest int limit instead of wrapping.
  for (const Case& c : std::vector<Case>{{"12ab", 12},
                                         {"", 0},
                                         {" \t1", 1},
                                         {"-42", -42},
                                         {"+7", 7},
                                         {"- 7", 0},
                                         {"yes", 0},
                                         {"0x10", 0},
                                         {"2147483647", 2147483647},
                                         {"99999999999", 2147483647},
                                         {"-2147483648", -2147483647 - 1},
                                         {"-99999999999999999999999", -2147483647 - 1}})
    EXPECT_EQ(TString(c.text).ToInt(), c.expected) << c.text;
  EXPECT_EQ(TString().ToInt(), 0);
}

// The number the C library's atof reads at the start of the text, decimal
// or hexadecimal, with "." as the point; "inf" and "nan" read as 0.
TEST(TStringTest, ToFloatReadsTheNumberAtofReads) {
  struct Case {
    const char* text;
    float expected;
  };
  // Reading stops where the number stops making sense. "1e+" has no exponent digits and stays 1,
  // and "0x" is just the 0 before the x. In hexadecimal, e is a digit, so "0x1e2" is 482, and the
  // exponent after p is a power of two: "0x1.8P+1z" is 1.5 * 2 = 3.
  for (const Case& c : std::vector<Case>{{"1.5", 1.5f},
                                         {"  -2.5e2x", -250.0f},
                                         {".5", 0.5f},
                                         {"5.", 5.0f},
                                         {"1e", 1.0f},
                                         {"1e+", 1.0f},
                                         {"", 0.0f},
                                         {".", 0.0f},
                                         {"abc", 0.0f},
                                         {"0x1p3", 8.0f},
                                         {"0x10", 16.0f},
                                         {"0x0.8p0", 0.5f},
                                         {" -0X.8", -0.5f},
                                         {"0x1.8P+1z", 3.0f},
                                         {"0x1p-2", 0.25f},
                                         {"0x1p", 1.0f},
                                         {"0x1e2", 482.0f},
                                         {"0x", 0.0f},
                                         {"0x.", 0.0f},
                                         {"0xg1", 0.0f},
                                         {"1x8", 1.0f},
                                         {"inf", 0.0f},
                                         {"-infinity", 0.0f},
                                         {"nan", 0.0f},
                                         {"0.1", 0.1f},
                                         {"1,5", 1.0f},
                                         // the nearest float, not the float nearest
                                         // to the nearest double
                                         {"3.4028235e+38", FLT_MAX},
                                         {"-3.40282356e38", -FLT_MAX},
                                         {"7.038531e-26", 7.038531e-26f},
                                         {"1e-45", 1e-45f},
                                         {"1e-46", 0.0f}})
    EXPECT_EQ(TString(c.text).ToFloat(), c.expected) << c.text;
  // Rounding to infinity begins halfway past FLT_MAX, at about 3.40282357e38. The table's
  // 3.40282356e38 lies just below and gives FLT_MAX; this one lies just above.
  EXPECT_EQ(TString("3.4028236e38").ToFloat(), HUGE_VALF);
  EXPECT_EQ(TString("1e39").ToFloat(), HUGE_VALF);
  // Beyond even the range of a double; the sign must survive the overflow.
  EXPECT_EQ(TString("-1e400").ToFloat(), -HUGE_VALF);
  EXPECT_EQ(TString("0x1p200").ToFloat(), HUGE_VALF);
}

// With kBackward, start counts from the end of the text. In "abcb", start 1 skips the last b and
// finds the one at 1; start 3 leaves only index 0 to look at.
TEST(TStringTest, FindChar) {
  struct Case {
    const char* text;
    char c;
    unsigned flags, start;
    int expected;
  };
  for (const Case& c : std::vector<Case>{{"xa", 'A', TString::kIgnoreCase, 0, 1},
                                         {"xa", 'A', 0, 0, -1},
                                         {"abcb", 'b', 0, 0, 1},
                                         {"abcb", 'b', 0, 2, 3},
                                         {"abcb", 'b', TString::kBackward, 0, 3},
                                         {"abcb", 'b', TString::kBackward, 1, 1},
                                         {"abcb", 'a', TString::kBackward, 3, 0},
                                         {"abcb", 'b', 0, 4, -1},
                                         {"", 'a', 0, 0, -1},
                                         {"a/b/c", '/', TString::kBackward, 0, 3}})
    EXPECT_EQ(TString(c.text).FindChar(c.c, c.flags, c.start), c.expected)
        << c.text << " " << c.c << " " << c.flags << " " << c.start;
  EXPECT_EQ(TString().FindChar('a'), -1);
}

// A match must begin inside the text, even for an empty needle. In "abcb" the empty needle is
// found at 2 from start 2 but not at 4. Backward from start 0 it would also begin at 4, hence -1,
// while start 1 gives 3.
TEST(TStringTest, Find) {
  struct Case {
    const char* text;
    const char* needle;
    unsigned flags, start;
    int expected;
  };
  const unsigned back = TString::kBackward;
  const unsigned icase = TString::kIgnoreCase;
  for (const Case& c : std::vector<Case>{{"abcb", "b", 0, 0, 1},
                                         {"abcb", "b", back, 0, 3},
                                         {"abcb", "b", back, 1, 1},
                                         {"abcb", "b", 0, 4, -1},
                                         {"abcb", "", 0, 4, -1},
                                         {"abcb", "cb", 0, 0, 2},
                                         {"abcb", "cb", back, 0, 2},
                                         {"abcb", "CB", icase, 0, 2},
                                         {"abcb", "CB", 0, 0, -1},
                                         {"abcb", "abcbx", 0, 0, -1},
                                         {"abcb", "abcbx", back, 0, -1},
                                         {"abcb", "", 0, 2, 2},
                                         {"abcb", "", back, 0, -1},
                                         {"abcb", "", back, 1, 3},
                                         {"Hello World", "WORLD", icase, 0, 6},
                                         {"aaa", "aa", 0, 1, 1},
                                         {"aaa", "aa", 0, 2, -1}})
    EXPECT_EQ(TString(c.text).Find(c.needle, c.flags, c.start), c.expected)
        << c.text << " / " << c.needle << " " << c.flags << " " << c.start;
  // An empty text has no position inside it, so not even an empty needle is found. A null needle
  // counts as an empty one and matches at 0.
  EXPECT_EQ(TString().Find(""), -1);
  EXPECT_EQ(TString("abc").Find(TString()), 0);
}

TEST(TStringTest, Replace) {
  struct Case {
    const char* text;
    const char* find;
    const char* replacement;
    unsigned flags, start;
    const char* expected;
  };
  const unsigned all = TString::kReplaceAll;
  // The search goes on behind the inserted text. With "a" replaced by "xa", looking at the new a
  // again would never end. An empty search text inserts once at start, even with kReplaceAll:
  // "abc" from 1 becomes "axbc". Backward without kReplaceAll changes only the last match.
  for (const Case& c : std::vector<Case>{
           {"aaa", "a", "xa", all, 0, "xaxaxa"},
           {"aaa", "a", "xa", 0, 0, "xaaa"},
           {"abcab", "ab", "", all, 0, "c"},
           {"abcab", "ab", "", all, 1, "abc"},
           {"abcab", "AB", "_", all | TString::kIgnoreCase, 0, "_c_"},
           {"abc", "", "x", 0, 1, "axbc"},
           {"abc", "", "x", all, 0, "xabc"},
           {"", "a", "b", all, 0, ""},
           {"a.b.c", ".", "::", all, 0, "a::b::c"},
           {"a.b.c", ".", "-", all | TString::kBackward, 0, "a-b-c"},
           {"a.b.c", ".", "--", TString::kBackward, 0, "a.b--c"},
           {"aaaa", "a", "aa", all | TString::kBackward, 0, "aaaaaaaa"},
           {"x", "y", "z", all, 0, "x"},
       }) {
    TString s(c.text);
    s.Replace(c.find, c.replacement, c.flags, c.start);
    EXPECT_STREQ(s.CStr(), c.expected) << c.text << " " << c.find << "->" << c.replacement;
  }
  // Growth past a short buffer, replacing with the string itself.
  TString s("ab");
  // The replacement is the string under edit, so its old text "ab" must be what goes in, giving
  // "a" + "ab".
  s.Replace("b", s, all);
  EXPECT_STREQ(s.CStr(), "aab");
  TString longer("0123456789");
  longer.Replace("5", "-----five-----");
  EXPECT_STREQ(longer.CStr(), "01234-----five-----6789");
  // Ten characters less one plus fourteen make 23, and the terminator makes 24.
  EXPECT_EQ(longer.Capacity(), 24);
}

TEST(TStringTest, Erase) {
  struct Case {
    const char* text;
    unsigned start, count;
    const char* expected;
  };
  // A start at or past the end erases nothing, and a count that reaches too far is cut at the end
  // of the text: from 1 in "abc", 100 removes just "bc".
  for (const Case& c : std::vector<Case>{{"abc", 1, TString::kToEnd, "a"},
                                         {"abc", 1, 1, "ac"},
                                         {"abc", 5, 1, "abc"},
                                         {"abc", 3, 1, "abc"},
                                         {"abc", 0, 3, ""},
                                         {"abc", 1, 100, "a"},
                                         {"abcdef", 0, 2, "cdef"}}) {
    TString s(c.text);
    s.Erase(c.start, c.count);
    EXPECT_STREQ(s.CStr(), c.expected) << c.text << " " << c.start << "," << c.count;
  }
  TString null;
  null.Erase(0);
  // Erasing from a null handle has nothing to do and must not allocate a buffer.
  EXPECT_TRUE(null.IsNull());
}

TEST(TStringTest, WriteAtGrowsByDoubling) {
  TString s("abcdefghij", 10);
  ASSERT_EQ(s.Capacity(), 16);
  const std::string forty(40, 'x');
  // WriteAt returns the offset just after the last byte written, here 10 + 40. With the terminator
  // 51 bytes are needed, so the capacity doubles from 16 through 32 to 64.
  EXPECT_EQ(s.WriteAt(TString::kToEnd, forty.data(), 40, true), 50u);
  EXPECT_EQ(s.Capacity(), 64);
  EXPECT_EQ(std::string(s.CStr()), "abcdefghij" + forty);

  // A capacity that suffices stays; without terminate the tail is kept.
  EXPECT_EQ(s.WriteAt(1, "BC", 2, false), 3u);
  EXPECT_EQ(s.Capacity(), 64);
  EXPECT_EQ(std::string(s.CStr()), "aBCdefghij" + forty);
  // With terminate the text ends right behind the written byte, at 2 + 1 = 3, and the long tail is
  // dropped.
  EXPECT_EQ(s.WriteAt(2, "!", 1, true), 3u);
  EXPECT_STREQ(s.CStr(), "aB!");

  TString null;
  EXPECT_EQ(null.WriteAt(0, "hi", 2, false), 2u);
  EXPECT_STREQ(null.CStr(), "hi");
  EXPECT_EQ(null.Capacity(), 16);

  // Appending piece by piece without terminate still yields a terminated text.
  TString built;
  unsigned end = 0;
  // Each returned offset is the next place to write. The final 200 bytes and their terminator need
  // 201, which doubling from 16 reaches at 256.
  for (int i = 0; i < 100; ++i) end = built.WriteAt(end, "ab", 2, false);
  EXPECT_EQ(built.Length(), 200u);
  EXPECT_EQ(built.Capacity(), 256);
}

TEST(TStringTest, ReserveAndEnsureCapacity) {
  TString s("abc");
  TString copy = s;
  // Reserve detaches a shared buffer, so the extra room belongs to this handle alone.
  s.Reserve(32);
  EXPECT_FALSE(s.SharesBufferWith(copy));
  EXPECT_EQ(s.Capacity(), 32);
  EXPECT_STREQ(s.CStr(), "abc");
  // EnsureCapacity never shrinks: 20 fits into 32 and changes nothing. When it does grow, it takes
  // the size asked for, so 40 gives 40 and not the doubled 64.
  s.EnsureCapacity(20);
  EXPECT_EQ(s.Capacity(), 32);
  s.EnsureCapacity(40);
  EXPECT_EQ(s.Capacity(), 40);
  TString null;
  null.EnsureCapacity(1);
  EXPECT_EQ(null.Capacity(), 16);
  TString shared = s;
  shared.EnsureCapacity(8);  // no growth needed: still shared
  EXPECT_TRUE(shared.SharesBufferWith(s));
}

TEST(TStringTest, FormatHasNoLengthLimit) {
  EXPECT_STREQ(TString::Format("%s-%d-%.2f", "a", 42, 1.5).CStr(), "a-42-1.50");
  // The lengths lie on both sides of 4096 and well beyond it, so a result cut off at a fixed
  // buffer of that size would show.
  for (size_t length : {4095u, 4096u, 4097u, 10000u}) {
    const std::string text(length, 'q');
    const TString formatted = TString::Format("%s", text.c_str());
    EXPECT_EQ(formatted.Length(), length);
    EXPECT_EQ(std::string(formatted.CStr()), text);
    EXPECT_EQ(formatted.Capacity(), static_cast<int>(length + 1));
  }
  TString s("old");
  s.AssignFormat("%s%c%s", "ab", '|', "cd");
  EXPECT_STREQ(s.CStr(), "ab|cd");
}

// A text longer than a string holds is refused before anything is
// allocated, in words that say how long it was and what the bound is, by
// every way of making one: from a C string, from bytes of any count, by
// concatenation, appending and formatting. (The bound lowered for the test.)
TEST(TStringTest, ATextPastTheBoundIsRefusedInWords) {
  // The bound is static and applies to every string, so the destructor resets it even if the test
  // ends early by an exception. Left at 8, it would make longer texts in later tests throw.
  struct Bound {
    Bound() { TString::SetMaxLengthForTest(8); }
    ~Bound() { TString::SetMaxLengthForTest(0); }
  } bound;
  const std::string nine(9, 'a');
  const char* words =
      "a text of 9 bytes is longer than the engine's strings hold (8 bytes at most)";
  // The makers are stored as functions so that each text is built inside the try block below, and
  // a throw from one does not keep the others from running.
  const std::vector<std::function<TString()>> makers = {
      [&] { return TString(nine.c_str()); },
      [&] { return TString(nine.c_str(), 9); },
      [&] { return TString::FromBytes(nine.data(), nine.size()); },
      [] { return TString("abcd") + TString("efghi"); },
      [] {
        // Eight characters just fit; the single character added next takes the text past the
        // bound.
        TString text("abcdefgh");
        text += 'i';
        return text;
      },
      [] { return TString::Format("%s", "abcdefghi"); },
  };
  for (size_t i = 0; i < makers.size(); ++i) {
    try {
      makers[i]();
      // Reached only when no exception came. It records the failure without leaving the test, so
      // the remaining makers are still tried.
      ADD_FAILURE() << "maker " << i << " made the text";
    } catch (const std::length_error& error) {
      EXPECT_STREQ(error.what(), words) << i;
    }
  }
  // The bound is inclusive: a text of exactly 8 bytes is accepted.
  EXPECT_EQ(TString::FromBytes(nine.data(), 8), TString("aaaaaaaa"));
}

// A count beyond the int range is a count like any other.
TEST(TStringTest, FromBytesTakesAnyCount) {
  EXPECT_EQ(TString::FromBytes("abc", 2), TString("ab"));
  // A null pointer gives an empty string whatever the count says; the count must not lead to a
  // read.
  EXPECT_EQ(TString::FromBytes(nullptr, 5), TString());
  // Cut to 32 bits this count would be 0 and pass for an empty text. The check must use the full
  // size and come before any copying, since the literal holds a single byte.
  EXPECT_THROW(TString::FromBytes("", size_t{1} << 32), std::length_error);
}

TEST(TStringTest, ByteOrderWithoutACollationLibrary) {
  EXPECT_TRUE(TString("B") < TString("a"));
  // Bytes compare as unsigned: 0xC3 is above '~' (0x7E), but as a signed char it would be negative
  // and sort first.
  EXPECT_TRUE(TString("~~~") < TString("\xC3\xA9"));  // é after every ASCII text
  EXPECT_TRUE(TString("ab") < TString("abc"));
  EXPECT_EQ(TString("abc").Compare("abc"), 0);
  EXPECT_GT(TString("b").Compare("a"), 0);
  EXPECT_LT(TString("a").Compare("b"), 0);
  EXPECT_EQ(TString::CollateCompare("\x01", "\xFF"), -1);
  EXPECT_EQ(TString::CollateCompare("\xFF", "\x01"), 1);
  // The map sorts through operator<, so the keys come out by byte value: the empty text, then "B"
  // (0x42), "a" (0x61) and "b".
  std::map<TString, int> ordered{{"b", 1}, {"a", 2}, {"B", 3}, {"", 4}};
  std::vector<std::string> keys;
  for (const auto& [key, value] : ordered) keys.emplace_back(key.CStr());
  EXPECT_EQ(keys, (std::vector<std::string>{"", "B", "a", "b"}));
}

TEST(TStringTest, ConcatenationAndComparisonWithCStrings) {
  const TString s("mid");
  EXPECT_STREQ(("<" + s + ">").CStr(), "<mid>");
  EXPECT_TRUE(s == "mid");
  EXPECT_TRUE("mid" == s);
  EXPECT_TRUE(s != "other");
  EXPECT_TRUE(s < "n");
  EXPECT_FALSE(s < "mid");
  EXPECT_TRUE(TString() == "");
  // In comparisons a null pointer stands for the empty text: it equals a null handle and an empty
  // string, but not "mid".
  EXPECT_TRUE(TString() == static_cast<const char*>(nullptr));
  EXPECT_TRUE(TString() < "a");
  EXPECT_TRUE(TString("") == static_cast<const char*>(nullptr));
  EXPECT_FALSE(s == static_cast<const char*>(nullptr));
  EXPECT_TRUE(TString().IsEmpty());
  EXPECT_TRUE(TString("").IsEmpty());
  EXPECT_FALSE(s.IsEmpty());
}

}  // namespace
