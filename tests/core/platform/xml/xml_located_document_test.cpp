/*
 * Checks an XML reader that accepts loosely written documents and reports, with line and column,
 * where a text departs from well-formed XML or is damaged. Each case builds a fresh
 * TXmlLocatedDocument and calls LoadText before asking for anything else. The large table compares
 * three results for each text: the tree as DumpXml prints it, the list of departures, and the
 * damage, if there is any. The later tests check that elements and faults are placed by the same
 * count, and that the XML files under the sample's assets folder give no report.
 */
#include "core/platform/xml/xml_located_document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "xml_test_util.h"

namespace {

// Puts a fault into one line of text, such as "1:8 </l> closes no element", so that place and
// wording are compared together and a failed test shows both.
std::string Placed(const TXmlFault& fault) {
  return std::to_string(fault.at.line) + ":" + std::to_string(fault.at.column) + " " +
         fault.reason.CStr();
}

// One text with the three things expected of it. Departures and damage are independent: a text may
// have neither, either or both, as the quote left open over markup does.
struct ReadingCase {
  const char* label;
  // A std::string, not a C string, because one case holds a NUL byte, which the explicit length of
  // 17 keeps in the text.
  std::string text;
  // An element is its name, its attributes in braces, its text in single quotes and its children
  // in parentheses: "(l{a=1,b=2}'x'(m{c=3}))" is an l with two attributes, the text x and a child
  // m. Attribute values keep the quotes they were written with, so a bare value shows as a=1 and a
  // quoted one as a="1". Text outside the top element stands before the first parenthesis.
  const char* tree;                     // DumpXml of the document
  // Repeats are not listed: with a=1, b=2 and c=3 all unquoted, only the value of a is reported.
  // Adding a second fault of the same kind to a case therefore adds no entry here.
  std::vector<std::string> departures;  // "line:column reason", in the text's order
  // At most one damage is expected for a text, while departures form a list. A null pointer is
  // compared as "none".
  const char* damage;                   // "line:column reason", or null
};

// What the reader makes of a text, and what it says of the forms well-formed
// XML would not allow: read as their authors meant them (a departure), or
// read as something else than they say, or cut short (damage).
TEST(TXmlLocatedDocument, ReadsEachFormAndSaysWhereTheTextDeparts) {
  // Columns start at 1 and count characters. In the bare values case the l tag takes columns 1 to
  // 3, "<goal " 4 to 9, "object" 10 to 15 and '=' 16, so the value is reported at 17. Declared
  // single-byte texts are converted in the tree but counted as written: after the two Latin-1
  // signs the '&' is at column 14, though each sign becomes two bytes. In the mixed windows-1252
  // case the bytes E2 80 9C are read one by one, as three characters that take two, three and two
  // bytes in UTF-8.
  const ReadingCase cases[] = {
      {"a sound document",
       "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!DOCTYPE l [ <!ELEMENT l ANY> <!ATTLIST l a CDATA "
       "#IMPLIED> ]>\n<!-- a comment -->\n<l a='1' b=\"it's\">x &amp; y &#233;<e/></l>\n",
       "'\xEF\xBB\xBF'(?xml{version=\"1.0\"} !DOCTYPE !-- l{a='1',b=\"it's\"}'x & y \xE9'(e))",
       {"4:6 the value of the attribute 'a' begins with a single quote, which is read as part of "
        "it (only double quotes enclose a value)"},
       nullptr},
      // A single quote is a letter: the value runs to the blank, and the
      // attributes and elements after it are read as written.
      {"single quotes, each kind once",
       "<l><goal object='90s amount=\"4\"/><time>7</time><m n='x'/></l>",
       "(l(goal{object='90s,amount=\"4\"} time'7' m{n='x'}))",
       {"1:17 the value of the attribute 'object' begins with a single quote, which is read as "
        "part of it (only double quotes enclose a value)"},
       nullptr},
      // End-of-file marks after the document are nobody's fault.
      {"a NUL after the document",
       std::string("<l><b>x</b></l>\n\0", 17),
       "(l(b'x'))",
       {},
       nullptr},
      {"DOS end-of-file bytes after the document",
       "<l><b>x</b></l>\r\n\x1A\x1A",
       "'\x1A\x1A'(l(b'x'))",
       {},
       nullptr},
      {"bare values",
       "<l><goal object=ruby amount=10/></l>",
       "(l(goal{object=ruby,amount=10}))",
       {"1:17 the value of the attribute 'object' is not quoted; it is read as written"},
       nullptr},
      {"a bare ampersand",
       "<l><b>rock&roll.png</b></l>",
       "(l(b'rock&roll.png'))",
       {"1:11 an '&' that begins no known entity; it is read as written"},
       nullptr},
      {"an attribute twice",
       "<l><goal object=\"a\" object=\"b\"/></l>",
       "(l(goal{object=\"a\",object=\"b\"}))",
       {"1:28 the attribute 'object' of <goal> is given again; the first value is read"},
       nullptr},
      {"Latin-1 text",
       "<l>\n<b>caf\xE9</b><c>na\xEFve x</c></l>",
       "(l(b'caf\xE9' c'na\xEFve x'))",
       {"2:7 a byte that is not UTF-8 text (0xE9); it is read as written"},
       nullptr},
      {"an end tag of another name",
       "<l><boardname>m</BOARDNAME></l>",
       "(l(boardname'm'))",
       {"1:16 </BOARDNAME> closes <boardname>"},
       nullptr},
      {"a value without a name",
       "<settings><vsync on>1</vsync></settings>",
       "(settings(vsync'1'))",
       {"1:18 the attribute 'on' of <vsync> has no value; it is left out"},
       nullptr},
      {"text and a second element at the top",
       "junk<l/>\n<m/>",
       "'junk'(l m)",
       {"1:1 text outside the document's element; it is left out",
        "2:1 a second element <m> at the top of the document"},
       nullptr},
      {"an end tag too many at the end",
       "<l></l></l>\n",
       "(l)",
       {"1:8 </l> closes no element"},
       nullptr},
      {"an end tag too many, then more",
       "<l></l></l>\n<m/>",
       "(l)",
       {"1:8 </l> closes no element, and the reader stops there: what follows the document's "
        "element is not read"},
       nullptr},
      {"the last end tag missing",
       "<l><b>x</b>\n",
       "(l(b'x'))",
       {"2:1 the file ends before <l> is closed; it is read as closed there"},
       nullptr},
      {"form feeds and vertical tabs",
       "<s>\f<a>1</a>\v<b>2</b><c>\"x\fy\"</c></s>",
       "(s(a'1' b'2' c'x\fy'))",
       {"1:4 a form feed (byte 0x0C) is read as a blank"},
       nullptr},
      {"references to characters",
       "<l><a>&#x41;B</a><b>&#8364;</b><c>&#0;x</c></l>",
       "(l(a'AB' b'\xE2\x82\xAC' c'x'))",
       {"1:7 the character reference '&#x41;' is read as the byte 0x41",
        "1:21 the character reference '&#8364;' is read as its character in UTF-8",
        "1:35 the character reference '&#0;' names no character; it is left out"},
       nullptr},
      {"Latin-1 text declared",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<l a=\"\xE9\">caf\xE9</l>",
       "(?xml{version=\"1.0\",encoding=\"ISO-8859-1\"} l{a=\"\xC3\xA9\"}'caf\xC3\xA9')",
       {},
       nullptr},
      // As Python's ElementTree writes its declaration.
      {"Latin-1 text declared in single quotes",
       "<?xml version='1.0' encoding='iso-8859-1'?>\n<l a=\"\xE9\">caf\xE9</l>",
       "(?xml{version='1.0',encoding='iso-8859-1'?} l{a=\"\xC3\xA9\"}'caf\xC3\xA9')",
       {},
       nullptr},
      // Its bytes 0x80 to 0x9F are characters of their own (a euro sign,
      // curly quotes); the five it leaves undefined stay as written.
      // Places count its characters, a byte each.
      {"windows-1252 text declared",
       "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<l a=\"\x80 5\">\x93"
       "caf\xE9\x94\n\x93\x81\x9D</l>",
       "(?xml{version=\"1.0\",encoding=\"windows-1252\"} l{a=\"\xE2\x82\xAC 5\"}"
       "'\xE2\x80\x9C"
       "caf\xC3\xA9\xE2\x80\x9D \xE2\x80\x9C\x81\x9D')",
       {"3:2 a byte that windows-1252 leaves undefined (0x81); it is read as written"},
       nullptr},
      // Text saved as UTF-8 throughout under a declaration copied from an
      // older file is read as UTF-8, and its declaration named; places count
      // its characters.
      {"UTF-8 text declared ISO-8859-1",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<l a=\"\xC3\xA9\">caf\xC3\xA9 &#x41;</l>",
       "(?xml{version=\"1.0\",encoding=\"ISO-8859-1\"} l{a=\"\xC3\xA9\"}'caf\xC3\xA9 A')",
       {"1:1 the document is declared ISO-8859-1, but its text is UTF-8: it is read as UTF-8 (the "
        "declaration should say UTF-8, or be left out)",
        "2:15 the character reference '&#x41;' is read as the byte 0x41"},
       nullptr},
      {"UTF-8 text declared in single quotes",
       "<?xml version='1.0' encoding='iso-8859-1'?>\n<l>caf\xC3\xA9</l>",
       "(?xml{version='1.0',encoding='iso-8859-1'?} l'caf\xC3\xA9')",
       {"1:1 the document is declared ISO-8859-1, but its text is UTF-8: it is read as UTF-8 (the "
        "declaration should say UTF-8, or be left out)"},
       nullptr},
      // Text with UTF-8 and bytes that are not: read as declared, and said;
      // blanks around the name in its quotes are none of it.
      {"UTF-8 text declared windows-1252",
       "<?xml version=\"1.0\" encoding=\" Windows-1252 \"?>\n<l>\x93\xE2\x80\x9C</l>",
       "(?xml{version=\"1.0\",encoding=\" Windows-1252 \"} "
       "l'\xE2\x80\x9C\xC3\xA2\xE2\x82\xAC\xC5\x93')",
       {"2:5 UTF-8 text in a document declared windows-1252; it is read as windows-1252, a byte a "
        "character, as declared"},
       nullptr},
      {"a place after Latin-1 signs",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<l><b>\xB0\xBD</b>a&b</l>",
       "(?xml{version=\"1.0\",encoding=\"ISO-8859-1\"} l'a&b'(b'\xC2\xB0\xC2\xBD'))",
       {"2:14 an '&' that begins no known entity; it is read as written"},
       nullptr},
      {"markup in a value",
       "<game description=\"A <u>great</u> game\"/>",
       "(game{description=\"A <u>great</u> game\"})",
       {"1:19 the value of the attribute 'description' holds markup; it is read as written"},
       nullptr},
      {"a comment that ends at a '>' of its own",
       "<s>\n<!-- tuning > <v>1</v> -->\n<w>2</w></s>",
       "(s'-- >'(!-- v'1' w'2'))",
       {"2:13 this '>' ends the comment (<!--) before it, without \"--\" before it; what follows "
        "is read as content"},
       nullptr},
      {"each kind once",
       "<l a=1 b=2><m c=3/>\xE9 \xE9</l>",
       "(l{a=1,b=2}'\xE9 \xE9'(m{c=3}))",
       {"1:6 the value of the attribute 'a' is not quoted; it is read as written",
        "1:20 a byte that is not UTF-8 text (0xE9); it is read as written"},
       nullptr},
      // Damage: cut short, binary bytes, or read as something else.
      {"cut inside a tag",
       "<l>\n  <goal object=\"a\" amo",
       "(l(goal{object=\"a\"}))",
       {},
       "2:3 the tag <goal> is not closed"},

      {"a control byte",
       "<l>a\x01</l>",
       "(l'a\x01')",
       {},
       "1:5 a control character (byte 0x01); it is read as written"},
      {"an end-of-file byte with more after it",
       "<l/>\x1A x",
       "'\x1A x'(l)",
       {"1:5 text outside the document's element; it is left out"},
       "1:5 a control character (byte 0x1A); it is read as written"},
      {"a CDATA section",
       "<l><![CDATA[<b>]]></l>",
       "(l(![CDATA[']] >'))",
       {},
       "1:4 a CDATA section, which the game's reader reads as an element, not as text"},
      {"a quote left open over markup",
       "<l><goal object=\"a amount=3/>\n<b c=\"1\"/></l>",
       "(l(goal{object=\"a amount=3/>\n<b c=\"}))",
       {"2:7 the attribute '1\"' of <goal> has no value; it is left out"},
       "1:17 the value of the attribute 'object' runs over markup: its closing quote is missing"},
      {"a quote left open",
       "<l><goal object=\"a amount=3/>\n<b/></l>",
       "(l(goal{object=\"a amount=3/>\n<b/></l>\"}))",
       {},
       "1:17 the value of the attribute 'object' is not closed"},
      {"a quote in the text",
       "<l><b>5 \"wide</b><c a=\"1\"/></l>",
       "(l(b'5 wide</b><c a= 1\" / >'))",
       {},
       "1:9 a double quote in the text runs over markup to the next double quote"},
      {"an element left open inside",
       "<l><b>x<br></b><c/></l>",
       "(l(b'x'(br c)))",
       {},
       "1:12 </b> closes the <br> inside <b>, which stays open: what follows is read inside it"},
      {"an end tag without its '>' at the end",
       "<l><b>x</b></l",
       "(l(b'x'))",
       {},
       "1:12 the end tag </l> is not closed"},
      {"an end tag before the rest",
       "</x><l/>",
       "",
       {},
       "1:1 </x> closes no element, and the reader stops there: the rest of the file is not read"},
  };
  for (const ReadingCase& c : cases) {
    // Names the case in each failure, since the expectations below are shared by the whole table.
    SCOPED_TRACE(c.label);
    TXmlLocatedDocument document;
    // The size is passed along with the pointer, so a NUL inside the text does not shorten it.
    document.LoadText(c.text.data(), c.text.size());
    EXPECT_EQ(DumpXml(document.Document()), c.tree);
    // Flattened to strings and compared as a whole list, so a missing, extra or misplaced report
    // fails the case, and so does one out of order.
    std::vector<std::string> departures;
    for (const TXmlFault& departure : document.Departures()) departures.push_back(Placed(departure));
    EXPECT_EQ(departures, c.departures);
    // Both sides fall back to "none", so an unexpected damage prints its place and reason, and a
    // missing one fails as well.
    EXPECT_EQ(document.Damage() ? Placed(*document.Damage()) : std::string("none"),
              c.damage != nullptr ? c.damage : "none");
  }
}

// Places count characters, the byte-order mark none, for the elements as
// for the faults.
TEST(TXmlLocatedDocument, ElementsAndFaultsArePlacedAlike) {
  // The mark takes no column, so the pools element starts at 1. On the second line two blanks and
  // the p tag fill columns 1 to 5 and the two-byte é only column 6, which puts the sound element
  // at 7. Its "<sound a=" takes 7 to 15, so the bare value is at 16. Counting bytes would give 8
  // and 17.
  const std::string text = "\xEF\xBB\xBF<pools>\n  <p>\xC3\xA9<sound a=1/></p></pools>";
  TXmlLocatedDocument document;
  document.LoadText(text.data(), text.size());
  // The text before the sound element is not counted as a child, so index 0 under p is the element
  // itself.
  const TXmlNode* sound = document.Root()->GetChild(0)->GetChild(0);
  EXPECT_EQ(document.PositionOf(document.Root()).column, 1);
  EXPECT_EQ(document.PositionOf(sound).line, 2);
  EXPECT_EQ(document.PositionOf(sound).column, 7);
  // Stops the test here if the list is empty, because the next check reads its first entry.
  ASSERT_EQ(document.Departures().size(), 1u);
  EXPECT_EQ(Placed(document.Departures()[0]),
            "2:16 the value of the attribute 'a' is not quoted; it is read as written");
}

}  // namespace

namespace {

// The sample game's own XML files read without a warning.
TEST(TXmlLocatedDocument, TheSampleContentReadsWithoutAWarning) {
  // Counts the files read, because a loop that finds none would otherwise pass without checking
  // anything.
  size_t files = 0;
  // Searches subfolders too, so an XML file added anywhere below this folder is checked without
  // changing the test. ENGINE_SOURCE_DIR has to be a string literal, as it is joined to the path
  // beside it.
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(ENGINE_SOURCE_DIR "/sample/assets")) {
    if (entry.path().extension() != ".xml") continue;
    SCOPED_TRACE(entry.path().string());
    const std::string text = test_support::ReadWholeFile(entry.path().string());
    TXmlLocatedDocument document;
    document.LoadText(text.data(), text.size());
    // The message is built only when the expectation fails, so front() is not called on an empty
    // list. The same holds for the damage read in the next check.
    EXPECT_TRUE(document.Departures().empty()) << Placed(document.Departures().front());
    EXPECT_FALSE(document.Damage()) << Placed(*document.Damage());
    // A file that gave no element at all would have nothing to report above, so the root is
    // checked separately.
    EXPECT_NE(document.Root(), nullptr);
    ++files;
  }
  // A lower bound, so adding sample files needs no change here, while a wrong or emptied folder
  // fails.
  EXPECT_GE(files, 5u);
}

}  // namespace
