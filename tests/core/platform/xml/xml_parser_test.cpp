#include "core/platform/xml/xml_parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/platform/xml/getcharstring.h"
#include "core/platform/xml/xmlnode.h"
#include "xml_test_util.h"

namespace {

struct ParseCase {
  const char* input;
  const char* tree;  // DumpXml of the document
};

TEST(XmlParse, BuildsTheTreeTheRulesGive) {
  const ParseCase cases[] = {
      {"<settings><vsync>0</vsync></settings>", "(settings(vsync'0'))"},
      {"<a>  hello   big  world </a>", "(a'hello big world')"},
      {"<a>x=\"y z\"</a>", "(a'x = y z')"},
      {"<a>a  =b</a>", "(a'a = b')"},
      {"<a b=c d=\"e f\" g/>", "(a{b=c,d=\"e f\"})"},
      {"<a b=c/><n>t</n>", "(a{b=c} n't')"},
      {"<a x=\"1\"/>text", "'text'(a{x=\"1\"})"},
      {"<a>1 &lt; 2 &amp; 3</a>", "(a'1 < 2 & 3')"},
      {"<a>&lt;b&gt;</a>", "(a'<b>')"},
      {"<a>&#233;</a>", "(a'\xE9')"},
      {"<a>&#195;&#169;</a>", "(a'\xC3\xA9')"},
      // A reference above 255 is its character; a hexadecimal one its byte.
      {"<a>&#8364;</a>", "(a'\xE2\x82\xAC')"},
      {"<a>&#x41;B</a>", "(a'AB')"},
      {"<a>&#65 no semicolon</a>", "(a'&#65 no semicolon')"},
      {"<a>&quot;&apos;&bogus;</a>", "(a'\"'&bogus;')"},
      {"<a><b></c>text</a>", "(a'text'(b))"},
      {"<?xml version=\"1.0\"?><r/>", "(?xml{version=\"1.0\"} r)"},
      {"<!DOCTYPE html><r>x</r>", "(!DOCTYPE r'x')"},
      {"<!-- note k=v --><r>x</r>", "(!--{k=v} r'x')"},
      {"<a>'single' quotes</a>", "(a''single' quotes')"},
      {"<a>\"\"</a><b>kept</b>", "(a b'kept')"},
      {"<a x=\"\"/>", "(a{x=\"\"})"},
      {"<a x=\"<>=\">t</a>", "(a{x=\"<>=\"}'t')"},
      {"<a>\"<b>\"</a>", "(a'<b>')"},
      {"<a>\xC3\xA9t\xC3\xA9</a>", "(a'\xC3\xA9t\xC3\xA9')"},
      {"<a x=1 y z=2>", "(a{x=1,z=2})"},
      // A single quote is a letter: a value that begins with one is a bare
      // word up to a blank, and what follows it is read on as attributes.
      {"<a x='1'/>", "(a{x='1'})"},
      {"<l><goal object='90s amount=\"4\"/><time>7</time></l>",
       "(l(goal{object='90s,amount=\"4\"} time'7'))"},
      {"<a x='say \"hi\"' y=\"it's\"/>", "(a{x='say,y=\"it's\"})"},
      {"<a x='b c=d>e'>t</a>", "(a{x='b,c=d}'e' > t')"},
      {"<a x='&apos;q&apos;' y=''/>", "(a{x=''q'',y=''})"},
      {"<a x = 'spaced' />", "(a{x='spaced'})"},
      {"<a x=it's/>", "(a{x=it's})"},
      {"<a x='unterminated", "(a{x='unterminated})"},
      // Stray or unterminated markup.
      {"", ""},
      {"plain words", "'plain words'"},
      {"<a", "(a)"},
      {"<a x=", "(a)"},
      {"<a x=\"unterminated", "(a{x=\"unterminated\"})"},
      {"<a><b><c>deep", "(a(b(c'deep')))"},
      {"</x><a/>", ""},
      {"<a></a></b><c/>", "(a)"},
      {"<>", ""},
      {"<a>>=</a>", "(a'> =')"},
      // Bytes that are not UTF-8 are read as written, never taking the
      // markup after them.
      {"<a>caf\xE9</a><b>\xF0</b>", "(a'caf\xE9' b'\xF0')"},
      {"<a x=\"\xC3\"/>", "(a{x=\"\xC3\"})"},
      // A declaration is read to its ">", its internal subset included; a
      // comment ends at its first ">" like any tag.
      {"<!DOCTYPE l [ <!ELEMENT l ANY> <!ATTLIST l a CDATA 'x>'> ]><l>x</l>", "(!DOCTYPE l'x')"},
      {"<a><!-- <b> and > c --> t</a>", "(a'and > c -- > t'(!--))"},
      {"<s><!-- tuning ><v>1</v><w>2</w></s>", "(s(!-- v'1' w'2'))"},
      {"<a><!--x-->t<!---->u</a>", "(a't u'(!--x-- !----))"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseAndDump(c.input), c.tree) << c.input;
  }
}

TEST(XmlParse, EndOfInputInsideAMultiByteCharacterAddsOnlyTheBytesPresent) {
  EXPECT_EQ(ParseAndDump("<a>x\xE2\x82"), "(a'x\xE2\x82')");
}

TEST(XmlParse, LoadingTwiceAppendsASecondSetOfChildren) {
  TXmlNode document;
  document.LoadString("<a/>");
  document.LoadString("<b/>");
  EXPECT_EQ(DumpXml(document), "(a b)");
}

struct TokenCase {
  const char* input;
  const char* tokens;  // each token between brackets, quoted ones marked with "q"
};

TEST(XmlReadToken, SplitsAtWhiteSpaceAndDelimiters) {
  const TokenCase cases[] = {
      {"a b", "[a][b]"},
      {" \t\r\n\v\fword", "[word]"},
      {"a=b", "[a][=][b]"},
      {"<a>", "[<][a][>]"},
      {"\"x y<>=\"z", "q[x y<>=][z]"},
      {"a/>", "[a][/][>]"},
      {"//>", "[/][/][>]"},
      {"/>", "[/][>]"},
      {"a/ >", "[a/][>]"},
      {"&lt;x", "e[<x]"},
      {"a\"b", "[a\"b]"},
  };
  for (const auto& c : cases) {
    TGetCharString source(c.input, std::strlen(c.input));
    std::string seen;
    for (;;) {
      bool quoted = false, entityAtStart = false;
      int length = 0;
      TString token = XmlReadToken(source, quoted, length, entityAtStart);
      if (length == 0 && !quoted) break;
      if (quoted) seen += "q";
      if (entityAtStart) seen += "e";
      seen += "[" + std::string(token.CStr(), length) + "]";
    }
    EXPECT_EQ(seen, c.tokens) << c.input;
  }
}

TEST(XmlParse, TheHookIsToldWhereEveryNodesTagBegins) {
  const std::string text = "<?xml v=\"1\"?>\n<a>x <b k='<'/>\n <!-- c --><c>t</c></a><d/>";
  struct Seen : XmlReadObserver {
    std::string nodes;
    void OnNode(const TXmlNode& node, size_t offset) override {
      nodes += std::string(node.GetName().CStr()) + "@" + std::to_string(offset) + " ";
    }
    void OnDeparture(XmlDeparture, size_t, std::string) override {}
    void OnDamage(size_t, std::string) override {}
  } seen;
  TXmlNode document;
  TGetCharString source(text.data(), text.size());
  XmlParse(&document, source, seen);
  EXPECT_EQ(seen.nodes, "?xml@0 a@14 b@19 !--@31 c@41 d@53 ");
  EXPECT_EQ(DumpXml(document), ParseAndDump(text));
}

// Reading stops at the element that would open one level too deep: it is
// kept, without content, and nothing after it is read.
TEST(XmlParse, NestingStopsAtTheDeepestLevelRead) {
  std::string text;
  for (size_t i = 0; i < 50000; ++i) text += "<a>";
  text += "leaf";
  auto document = std::make_unique<TXmlNode>();
  document->LoadString(text.data(), text.size());
  const TXmlNode* node = document.get();
  size_t levels = 0;
  while (node->HasChildren()) {
    node = node->GetChild(0);
    ++levels;
  }
  EXPECT_EQ(levels, kMaxXmlDepth + 1);
  EXPECT_EQ(node->GetTextLength(), 0);
}

}  // namespace
