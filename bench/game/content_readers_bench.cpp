// The content readers on files far larger than any game's: a match-three
// level of goals, an ".anm" animation of frames, an XML animation of frames,
// an XML animation of encoding declarations and a settings file of keys, each
// read at 1 MiB and at 16 MiB. Prints, for each,
//   <reader>: <ms> ms per MiB at 1 MiB, <ms> ms per MiB at 16 MiB
// which must be about the same: the readers are linear in the file, so a
// file only a damaged or hostile source makes costs its size, no more.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/platform/log/content_error.h"
#include "core/platform/settings/file/settings_file.h"
#include "core/platform/settings/settings_store.h"
#include "core/platform/xml/xml_located_document.h"
#include "core/render/anim/animation_readers.h"
#include "game/match_three/level.h"
#include "median.h"

namespace {

constexpr size_t kMiB = size_t{1} << 20;

std::string LevelText(size_t bytes) {
  std::string text = "<level><boardname>b</boardname>\n";
  for (int i = 0; text.size() < bytes; ++i)
    text += "<goal object=\"piece_" + std::to_string(i % 1000) + "\" amount=\"4\"/>\n";
  return text + "</level>";
}

std::vector<uint8_t> AnmBytes(size_t bytes) {
  std::string text("ANIM\0\0\0\0\2\0\0\0\0\0\0\0\0\0\0\0", 20);
  text += std::string("IMGN", 4) + std::string(16, '\0');
  text += std::string("\x09\0\0\0sheet.png\0\0\0\0", 17);
  const int32_t frames = static_cast<int32_t>(bytes / 60);
  text += "FRMS";
  text.append(reinterpret_cast<const char*>(&frames), 4);
  std::string frame(60, '\0');
  for (int32_t i = 0; i < frames; ++i) text += frame;
  return std::vector<uint8_t>(text.begin(), text.end());
}

std::string AnimationXml(size_t bytes) {
  std::string text = "<sequence name=\"s\"><img name=\"sheet.png\"/><framelist>\n";
  for (int i = 0; text.size() < bytes; ++i)
    text += "<frame x=\"" + std::to_string(i % 512) + "\" y=\"0\" w=\"8\" h=\"8\" alpha=\"0.5\"/>\n";
  return text + "</framelist></sequence>";
}

// Every declaration names a single-byte encoding, and the reader asks each
// time whether the whole text is UTF-8.
std::string DeclarationsXml(size_t bytes) {
  std::string text = "<sequence name=\"s\"><img name=\"sheet.png\"/>\n";
  while (text.size() < bytes) text += "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
  return text + "</sequence>";
}

std::string SettingsXml(size_t bytes) {
  std::string text = "<?xml version=\"1.0\"?>\n<settings>\n";
  // Within `bytes`, end tag and all: the reader's bound is 16 MiB.
  for (int i = 0; text.size() + 64 < bytes; ++i)
    text += "  <key" + std::to_string(i) + ">1</key" + std::to_string(i) + ">\n";
  return text + "</settings>\n";
}

// The median time of `read` over a file of `bytes` bytes, in ms per MiB.
template <class Read>
double MsPerMiB(size_t bytes, Read read) {
  std::vector<double> times;
  for (int run = 0; run < 3; ++run) times.push_back(bench::TimeOf(read));
  return bench::Median(times) / (static_cast<double>(bytes) / kMiB);
}

void Print(const char* reader, double small, double large) {
  std::printf("%s: %.1f ms per MiB at 1 MiB, %.1f ms per MiB at 16 MiB (aim: about the same)\n",
              reader, small, large);
}

}  // namespace

int main() {
  // The files name what they lack (the level's board): nothing is said.
  SetContentErrorSink([](const ContentError&, ContentErrorOutput) {});
  double at[2];
  int i = 0;
  for (const size_t bytes : {kMiB, 16 * kMiB}) {
    const TString text(LevelText(bytes).c_str());
    at[i++] = MsPerMiB(bytes, [&] { R3Level().LoadFromText("bench.xml", text, nullptr); });
  }
  Print("match-three level", at[0], at[1]);

  i = 0;
  for (const size_t bytes : {kMiB, 16 * kMiB}) {
    const std::vector<uint8_t> anm = AnmBytes(bytes);
    at[i++] = MsPerMiB(bytes, [&] {
      TAnimationData data;
      ReadAnimationAnm(anm, data);
    });
  }
  Print(".anm animation", at[0], at[1]);

  i = 0;
  for (const size_t bytes : {kMiB, 16 * kMiB}) {
    const std::string xml = AnimationXml(bytes);
    at[i++] = MsPerMiB(bytes, [&] {
      TXmlLocatedDocument document;
      document.LoadText(xml.data(), xml.size());
      TAnimationData data;
      ReadAnimationXml(document, data);
    });
  }
  Print("XML animation", at[0], at[1]);

  i = 0;
  for (const size_t bytes : {kMiB, 16 * kMiB}) {
    const std::string xml = DeclarationsXml(bytes);
    at[i++] = MsPerMiB(bytes, [&] {
      TXmlLocatedDocument document;
      document.LoadText(xml.data(), xml.size());
    });
  }
  Print("XML declarations", at[0], at[1]);

  // The settings file is read from the current folder: a folder of its own.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "bench_content_readers";
  std::filesystem::create_directories(folder / "assets");
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  i = 0;
  for (const size_t bytes : {kMiB, 16 * kMiB}) {
    std::ofstream(folder / "assets" / "settings.xml", std::ios::binary) << SettingsXml(bytes);
    at[i++] = MsPerMiB(bytes, [&] {
      TSettingsStore store;
      LoadSettingsFile(store);
    });
  }
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(folder);
  Print("settings", at[0], at[1]);
  return 0;
}
