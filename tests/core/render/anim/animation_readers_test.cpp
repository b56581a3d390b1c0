/*
 * Checks the two readers that fill a TAnimationData: one takes an XML document that remembers
 * where its elements stood, the other the bytes of an ".anm" file. XML cases are written as text
 * and go through a located document loaded under the animation's own rules, which keep a script as
 * it was typed. Binary cases are put together field by field with a small writer, whose order of
 * calls is the order of the fields in the file. Both readers answer with a bool and can give a
 * reason for a failure; a script that had to be read folded is reported separately and is no
 * failure.
 */
#include "core/render/anim/animation_readers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/xml/xml_located_document.h"

namespace {

// Builds ".anm" bytes field by field.
class AnmWriter {
 public:
  // A tag is four characters with no length and no terminator, so the argument must have at least
  // four.
  AnmWriter& Tag(const char* tag) {
    mBytes.insert(mBytes.end(), tag, tag + 4);
    return *this;
  }
  AnmWriter& Int(int32_t value) { return Raw(&value); }
  AnmWriter& Float(float value) { return Raw(&value); }
  // The length goes first as four bytes and no terminator follows; an empty string is therefore
  // four zero bytes.
  AnmWriter& String(const std::string& text) {
    Int(static_cast<int32_t>(text.size()));
    mBytes.insert(mBytes.end(), text.begin(), text.end());
    return *this;
  }
  // A header up to and including the frame count.
  AnmWriter& Header(int32_t version, int32_t frames) {
    Tag("ANIM").Int(0).Int(version).String("walk").String("src");
    Tag("IMGN").Int(1).Int(2).Int(64).Int(32);
    // Version 1 has four more floats here, between the image size and the image name. If they were
    // left out for version 1, the name's length would be read from the wrong place.
    if (version == 1) Float(0).Float(0).Float(0).Float(0);
    return String("sheet.png").String("").Tag("FRMS").Int(frames);
  }
  // A frame record without anchors.
  AnmWriter& Frame(int32_t version, int32_t x, float alpha) {
    // A version 2 record from here takes 61 bytes: 24 for six integers, 4 for alpha, 24 for the
    // transform, 5 for the name "f" and 4 for the anchor count. The refusal cases below rely on
    // that size.
    Int(3).Int(4).Int(x).Int(0).Int(16).Int(8);
    // Version 1 has no alpha in its frames, so the argument is dropped there.
    if (version > 1) Float(alpha);
    for (int i = 0; i < 6; ++i) Float(static_cast<float>(i));
    return String("f").Int(0);
  }
  const std::vector<uint8_t>& Bytes() const { return mBytes; }

 private:
  // Copies exactly four bytes in the machine's own order, so the pointer must be to a four-byte
  // value.
  AnmWriter& Raw(const void* value) {
    const auto* bytes = static_cast<const uint8_t*>(value);
    mBytes.insert(mBytes.end(), bytes, bytes + 4);
    return *this;
  }
  std::vector<uint8_t> mBytes;
};

// The asset name is set before reading because the failure reasons quote it. Both pointers may be
// left null by a caller that does not need the reason or the script's fault.
bool ReadXml(const std::string& text, TAnimationData& data, std::string* why = nullptr,
             std::optional<TXmlFault>* scriptFault = nullptr) {
  TXmlLocatedDocument document(AnimationXmlRules());
  document.LoadText(text.data(), text.size());
  data.assetName = "anim/walk";
  return ReadAnimationXml(document, data, why, scriptFault);
}

TEST(AnimationXml, FramesInheritRegistrationAndTransformFromTheirPredecessor) {
  TAnimationData data;
  ASSERT_TRUE(ReadXml(R"(<sequence name="walk" source="s">
      <img name="sheet.png" mask="sheet_m.png" w="64" h="32"/>
      <framelist>
        <frame x="0" y="0" w="10" h="20"/>
        <frame x="10" y="0" w="30" h="5" regx="4" regy="5" xform="1 2 3" alpha="0.5">
          <anchor name="hand" x="7" y="8"/><anchor name="foot" x="1" y="2"/>
        </frame>
        <note/>
        <frame x="40" y="0" w="12" h="12"/>
      </framelist>
      <script luascript="function DoAnim() end"/>
    </sequence>)",
                      data));
  // The <note/> between the frames is passed over: it neither counts as a frame nor breaks the
  // inheritance from the one before it.
  ASSERT_EQ(data.FrameCount(), 3);
  const TAnimationFrame& first = data.frames[0];
  EXPECT_EQ(first.registrationX, 0);
  EXPECT_FALSE(first.HasTransform());
  EXPECT_EQ(first.alpha, 1.0f);
  const TAnimationFrame& second = data.frames[1];
  EXPECT_EQ(second.registrationX, 4);
  EXPECT_EQ(second.alpha, 0.5f);
  EXPECT_EQ(second.transform[0], 1.0f);
  EXPECT_EQ(second.transform[2], 3.0f);
  // The xform attribute gives three of the six values, so the last three stay at what the frame
  // started with, here 0.
  EXPECT_EQ(second.transform[3], 0.0f) << "values not given keep what they held";
  ASSERT_EQ(second.anchors.size(), 2u);
  EXPECT_STREQ(second.anchors[1].name.CStr(), "foot");
  // This frame gives neither registration nor xform, so 4, 5 and the transform come from the
  // second frame.
  const TAnimationFrame& third = data.frames[2];
  EXPECT_EQ(third.registrationX, 4);
  EXPECT_EQ(third.registrationY, 5);
  EXPECT_EQ(third.transform[1], 2.0f);
  // Width and height are kept as separate maxima: 30 is from the second frame and 20 from the
  // first, so no single frame need have this size.
  EXPECT_EQ(data.largestFrameWidth, 30);
  EXPECT_EQ(data.largestFrameHeight, 20);
  EXPECT_STREQ(data.imageFile.CStr(), "sheet.png");
  EXPECT_STREQ(data.maskFile.CStr(), "sheet_m.png");
  EXPECT_STREQ(data.script.CStr(), "function DoAnim() end");
}

TEST(AnimationXml, MissingPartsFailButStillGetAScript) {
  struct Case {
    const char* label;
    const char* text;
    const char* why;
  } cases[] = {
      {"no sequence", "<other/>", "Animation anim/walk does not contain a sequence node"},
      {"no img", R"(<sequence><framelist><frame w="1"/></framelist></sequence>)",
       "Animation anim/walk does not contain an img node"},
      {"no framelist", R"(<sequence><img name="a.png"/></sequence>)",
       "Animation anim/walk does not contain a framelist node"},
      {"no frames", R"(<sequence><img name="a.png"/><framelist><x/></framelist></sequence>)",
       "Animation anim/walk does not contain any frames!"},
  };
  for (const Case& c : cases) {
    TAnimationData data;
    std::string why;
    EXPECT_FALSE(ReadXml(c.text, data, &why)) << c.label;
    // No frames are left behind on failure, even in the case without an image, whose frame list
    // does hold a frame.
    EXPECT_TRUE(data.frames.empty()) << c.label;
    EXPECT_EQ(why, c.why);
  }
  TAnimationData data;
  ReadXml(R"(<sequence><framelist><frame w="1"/></framelist></sequence>)", data);
  // Even a failed read leaves a script that can run. It has the delay but no frames line, as there
  // are no frames to list.
  EXPECT_STREQ(data.script.CStr(), "function DoAnim()\n    delay(60);\nend\n");
}

// The script is Lua as its author wrote it: line breaks, runs of blanks and
// double quotes kept, so that a "--" comment ends at its line and "==",
// "~=" and strings read as written; entities and references are decoded,
// line ends made line feeds, single-byte text turned into UTF-8. Where the
// element holds markup or has no end tag, the text is read folded, as
// other element text is, and that is said with the element's place.
TEST(AnimationXml, TheScriptIsReadAsWritten) {
  // The length of this string matters for one expected place: "<sequence>" has 10 characters and
  // this has 56, so a <script> right after them begins at column 67, counted from 1.
  const std::string frames = "<img name=\"a.png\"/><framelist><frame w=\"1\"/></framelist>";
  const struct {
    const char* label;
    std::string text;
    const char* script;
    const char* fault;  // "line:column reason", or null
  } cases[] = {
      {"comments, comparisons and strings",
       "<sequence>" + frames +
           "<script>\n-- turns the gem\nfunction DoAnim()\n  if a == nil and b ~= 2 then s = "
           "\"two  blanks\" end\nend\n</script></sequence>",
       "\n-- turns the gem\nfunction DoAnim()\n  if a == nil and b ~= 2 then s = \"two  blanks\" "
       "end\nend\n",
       nullptr},
      {"entities, references and CR LF",
       "<sequence>" + frames +
           "<script>if a &lt; b then\r\n  s = 'x&amp;y&#65;'\r\nend</script>"
           "</sequence>",
       "if a < b then\n  s = 'x&yA'\nend", nullptr},
      {"the luascript attribute before the text",
       "<sequence>" + frames + "<script luascript=\"f = 1\">g = 2</script></sequence>", "f = 1",
       nullptr},
      {"Latin-1 declared",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<sequence>" + frames +
           "<script>s = \"caf\xE9\"</script></sequence>",
       "s = \"caf\xC3\xA9\"", nullptr},
      {"markup inside",
       "<sequence>" + frames +
           "\n<script>\n-- a note\nf = 1 <!-- old --> g = \"a  b\"</script>"
           "</sequence>",
       "-- a note f = 1 g = \"a b\"",
       "2:1 the <script> of the animation holds markup (<!-->), so its text is read as other "
       "element text is: line breaks and runs of blanks become single blanks (write a '<' in a "
       "script as '&lt;')"},
      {"an empty element", "<sequence>" + frames + "<script/></sequence>", "", nullptr},
      {"no end tag", "<sequence>" + frames + "<script>f = 1\n  g = 2", "f = 1 g = 2",
       "1:67 the <script> of the animation has no end tag, so its text is read as other element "
       "text is: line breaks and runs of blanks become single blanks (write a '<' in a script as "
       "'&lt;')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TAnimationData data;
    std::optional<TXmlFault> fault;
    // Reading succeeds in all of these cases, also where a fault is given: the folded script is
    // still used, and the fault just tells the author what happened to it.
    EXPECT_TRUE(ReadXml(c.text, data, nullptr, &fault));
    EXPECT_EQ(std::string(data.script.CStr()), c.script);
    // An absent fault is turned into "none" so that one comparison covers both an unexpected fault
    // and a missing one.
    EXPECT_EQ(fault ? std::to_string(fault->at.line) + ":" + std::to_string(fault->at.column) +
                          " " + fault->reason.CStr()
                    : std::string("none"),
              c.fault != nullptr ? c.fault : "none");
  }
}

// Inside <script> a double quote is Lua's wherever it stands: a string that
// opens or closes beside a blank is no quoted XML text, which would run on
// over the end tag and the frames after it. Each script comes back byte for
// byte, and the document around it reads as it would without the script.
TEST(AnimationXml, EveryQuoteOfAScriptComesBackAsWritten) {
  const auto check = [](const std::string& script) {
    const std::string text =
        "<sequence name=\"a b\"><img name=\"a.png\"/>\n<script>" + script +
        "</script>\n<framelist><frame w=\"1\"/><frame w=\"2\"/></framelist></sequence>\n";
    // The document is built here rather than through ReadXml because the checks after the read
    // still need it, for its damage and for the places of its end tags.
    TXmlLocatedDocument document(AnimationXmlRules());
    document.LoadText(text.data(), text.size());
    TAnimationData data;
    std::optional<TXmlFault> fault;
    EXPECT_TRUE(ReadAnimationXml(document, data, nullptr, &fault));
    // Built with the explicit length so that the whole script is compared, not just the part up to
    // a zero byte.
    EXPECT_EQ(std::string(data.script.CStr(), data.script.Length()), script);
    EXPECT_FALSE(fault.has_value());
    // The reason is read from an empty optional if there is no damage, but the streamed part is
    // evaluated just when the expectation fails.
    EXPECT_FALSE(document.Damage().has_value()) << document.Damage()->reason.CStr();
    EXPECT_EQ(data.FrameCount(), 2) << "the frames after the script";
    EXPECT_STREQ(data.sequenceName.CStr(), "a b") << "a quoted value elsewhere is XML's";
    const TXmlNode* sequence = document.Document().FindChild("sequence");
    ASSERT_NE(sequence, nullptr);
    // A quote that ran on over the end tags would leave the sequence unclosed or closed by another
    // name, even if the script itself looked right.
    const std::optional<TXmlClose> close = document.CloseOf(sequence);
    ASSERT_TRUE(close.has_value()) << "</sequence> closes the sequence";
    EXPECT_STREQ(close->endName.CStr(), "sequence");
    EXPECT_EQ(close->at.line, 3 + std::count(script.begin(), script.end(), '\n'));
  };
  const struct {
    const char* label;
    const char* script;
  } cases[] = {
      {"a literal that closes after a blank", "function DoAnim()\n  print(\"Frame \" .. n)\nend\n"},
      {"one that opens after a blank", "s = \"x\" .. y\nt = \"a\"\n"},
      {"one that opens and closes beside blanks",
       "label.SetText(\"Score: \" .. s .. \" of \" .. t)"},
      {"single quotes around double ones", "s = ' \"a\" ' .. 'b \" c'\n"},
      {"a long string", "s = [[ say \"hi\n \" ]] .. [==[ \" ]==]\n"},
      {"an escaped quote", "s = \"a \\\" b\" .. \" \\\"\"\n"},
      {"a quote in a comment", "-- don't say \"hi\nf = 1 --[[ \" ]] g = 2\n"},
      {"quotes against the tags", "\"s\" .. x .. \" \""},
      {"comparisons beside quotes", "if s == \">\" or t ~= \" = \" then f() end"},
      {"line breaks inside a string's line", "s = \"a\" ..\n  \" b\" ..\n\n  \"c \""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    check(c.script);
  }
  // One double quote at every place of a line, the line between others.
  const std::string line = "  label.SetText(\"Score: \" .. s) -- shown";
  // The bound includes the end of the line, which gives 41 places for its 40 characters. The line
  // already has a pair of quotes, so the added one always leaves a quote without a partner.
  for (size_t at = 0; at <= line.size(); ++at) {
    SCOPED_TRACE("a quote at " + std::to_string(at));
    check("function Show(s)\n" + line.substr(0, at) + "\"" + line.substr(at) + "\nend\n");
  }
}

TEST(AnimationDefaultScript, ListsEveryFrameNumber) {
  TAnimationData data;
  data.frames.resize(3);
  data.MakeDefaultScript();
  EXPECT_STREQ(data.script.CStr(), "function DoAnim()\n    delay(60);\n    frames{1,2,3};\nend\n");
  // The script is made anew from the current frame count, replacing the one before; the numbers
  // begin at 1, although the frames are indexed from 0.
  data.frames.resize(1);
  data.MakeDefaultScript();
  EXPECT_STREQ(data.script.CStr(), "function DoAnim()\n    delay(60);\n    frames{1};\nend\n");
}

TEST(AnimationAnm, VersionsDifferInTheImageFloatsAndTheFrameAlpha) {
  for (int32_t version : {1, 2}) {
    AnmWriter file;
    // For version 1 the two alphas passed here never reach the file, which is why the check below
    // expects 1 there and 0.75 for version 2.
    file.Header(version, 2).Frame(version, 0, 0.25f).Frame(version, 16, 0.75f);
    TAnimationData data;
    ASSERT_TRUE(ReadAnimationAnm(file.Bytes(), data)) << "version " << version;
    ASSERT_EQ(data.FrameCount(), 2);
    EXPECT_STREQ(data.sequenceName.CStr(), "walk");
    EXPECT_STREQ(data.imageFile.CStr(), "sheet.png");
    EXPECT_EQ(data.imageWidth, 64);
    EXPECT_EQ(data.frames[1].x, 16);
    EXPECT_EQ(data.frames[1].registrationY, 4);
    EXPECT_EQ(data.frames[1].alpha, version == 1 ? 1.0f : 0.75f);
    // The writer stores each transform value as its own index, so a reader that is one field off
    // would show here at once.
    EXPECT_EQ(data.frames[1].transform[5], 5.0f);
    EXPECT_STREQ(data.script.CStr(), "function DoAnim()\n    delay(60);\n    frames{1,2};\nend\n")
        << "a file that ends after the frames gets the default script";
  }
}

TEST(AnimationAnm, AScriptChunkAndAnchorsAreRead) {
  AnmWriter file;
  // The frame is written by hand because the writer's own frame ends with an anchor count of 0.
  // These six integers are registration, position and size, and the 1 is alpha.
  file.Header(2, 1).Int(0).Int(0).Int(0).Int(0).Int(8).Int(8).Float(1);
  for (int i = 0; i < 6; ++i) file.Float(0);
  // After the name and the count of 2, an anchor is x, y and then its name, which may be empty as
  // the second one shows.
  file.String("only").Int(2).Int(5).Int(6).String("tip").Int(7).Int(8).String("");
  file.Tag("SCRP").String("function DoAnim() frames{1}; end");
  TAnimationData data;
  ASSERT_TRUE(ReadAnimationAnm(file.Bytes(), data));
  ASSERT_EQ(data.frames[0].anchors.size(), 2u);
  EXPECT_STREQ(data.frames[0].anchors[0].name.CStr(), "tip");
  EXPECT_EQ(data.frames[0].anchors[1].y, 8);
  EXPECT_STREQ(data.script.CStr(), "function DoAnim() frames{1}; end");
}

// Counts and lengths beyond the data, and wrong chunks, are refused with a
// reason for the file's report.
TEST(AnimationAnm, CountsAndLengthsBeyondTheDataAreRefused) {
  // A sound file of 133 bytes: 72 up to and including the frame count, then one frame of 61. The
  // two cut cases shorten it, and the last lines check that it is accepted whole.
  const std::vector<uint8_t> good = [] {
    AnmWriter file;
    file.Header(2, 1).Frame(2, 0, 1.0f);
    return file.Bytes();
  }();
  struct Case {
    const char* label;
    std::vector<uint8_t> bytes;
    const char* why;
  } cases[] = {
      {"wrong first tag",
       [] {
         AnmWriter f;
         f.Tag("ANIX");
         return f.Bytes();
       }(),
       "the animation file does not begin with its \"ANIM\" chunk"},
      {"a billion frames",
       [] {
         AnmWriter f;
         // The header ends with the frame count, so nothing follows it and the reason speaks of 0
         // remaining bytes.
         f.Header(2, 1000000000);
         return f.Bytes();
       }(),
       "the animation file declares 1000000000 frames, more than its remaining 0 bytes can hold"},
      {"0x7FFFFFFF frames",
       [] {
         AnmWriter f;
         // One real frame follows, so the count must be weighed against the bytes left, not just
         // against an empty rest.
         f.Header(2, 0x7FFFFFFF).Frame(2, 0, 1.0f);
         return f.Bytes();
       }(),
       "the animation file declares 2147483647 frames, more than its remaining 61 bytes can "
       "hold"},
      {"huge string",
       [] {
         AnmWriter f;
         // The length belongs to the first string of the chunk, and no text follows it, so it must
         // be refused before memory for 2 GB is asked for.
         f.Tag("ANIM").Int(0).Int(2).Int(0x7FFFFFFF);
         return f.Bytes();
       }(),
       "the animation file is cut short in its \"ANIM\" chunk"},
      {"no image chunk",
       [] {
         AnmWriter f;
         f.Tag("ANIM").Int(0).Int(2).String("walk").String("src").Tag("FRMS");
         return f.Bytes();
       }(),
       "the animation file has no \"IMGN\" chunk after \"ANIM\""},
      {"huge anchor count",
       [] {
         AnmWriter f;
         f.Header(2, 1).Int(0).Int(0).Int(0).Int(0).Int(8).Int(8).Float(1);
         for (int i = 0; i < 6; ++i) f.Float(0);
         // An anchor takes at least 12 bytes, and 12 times 0x40000000 is 3 times 2^32, which is 0
         // in 32 bits. A size check made in 32-bit arithmetic would let this count through.
         f.String("x").Int(0x40000000);
         return f.Bytes();
       }(),
       "the animation file is cut short in frame 1 of its 1"},
      {"cut inside a frame", std::vector<uint8_t>(good.begin(), good.end() - 6),
       "the animation file declares 1 frame, more than its remaining 55 bytes can hold"},
      {"cut in its header", std::vector<uint8_t>(good.begin(), good.begin() + 40),
       "the animation file is cut short in its \"IMGN\" chunk"},
  };
  // The file cut inside its frame is refused at the count and not in the frame: a version 2 frame
  // needs at least 60 bytes, with an empty name, and 55 are left.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TAnimationData data;
    std::string why;
    EXPECT_FALSE(ReadAnimationAnm(c.bytes, data, &why));
    EXPECT_EQ(why, c.why);
    // Also holds for the anchor case, which fails after the frame count was accepted and part of a
    // frame was read.
    EXPECT_TRUE(data.frames.empty());
  }
  TAnimationData data;
  std::string why;
  EXPECT_TRUE(ReadAnimationAnm(good, data, &why));
  // The reason stays as it was on success, so a caller can tell by the empty text that there is
  // nothing to report.
  EXPECT_EQ(why, "");
}

}  // namespace
