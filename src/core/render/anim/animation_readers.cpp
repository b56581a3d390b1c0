/*
 * Turns the two forms of animation file, an XML tree and a chunked binary, into the same
 * TAnimationData. The XML reader lets a frame take a missing registration point or transform from
 * the frame before it; the binary reader moves a bounds-checked cursor through the ANIM, IMGN,
 * FRMS and optional SCRP chunks in that fixed order. Both fill the caller's data in place, so a
 * failed read can leave some fields set. When no script is given, the data builds a default one
 * from its frames, which is why the frames are read first.
 */
#include "core/render/anim/animation_readers.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "core/platform/text/string.h"
#include "core/platform/xml/xmlnode.h"

namespace {

// ---- XML

size_t CountChildren(const TXmlNode& node, const char* name) {
  // Only direct children count. Callers use the number to reserve storage before a second pass
  // fills it.
  size_t count = 0;
  for (size_t i = 0; i < node.GetChildCount(); ++i) {
    if (node.GetChild(i)->GetName() == name) ++count;
  }
  return count;
}

// Up to six numbers separated by single blanks, from the start of the text:
// each is read where the previous blank left off, until the text or the six
// values end. Values not given keep what they held.
void ReadTransform(const TString& text, float (&transform)[6]) {
  // For "1 0 0 1 5" the blanks at 1, 3, 5 and 7 start the next reads at 2, 4, 6 and 8; no blank
  // follows the fifth number, so the sixth value is left as it was.
  unsigned position = 0;
  for (float& value : transform) {
    if (position >= text.Length()) return;
    value = text.Substr(position).ToFloat();
    const int blank = text.FindChar(' ', 0, position);
    if (blank < 0) return;
    position = static_cast<unsigned>(blank) + 1;
  }
}

void ReadFrame(const TXmlNode& node, const TAnimationFrame* previous, TAnimationFrame& frame) {
  frame.x = node.GetAttribute("x").ToInt();
  frame.y = node.GetAttribute("y").ToInt();
  frame.w = node.GetAttribute("w").ToInt();
  frame.h = node.GetAttribute("h").ToInt();
  frame.name = node.GetAttribute("name");
  const TString alpha = node.GetAttribute("alpha");
  // Alpha is not inherited: a frame that gives none is opaque, whatever the frame before it had.
  frame.alpha = alpha.IsEmpty() ? 1.0f : alpha.ToFloat();
  // The presence of regx decides for both coordinates: without it, both come from the previous
  // frame. A first frame without regx stays at (0, 0).
  if (!node.GetAttribute("regx").IsEmpty()) {
    frame.registrationX = node.GetAttribute("regx").ToInt();
    frame.registrationY = node.GetAttribute("regy").ToInt();
  } else if (previous) {
    frame.registrationX = previous->registrationX;
    frame.registrationY = previous->registrationY;
  }
  const TString xform = node.GetAttribute("xform");
  if (xform.IsEmpty()) {
    // The mark for "no transform" is copied too, so a run of frames without xform stays
    // untransformed until one of them gives it.
    if (previous) std::memcpy(frame.transform, previous->transform, sizeof frame.transform);
  } else {
    // Values missing at the end of the text stay at the new frame's default of 0; they are not
    // taken from the previous frame.
    ReadTransform(xform, frame.transform);
  }
  frame.anchors.reserve(CountChildren(node, "anchor"));
  for (size_t i = 0; i < node.GetChildCount(); ++i) {
    const TXmlNode& child = *node.GetChild(i);
    if (child.GetName() != "anchor") continue;
    frame.anchors.push_back({child.GetAttribute("name"), child.GetAttribute("x").ToInt(),
                             child.GetAttribute("y").ToInt()});
  }
}

// ---- .anm

// A reader over the file's bytes that refuses to read past their end.
class AnmCursor {
 public:
  // The cursor holds only a view, so the bytes must outlive it.
  explicit AnmCursor(std::span<const uint8_t> bytes) : mBytes(bytes) {}

  // The position never passes the end, since each read checks the room before it advances, so this
  // cannot wrap.
  size_t Remaining() const { return mBytes.size() - mPosition; }
  // Moves on only after a match, so a caller can test for an optional chunk and continue from the
  // same place.
  bool Tag(const char* tag) {
    if (Remaining() < 4 || std::memcmp(mBytes.data() + mPosition, tag, 4) != 0) return false;
    mPosition += 4;
    return true;
  }
  bool Int(int32_t& out) {
    uint32_t value;
    if (!Raw(&value)) return false;
    out = static_cast<int32_t>(value);
    return true;
  }
  bool Float(float& out) { return Raw(&out); }
  bool Skip(size_t count) {
    if (Remaining() < count) return false;
    mPosition += count;
    return true;
  }
  // An i32 length and that many bytes; a length of 0 or less is an empty
  // string with no bytes.
  bool String(TString& out) {
    // A failure further down does not give the four length bytes back, so a caller has to stop
    // reading once this returns false.
    int32_t length;
    if (!Int(length)) return false;
    if (length <= 0) {
      out = TString();
      return true;
    }
    // The length is positive by now, so the cast keeps its value. A length of 1000 with 20 bytes
    // left is refused before anything is copied.
    if (Remaining() < static_cast<size_t>(length)) return false;
    out = TString();
    out.Append(reinterpret_cast<const char*>(mBytes.data() + mPosition), length);
    mPosition += static_cast<size_t>(length);
    return true;
  }

 private:
  // Copies bytes instead of casting the pointer, because strings of any length come before a value
  // and it may start at an unaligned address.
  template <class T>
  bool Raw(T* out) {
    static_assert(sizeof(T) == 4);
    if (Remaining() < 4) return false;
    // Little-endian on disk and in memory.
    std::memcpy(out, mBytes.data() + mPosition, 4);
    mPosition += 4;
    return true;
  }

  std::span<const uint8_t> mBytes;
  size_t mPosition = 0;
};

// The fewest bytes a frame record takes: six i32, the alpha (after version
// 1), six floats, an empty name and no anchors.
size_t SmallestFrameRecord(int32_t version) {
  // Comes to 56 bytes up to version 1 and 60 above it. It must stay a true minimum: a larger
  // figure would refuse files that are whole.
  return 6 * 4 + (version > 1 ? 4 : 0) + 6 * 4 + 4 + 4;
}
// An anchor: two i32 and an empty name.
constexpr size_t kSmallestAnchorRecord = 12;

// The order of the reads is the layout of the record, registration point before rectangle, so
// moving one would misread everything after it.
bool ReadAnmFrame(AnmCursor& in, int32_t version, TAnimationFrame& frame) {
  if (!in.Int(frame.registrationX) || !in.Int(frame.registrationY) || !in.Int(frame.x) ||
      !in.Int(frame.y) || !in.Int(frame.w) || !in.Int(frame.h)) {
    return false;
  }
  // Up to version 1 no alpha is stored, and the frame keeps its default of 1.
  if (version > 1 && !in.Float(frame.alpha)) return false;
  // All six floats are stored for every frame; HasTransform later tells from the first one whether
  // they count.
  for (float& value : frame.transform) {
    if (!in.Float(value)) return false;
  }
  int32_t anchorCount;
  if (!in.String(frame.name) || !in.Int(anchorCount)) return false;
  if (anchorCount > 0) {
    // Checked before the resize, so a damaged count cannot ask for memory the file could never
    // fill: with 100 bytes left, at most 8 anchors are accepted.
    if (in.Remaining() / kSmallestAnchorRecord < static_cast<size_t>(anchorCount)) return false;
    frame.anchors.resize(static_cast<size_t>(anchorCount));
    for (TAnimationAnchor& anchor : frame.anchors) {
      if (!in.Int(anchor.x) || !in.Int(anchor.y) || !in.String(anchor.name)) return false;
    }
  }
  return true;
}

}  // namespace

// A document meant for ReadAnimationXml is loaded with these rules, since that function asks for
// the script's content as written.
XmlReadRules AnimationXmlRules() { return XmlReadRules{.codeElements = {"script"}}; }

bool ReadAnimationXml(const TXmlLocatedDocument& located, TAnimationData& data, std::string* why,
                      std::optional<TXmlFault>* scriptFault) {
  const TXmlNode& document = located.Document();
  // The first missing part is the reason the read fails; the script is
  // set all the same.
  const auto missing = [&](const char* what) {
    if (why != nullptr && why->empty())
      *why = TString::Format("Animation %s %s", data.assetName.CStr(), what).CStr();
    return false;
  };
  // Without a sequence there is nowhere to look for the rest, so this is the one fault that
  // returns at once; the later ones only clear `ok`.
  const TXmlNode* sequence = document.FindChild("sequence");
  if (!sequence) return missing("does not contain a sequence node");
  data.sequenceName = sequence->GetAttribute("name");
  data.source = sequence->GetAttribute("source");
  bool ok = true;
  if (const TXmlNode* image = sequence->FindChild("img")) {
    if (!image->GetAttribute("regx").IsEmpty()) {
      data.imageRegistrationX = image->GetAttribute("regx").ToInt();
      data.imageRegistrationY = image->GetAttribute("regy").ToInt();
    }
    data.imageWidth = image->GetAttribute("w").ToInt();
    data.imageHeight = image->GetAttribute("h").ToInt();
    data.imageFile = image->GetAttribute("name");
    data.maskFile = image->GetAttribute("mask");
  } else {
    ok = missing("does not contain an img node");
  }
  // A missing img skips the frame list altogether, and the script below is still read.
  if (ok) {
    if (const TXmlNode* frameList = sequence->FindChild("framelist")) {
      const size_t count = CountChildren(*frameList, "frame");
      if (count == 0) {
        ok = missing("does not contain any frames!");
      } else {
        // Frames and largest sizes start afresh, so nothing from an earlier read into the same
        // data remains.
        data.frames.clear();
        data.frames.reserve(count);
        data.largestFrameWidth = 0;
        data.largestFrameHeight = 0;
        for (size_t i = 0; i < frameList->GetChildCount(); ++i) {
          const TXmlNode& node = *frameList->GetChild(i);
          if (node.GetName() != "frame") continue;
          // The last frame stored, which passes over children of other names. ReadFrame copies
          // from it before the vector changes.
          const TAnimationFrame* previous = data.frames.empty() ? nullptr : &data.frames.back();
          TAnimationFrame frame;
          ReadFrame(node, previous, frame);
          data.Measure(frame);
          data.frames.push_back(std::move(frame));
        }
      }
    } else {
      ok = missing("does not contain a framelist node");
    }
  }
  if (const TXmlNode* script = sequence->FindChild("script")) {
    // The sources are tried in order: the luascript attribute, the element's content as written,
    // and last its folded text.
    data.script = script->GetAttribute("luascript");
    if (data.script.IsEmpty()) {
      if (std::optional<TString> written = located.ContentAsWritten(script)) {
        data.script = std::move(*written);
      } else {
        // Folded into single blanks, a script may mean something else or
        // nothing (a "--" comment runs to its end): said, at its place.
        data.script = script->GetText();
        // An empty element (<script/>) has nothing to reshape.
        if (scriptFault != nullptr && (script->HasChildren() || !data.script.IsEmpty())) {
          const TXmlPosition at = located.PositionOf(script);
          const TString held = script->HasChildren() ? script->GetChild(0)->GetName() : TString();
          *scriptFault = TXmlFault{
              0, at,
              TString::Format(
                  "the <script> of the animation %s, so its text is read as other element text "
                  "is: line breaks and runs of blanks become single blanks (write a '<' in a "
                  "script as '&lt;')",
                  script->HasChildren() ? TString::Format("holds markup (<%s>)", held.CStr()).CStr()
                                        : "has no end tag"),
              std::nullopt};
        }
      }
    }
    // An element that turns out empty still counts as given, so no default script is made for it;
    // HasOwnScript tests for emptiness itself.
    data.defaultScript = false;
  } else {
    // Needs the finished frame list, because the script names each frame: two frames give
    // "frames{1,2};".
    data.MakeDefaultScript();
  }
  return ok;
}

bool ReadAnimationAnm(std::span<const uint8_t> bytes, TAnimationData& data, std::string* why) {
  const auto fail = [why](std::string reason) {
    if (why != nullptr) *why = std::move(reason);
    return false;
  };
  AnmCursor in(bytes);
  int32_t version = 0;
  if (!in.Tag("ANIM")) return fail("the animation file does not begin with its \"ANIM\" chunk");
  // The four bytes after "ANIM" are stepped over unread. The other chunks are read directly from
  // behind their tags.
  if (!in.Skip(4) || !in.Int(version) || !in.String(data.sequenceName) ||
      !in.String(data.source)) {
    return fail("the animation file is cut short in its \"ANIM\" chunk");
  }
  if (!in.Tag("IMGN")) return fail("the animation file has no \"IMGN\" chunk after \"ANIM\"");
  // Version 1 has 16 more bytes between the sizes and the names; they are skipped so that the
  // names are read from the right place.
  if (!in.Int(data.imageRegistrationX) || !in.Int(data.imageRegistrationY) ||
      !in.Int(data.imageWidth) || !in.Int(data.imageHeight) ||
      (version == 1 && !in.Skip(4 * 4)) || !in.String(data.imageFile) ||
      !in.String(data.maskFile)) {
    return fail("the animation file is cut short in its \"IMGN\" chunk");
  }
  int32_t frameCount;
  if (!in.Tag("FRMS")) return fail("the animation file has no \"FRMS\" chunk after \"IMGN\"");
  if (!in.Int(frameCount)) return fail("the animation file is cut short in its \"FRMS\" chunk");
  // Cleared before the count is examined, so a count of zero or less gives an empty list and the
  // read goes on.
  data.frames.clear();
  if (frameCount > 0) {
    // Bounds the count before memory is taken for it: 600 bytes left in a version 2 file hold at
    // most 10 records of 60 bytes.
    const size_t room = in.Remaining() / SmallestFrameRecord(version);
    if (room < static_cast<size_t>(frameCount)) {
      char reason[160];
      std::snprintf(reason, sizeof reason,
                    "the animation file declares %d frame%s, more than its remaining %zu bytes "
                    "can hold",
                    static_cast<int>(frameCount), frameCount == 1 ? "" : "s", in.Remaining());
      return fail(reason);
    }
    data.frames.resize(static_cast<size_t>(frameCount));
    for (size_t i = 0; i < data.frames.size(); ++i) {
      TAnimationFrame& frame = data.frames[i];
      if (!ReadAnmFrame(in, version, frame)) {
        // Drops the frames already read, so a failed read never leaves a list with half-filled
        // entries.
        data.frames.clear();
        char reason[120];
        std::snprintf(reason, sizeof reason,
                      "the animation file is cut short in frame %zu of its %d", i + 1,
                      static_cast<int>(frameCount));
        return fail(reason);
      }
      data.Measure(frame);
    }
  }
  // The script chunk is optional. When other bytes or the end of the file follow the frames, the
  // default script is made and the read still succeeds.
  if (in.Tag("SCRP")) {
    if (!in.String(data.script)) return fail("the animation file is cut short in its script");
    data.defaultScript = false;
  } else {
    data.MakeDefaultScript();
  }
  return true;
}
